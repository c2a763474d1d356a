#pragma once
// The command line of quarrow-cli, parsed without touching any file, and the
// choice of where the message and the password are read from.
//
//   quarrow-cli hide PICTURE OUTPUT [--message-file FILE] [--password-file FILE] [--seal] [--quiet]
//   quarrow-cli hide PICTURE OUTPUT --file PAYLOAD [--password-file FILE] [--quiet]
//   quarrow-cli unhide PICTURE [--password-file FILE] [--lf] [--output-dir DIR] [--force] [--quiet]
//   quarrow-cli capacity PICTURE [--seal]
//   quarrow-cli --help | --version
//
// Options may stand anywhere after the command, as "--name VALUE" or
// "--name=VALUE"; "--" ends the options. FILE "-" is standard input.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::cli {

enum class Verb { Hide, Unhide, Capacity, Help, Version };

struct Arguments {
  Verb verb = Verb::Help;
  std::string picture;                        // hide, unhide, capacity: as given, byte for byte
  std::string output;                         // hide: as given; OutputFileName makes the name
  std::optional<std::string> message_file;    // hide; absent means standard input
  std::optional<std::string> password_file;   // hide, unhide; absent means ask on the terminal
  bool lf = false;                            // unhide: CR LF written as LF
  bool seal = false;                          // hide: seal the message; capacity: count sealed
  bool quiet = false;                         // hide, unhide: no success lines
  std::optional<std::string> payload_file;    // hide: a file to hide, sealed (seal is then true)
  std::optional<std::string> output_dir;      // unhide: where a hidden file goes; absent: "."
  bool force = false;                         // unhide: a regular file at the stored name is replaced
};

// error is one line without a line break; empty when the words were usable.
struct ParsedArguments {
  Arguments arguments;
  std::string error;
  bool ok() const { return error.empty(); }
};

// words: the command line without the program name.
ParsedArguments ParseArguments(const std::vector<std::string>& words);

enum class PasswordSource { File, StandardInput, Terminal };

struct InputPlan {
  bool message_from_standard_input = false;  // hide only
  PasswordSource password = PasswordSource::Terminal;
  std::string error;  // wrong usage, one line; empty when the plan stands
  bool ok() const { return error.empty(); }
};

// Where hide and unhide take their texts from. The password is asked on the
// terminal only when standard input is one; without a terminal it must come
// from --password-file. Message and password never share standard input.
InputPlan PlanInputs(const Arguments& arguments, bool standard_input_is_terminal);

// The name hide writes: OUTPUT byte for byte, leading and trailing spaces
// and bytes that are not UTF-8 included, with ".bmp" added unless its last
// four bytes are ".bmp" or ".png" in any case (pictures::SaveTypeForName
// then gives the type). Empty when OUTPUT is empty or only
// spaces: nothing is to be written (the window refuses such a name too).
std::string OutputFileName(std::string_view output);

// The text --help prints, with LF line breaks.
std::string HelpText();
// "quarrow-cli " and the program's version.
std::string VersionText();

}  // namespace quarrow::cli
