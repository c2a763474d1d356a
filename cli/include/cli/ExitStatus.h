#pragma once
// The one place where what Hide and UnHide reported becomes the exit status.

#include "operations/NoticeValues.h"

namespace quarrow::cli {

enum class ExitStatus : int {
  Success = 0,
  Refused = 1,    // a check refused the input, no message was found, or the run failed
  Usage = 2,      // wrong command line
  FileError = 3,  // a file could not be read or written
};

// Success for Hidden and Retrieved; Refused for every other notice.
ExitStatus StatusOf(operations::Notice notice);

// The status as the process's exit code.
int Code(ExitStatus status);

}  // namespace quarrow::cli
