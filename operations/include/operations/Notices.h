#pragma once
// The one text table of Hide's and UnHide's notices: the text, title and
// icon of the box each notice shows. The window's services show it; the
// command line prints its text.

#include <string>
#include <string_view>

#include "operations/Notice.h"
#include "operations/WindowServices.h"

namespace quarrow::operations {

// The titles of the boxes, each defined here once.
inline constexpr std::string_view kErrorTitle = "Error !";
inline constexpr std::string_view kOutcomeTitle = "Quarrow !";
inline constexpr std::string_view kAboutTitle = "About !";

struct NoticeBox {
  std::string prompt;  // UTF-8, CR LF line breaks
  std::string title;
  BoxIcon icon;
};

NoticeBox NoticeText(Notice notice, const NoticeDetail& detail = {});

}  // namespace quarrow::operations
