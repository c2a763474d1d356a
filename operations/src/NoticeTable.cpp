#include "operations/NoticeTable.h"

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

NoticeEntry NoticeSource(Notice notice) {
  switch (notice) {
    case Notice::FieldsBlank:
      return {QUARROW_TEXT("Notices", "Please fill in all the fields first !"), kErrorTitle, BoxIcon::Information};
    case Notice::PasswordBlank:
      return {QUARROW_TEXT("Notices", "Please enter a password first !"), kErrorTitle, BoxIcon::Information};
    case Notice::NoPicture:
      return {QUARROW_TEXT("Notices", "Please select a picture first !"), kErrorTitle, BoxIcon::Information};
    case Notice::Unrepresentable:
      return {QUARROW_TEXT("Notices", "Sorry ! These characters cannot be used : %1"), kErrorTitle,
              BoxIcon::Information};
    case Notice::PasswordUnrepresentable:
      return {QUARROW_TEXT("Notices", "Sorry ! The password holds characters that cannot be used."), kErrorTitle,
              BoxIcon::Information};
    case Notice::MessageHoldsEndMarker:
      return {QUARROW_TEXT("Notices", "Sorry ! The text cannot contain \"#end#\" or end with \"#end\" ."),
              kErrorTitle, BoxIcon::Information};
    case Notice::MessageLooksSealed:
      return {QUARROW_TEXT("Notices", "Sorry ! The text cannot begin with \"QRWSEAL\" or anything that close to it ."),
              kErrorTitle, BoxIcon::Information};
    case Notice::MessageTooLong:
      return {QUARROW_TEXT("Notices", "Sorry ! The message is %1 characters longer than the picture can hold !"),
              kErrorTitle, BoxIcon::Information};
    case Notice::Hidden:
      return {QUARROW_TEXT("Notices", "The Message was hidden in the picture successfully !"), kProductTitle,
              BoxIcon::Information};
    case Notice::Retrieved:
      return {QUARROW_TEXT("Notices", "The Message was successfully retrieved from the picture !"), kProductTitle,
              BoxIcon::Information};
    case Notice::NoHiddenMessage:
      return {QUARROW_TEXT("Notices",
                           "Sorry ! No Hidden message was found in the picture..\r\n"
                           "Or maybe u have entered an incorrect password !"),
              kProductTitle, BoxIcon::Information};
    case Notice::SealNotOpened:
      return {QUARROW_TEXT("Notices", "Sorry ! This message is sealed, and this password does not open it."),
              kProductTitle, BoxIcon::Information};
    case Notice::SealTooNew:
      return {QUARROW_TEXT("Notices", "Sorry ! This message is sealed in a newer format than this version can open."),
              kProductTitle, BoxIcon::Information};
    case Notice::UnexpectedFailure:
      break;
  }
  return {QUARROW_TEXT("Notices", "Sorry ! An unexpected error occurred.\r\nThe program will now close !"),
          kProductTitle, BoxIcon::Critical};
}

NoticeEntry NoticeSource(Notice notice, const NoticeDetail& detail) {
  NoticeEntry entry = NoticeSource(notice);
  if (notice == Notice::MessageTooLong && detail.excess_in_bytes) {
    entry.prompt = QUARROW_TEXT("Notices", "Sorry ! The message is %1 bytes longer than the picture can hold !");
  } else if (notice == Notice::Unrepresentable && detail.seal_would_take) {
    entry.prompt =
        QUARROW_TEXT("Notices", "Sorry ! These characters cannot be used : %1\r\nSeal the message to hide them.");
  }
  return entry;
}

std::string NoticeDetailText(Notice notice, const NoticeDetail& detail) {
  switch (notice) {
    case Notice::Unrepresentable: return CharacterList(detail.characters);
    case Notice::MessageTooLong: return std::to_string(detail.excess);
    default: return {};
  }
}

NoticeBox NoticeText(Notice notice, const NoticeDetail& detail) {
  const NoticeEntry entry = NoticeSource(notice, detail);
  std::string prompt(entry.prompt);
  if (const std::size_t at = prompt.find("%1"); at != std::string::npos) {
    prompt.replace(at, 2, NoticeDetailText(notice, detail));
  }
  return {std::move(prompt), std::string(entry.title), entry.icon};
}

}  // namespace quarrow::operations
