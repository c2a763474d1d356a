#pragma once
// Steps of a quarrow-cli run that both ways of working on a picture share:
// reading the message and the password. Each reports its own failure on the
// reporter.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/Arguments.h"
#include "cli/Input.h"
#include "cli/Outcome.h"
#include "cli/TerminalServices.h"

namespace quarrow::cli {

int Code(ExitStatus status);

enum class Reading { Message, Password };

// The text of a failure to read the message or the password from path, with
// the system's reason as its last line when there is one.
std::string ReadErrorText(const ReadResult& result, Reading what, const std::string& path);

// The password from where the plan says; the error is already reported when
// the result is not None.
ReadError TakePassword(const Arguments& a, const InputPlan& plan, Reporter& reporter, Secret& password);

// The characters a message may have in a picture of pixels pixels; for a
// sealed message (a.seal), the UTF-8 bytes its seal leaves.
std::int64_t CapacityFor(const Arguments& a, std::int64_t pixels);

// hide: the message from where the plan says, with the program's line
// breaks, refused by its size first: no more is read than a message of room
// characters (UTF-8 bytes when sealed) can take. Nothing, the error reported and its exit status in
// failure (Refused for a message too long, FileError for one that cannot be
// read), otherwise.
std::optional<std::string> TakeMessage(const Arguments& a, const InputPlan& plan, Reporter& reporter,
                                       std::int64_t room, ExitStatus& failure);

}  // namespace quarrow::cli
