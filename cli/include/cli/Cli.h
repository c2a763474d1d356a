#pragma once
// quarrow-cli as a whole: parses the command line, reads the picture, the
// message and the password, runs Hide or UnHide through the operations with
// terminal services, writes the result. Standard output carries only what
// was asked for (the message, the capacity, help, version); every other line
// goes to standard error.

namespace quarrow::cli {

// The exit status: 0 success, 1 refused by a check or no message found,
// 2 wrong usage, 3 a file that cannot be read or written.
int Main(int argc, char** argv);

}  // namespace quarrow::cli
