#include "cli/Outcome.h"

#include <array>
#include <string>

namespace quarrow::cli {

using operations::BoxIcon;
using operations::Notice;
using operations::NoticeBox;
using operations::NoticeDetail;

namespace {

constexpr std::array kAllNotices = {
    Notice::FieldsBlank,     Notice::PasswordBlank, Notice::NoPicture,
    Notice::Unrepresentable, Notice::MessageTooLong, Notice::Hidden,
    Notice::Retrieved,       Notice::NoHiddenMessage, Notice::UnexpectedFailure,
};

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

std::size_t CommonSuffix(std::string_view a, std::string_view b, std::size_t prefix) {
  std::size_t n = 0;
  while (n + prefix < a.size() && n + prefix < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

}  // namespace

std::optional<Notice> IdentifyNotice(std::string_view prompt, std::string_view title, BoxIcon icon) {
  // Each notice's text is rendered with two different details; what the two
  // share at either end is fixed text, the middle is the detail. A notice
  // without detail renders the same twice and must match whole.
  NoticeDetail one;
  one.excess = 1;
  one.characters = {U'a'};
  NoticeDetail two;
  two.excess = 22;
  two.characters = {U'b', U'c'};
  for (const bool exact : {true, false}) {
    for (const Notice notice : kAllNotices) {
      const NoticeBox a = operations::NoticeText(notice, one);
      if (a.title != title || a.icon != icon) continue;
      const NoticeBox b = operations::NoticeText(notice, two);
      if (exact) {
        if (a.prompt == b.prompt && a.prompt == prompt) return notice;
        continue;
      }
      if (a.prompt == b.prompt) continue;
      const std::size_t head = CommonPrefix(a.prompt, b.prompt);
      const std::size_t tail = CommonSuffix(a.prompt, b.prompt, head);
      if (prompt.size() >= head + tail && prompt.substr(0, head) == std::string_view(a.prompt).substr(0, head) &&
          prompt.substr(prompt.size() - tail) == std::string_view(a.prompt).substr(a.prompt.size() - tail)) {
        return notice;
      }
    }
  }
  return std::nullopt;
}

ExitStatus StatusOf(std::optional<Notice> notice) {
  if (!notice) return ExitStatus::Refused;
  switch (*notice) {
    case Notice::Hidden:
    case Notice::Retrieved:
      return ExitStatus::Success;
    case Notice::FieldsBlank:
    case Notice::PasswordBlank:
    case Notice::NoPicture:
    case Notice::Unrepresentable:
    case Notice::MessageTooLong:
    case Notice::NoHiddenMessage:
    case Notice::UnexpectedFailure:
      return ExitStatus::Refused;
  }
  return ExitStatus::Refused;
}

}  // namespace quarrow::cli
