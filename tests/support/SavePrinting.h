#pragma once
// How a test failure shows a save's outcome: "NotARegularFile" or
// "CannotWrite (No such file or directory)" rather than raw bytes. For the
// tests that link the picture files.

#include <cstring>
#include <ostream>

#include "pictures/SavePicture.h"

namespace quarrow::pictures {

inline const char* SaveErrorName(SaveError error) {
  switch (error) {
    case SaveError::None: return "None";
    case SaveError::CannotWrite: return "CannotWrite";
    case SaveError::NotARegularFile: return "NotARegularFile";
    case SaveError::UnsafeLink: return "UnsafeLink";
    case SaveError::VerifyFailed: return "VerifyFailed";
  }
  return "?";
}

inline void PrintTo(SaveError error, std::ostream* out) { *out << SaveErrorName(error); }

inline void PrintTo(const SaveResult& result, std::ostream* out) {
  *out << SaveErrorName(result.error);
  if (result.cause != 0) *out << " (" << std::strerror(result.cause) << ")";
}

}  // namespace quarrow::pictures
