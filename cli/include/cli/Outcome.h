#pragma once
// The one place where what Hide and UnHide reported becomes the exit status.

#include <optional>
#include <string_view>

#include "operations/Notices.h"
#include "operations/WindowServices.h"

namespace quarrow::cli {

enum class ExitStatus : int {
  Success = 0,
  Refused = 1,    // a check refused the input, no message was found, or the run failed
  Usage = 2,      // wrong command line
  FileError = 3,  // a file could not be read or written
};

// Which notice a box shows, recognised by its title, icon and prompt (the
// prompt's varying part, an excess or a list of characters, may be anything).
// nullopt for a box that is none of them.
std::optional<operations::Notice> IdentifyNotice(std::string_view prompt, std::string_view title,
                                                 operations::BoxIcon icon);

// Success for Hidden and Retrieved; Refused for every other notice and for a
// box that is no notice.
ExitStatus StatusOf(std::optional<operations::Notice> notice);

}  // namespace quarrow::cli
