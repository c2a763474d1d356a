#include "cli/ExitStatus.h"

namespace quarrow::cli {

using operations::Notice;

ExitStatus StatusOf(Notice notice) {
  switch (notice) {
    case Notice::Hidden:
    case Notice::Retrieved:
      return ExitStatus::Success;
    case Notice::FieldsBlank:
    case Notice::PasswordBlank:
    case Notice::NoPicture:
    case Notice::Unrepresentable:
    case Notice::PasswordUnrepresentable:
    case Notice::MessageHoldsEndMarker:
    case Notice::MessageLooksSealed:
    case Notice::MessageTooLong:
    case Notice::NoHiddenMessage:
    case Notice::SealNotOpened:
    case Notice::SealTooNew:
    case Notice::UnexpectedFailure:
      return ExitStatus::Refused;
  }
  return ExitStatus::Refused;
}

int Code(ExitStatus status) { return static_cast<int>(status); }

}  // namespace quarrow::cli
