#pragma once
// The one text table of Hide's and UnHide's notices: the text, title and
// icon of the box each notice shows, in English. The window and the command
// line show each text translated for the user's language (texts/); this
// layer needs no translation of its own, and NoticeText renders the table
// as it stands.
//
// QUARROW_TEXT(context, text) marks a text for Qt's translation tools (they
// take it for QT_TRANSLATE_NOOP) and is the text itself.

#include <string>
#include <string_view>

#include "operations/NoticeValues.h"
#include "operations/WindowServices.h"

#define QUARROW_TEXT(context, text) text

namespace quarrow::operations {

// The titles of the boxes, each defined here once (translation context
// "Notices").
inline constexpr std::string_view kErrorTitle = QUARROW_TEXT("Notices", "Error !");
inline constexpr std::string_view kProductTitle = QUARROW_TEXT("Notices", "Quarrow !");
inline constexpr std::string_view kAboutTitle = QUARROW_TEXT("Notices", "About !");

// A notice's entry: prompt is UTF-8 with CR LF line breaks and "%1" where
// the detail goes (NoticeDetailText); the prompt is also the notice's
// source text for translation, in context "Notices".
struct NoticeEntry {
  std::string_view prompt;
  std::string_view title;
  BoxIcon icon;
};

NoticeEntry NoticeSource(Notice notice);
// The entry as the detail's wording flags choose it (NoticeDetail).
NoticeEntry NoticeSource(Notice notice, const NoticeDetail& detail);

// What takes the place of "%1": the excess in decimal digits for
// MessageTooLong, the list of characters for Unrepresentable (at most
// kMaxListedCharacters, separated by single spaces, then " ..." when there
// are more), nothing for the others.
std::string NoticeDetailText(Notice notice, const NoticeDetail& detail);

struct NoticeBox {
  std::string prompt;  // UTF-8, CR LF line breaks
  std::string title;
  BoxIcon icon;
};

// The entry with its detail in place, in English.
NoticeBox NoticeText(Notice notice, const NoticeDetail& detail = {});

}  // namespace quarrow::operations
