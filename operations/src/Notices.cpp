#include "operations/Notices.h"

#include "codec/CodePage.h"

namespace quarrow::operations {

namespace {

std::string CharacterList(const std::vector<char32_t>& characters) {
  std::string list;
  const std::size_t shown = characters.size() < kMaxListedCharacters ? characters.size() : kMaxListedCharacters;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) list += ' ';
    list += codec::Utf8Of(characters[i]);
  }
  if (characters.size() > kMaxListedCharacters) list += " ...";
  return list;
}

}  // namespace

NoticeBox NoticeText(Notice notice, const NoticeDetail& detail) {
  switch (notice) {
    case Notice::FieldsBlank:
      return {"Please fill in all the fields first !", std::string(kErrorTitle), BoxIcon::Information};
    case Notice::PasswordBlank:
      return {"Please enter a password first !", std::string(kErrorTitle), BoxIcon::Information};
    case Notice::NoPicture:
      return {"Please select a picture first !", std::string(kErrorTitle), BoxIcon::Information};
    case Notice::Unrepresentable:
      return {"Sorry ! These characters cannot be used : " + CharacterList(detail.characters), std::string(kErrorTitle),
              BoxIcon::Information};
    case Notice::PasswordUnrepresentable:
      return {"Sorry ! The password holds characters that cannot be used.", std::string(kErrorTitle),
              BoxIcon::Information};
    case Notice::MessageHoldsEndMarker:
      return {"Sorry ! The text cannot contain \"#end#\" or end with \"#end\" .", std::string(kErrorTitle),
              BoxIcon::Information};
    case Notice::MessageTooLong:
      return {"Sorry ! The message is " + std::to_string(detail.excess) +
                  " characters longer than the picture can hold !",
              std::string(kErrorTitle), BoxIcon::Information};
    case Notice::Hidden:
      return {"The Message was hidden in the picture successfully !", std::string(kOutcomeTitle), BoxIcon::Information};
    case Notice::Retrieved:
      return {"The Message was successfully retrieved from the picture !", std::string(kOutcomeTitle), BoxIcon::Information};
    case Notice::NoHiddenMessage:
      return {"Sorry ! No Hidden message was found in the picture..\r\n"
              "Or maybe u have entered an incorrect password !",
              std::string(kOutcomeTitle), BoxIcon::Information};
    case Notice::UnexpectedFailure:
      break;
  }
  return {"Sorry ! An unexpected error occurred.\r\nThe program will now close !", std::string(kOutcomeTitle),
          BoxIcon::Critical};
}

}  // namespace quarrow::operations
