#include "cli/Arguments.h"

#include "cli/Text.h"

#include <algorithm>
#include <cstddef>

namespace quarrow::cli {
namespace {

struct Words {
  const std::vector<std::string>& all;
  std::size_t next = 0;
};

std::optional<Verb> VerbNamed(std::string_view word) {
  if (word == "hide") return Verb::Hide;
  if (word == "unhide") return Verb::Unhide;
  if (word == "capacity") return Verb::Capacity;
  return std::nullopt;
}

std::string_view VerbName(Verb verb) {
  switch (verb) {
    case Verb::Hide: return "hide";
    case Verb::Unhide: return "unhide";
    case Verb::Capacity: return "capacity";
    default: return "";
  }
}

std::size_t PositionalCount(Verb verb) { return verb == Verb::Hide ? 2 : 1; }

// The options of a hidden file: --file for hide (always sealed, never with a
// typed message), --output-dir and --force for unhide. Empty when they fit.
std::string CheckFileOptions(Arguments& a) {
  if (a.payload_file) {
    if (a.verb != Verb::Hide) return Fill(CliText("quarrow-cli", "option '%1' is only for hide"), "--file");
    if (a.message_file) return CliText("quarrow-cli", "options '--file' and '--message-file' exclude each other");
    if (*a.payload_file == "-") return CliText("quarrow-cli", "option '--file' needs a file's name: standard input has none");
    a.seal = true;
  }
  if (a.output_dir && a.verb != Verb::Unhide) return Fill(CliText("quarrow-cli", "option '%1' is only for unhide"), "--output-dir");
  if (a.force && a.verb != Verb::Unhide) return Fill(CliText("quarrow-cli", "option '%1' is only for unhide"), "--force");
  return {};
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& words) {
  ParsedArguments parsed;
  Arguments& a = parsed.arguments;
  auto fail = [&parsed](std::string error) {
    parsed.error = std::move(error);
    return parsed;
  };

  // --help and --version win wherever they stand, as long as options are
  // still being read, so "quarrow-cli hide --help" helps.
  for (const std::string& w : words) {
    if (w == "--") break;
    if (w == "--help" || w == "-h") {
      a.verb = Verb::Help;
      return parsed;
    }
    if (w == "--version") {
      a.verb = Verb::Version;
      return parsed;
    }
  }

  // Stray words are never repeated in a reason: one may be a password typed
  // in the wrong place.
  std::optional<Verb> verb;
  std::vector<std::string> positional;
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const bool is_option = !options_ended && w.size() > 1 && w[0] == '-';
    if (!is_option) {
      if (!verb) {
        verb = VerbNamed(w);
        if (!verb) return fail(CliText("quarrow-cli", "unknown command"));
      } else {
        positional.push_back(w);
      }
      continue;
    }
    if (w == "--") {
      options_ended = true;
      continue;
    }
    std::string name = w;
    std::optional<std::string> value;
    if (const auto eq = w.find('='); eq != std::string::npos && w.starts_with("--")) {
      name = w.substr(0, eq);
      value = w.substr(eq + 1);
    }
    const bool takes_value = name == "--message-file" || name == "--password-file" || name == "--file" || name == "--output-dir";
    const bool is_flag = name == "--lf" || name == "--seal" || name == "--quiet" || name == "-q" || name == "--force";
    if (!takes_value && !is_flag) return fail(CliText("quarrow-cli", "unknown option"));
    if (is_flag && value) return fail(Fill(CliText("quarrow-cli", "option '%1' takes no value"), name));
    if (takes_value && !value) {
      if (i + 1 >= words.size()) return fail(Fill(CliText("quarrow-cli", "option '%1' needs a file name"), name));
      value = words[++i];
    }
    if (takes_value && value->empty()) return fail(Fill(CliText("quarrow-cli", "option '%1' needs a file name"), name));

    if (name == "--message-file") {
      if (a.message_file) return fail(Fill(CliText("quarrow-cli", "option '%1' given twice"), "--message-file"));
      a.message_file = *value;
    } else if (name == "--password-file") {
      if (a.password_file) return fail(Fill(CliText("quarrow-cli", "option '%1' given twice"), "--password-file"));
      a.password_file = *value;
    } else if (name == "--file" || name == "--output-dir") {
      std::optional<std::string>& slot = name == "--file" ? a.payload_file : a.output_dir;
      if (slot) return fail(Fill(CliText("quarrow-cli", "option '%1' given twice"), name));
      slot = *value;
    } else if (name == "--force") {
      a.force = true;
    } else if (name == "--lf") {
      a.lf = true;
    } else if (name == "--seal") {
      a.seal = true;
    } else {
      a.quiet = true;
    }
  }

  if (!verb) return fail(CliText("quarrow-cli", "no command given"));
  a.verb = *verb;
  const std::string_view verb_name = VerbName(a.verb);
  if (positional.size() < PositionalCount(a.verb)) {
    return fail(Fill(a.verb == Verb::Hide ? CliText("quarrow-cli", "%1 needs PICTURE and OUTPUT")
                                     : CliText("quarrow-cli", "%1 needs PICTURE"),
                verb_name));
  }
  if (positional.size() > PositionalCount(a.verb)) {
    return fail(Fill(CliText("quarrow-cli", "too many names for %1"), verb_name));
  }
  if (a.message_file && a.verb != Verb::Hide) return fail(Fill(CliText("quarrow-cli", "option '%1' is only for hide"), "--message-file"));
  if (a.lf && a.verb != Verb::Unhide) return fail(Fill(CliText("quarrow-cli", "option '%1' is only for unhide"), "--lf"));
  if (a.seal && a.verb == Verb::Unhide) {
    return fail(Fill(CliText("quarrow-cli", "option '%1' is not for unhide, which opens a seal by itself"), "--seal"));
  }
  if (a.verb == Verb::Capacity && (a.password_file || a.quiet)) {
    return fail(Fill(CliText("quarrow-cli", "option '%1' is not for capacity"),
                     a.password_file ? "--password-file" : "--quiet"));
  }
  if (const std::string file_error = CheckFileOptions(a); !file_error.empty()) return fail(file_error);
  a.picture = positional[0];
  if (a.verb == Verb::Hide) a.output = positional[1];
  return parsed;
}

InputPlan PlanInputs(const Arguments& arguments, bool standard_input_is_terminal) {
  InputPlan plan;
  if (arguments.verb != Verb::Hide && arguments.verb != Verb::Unhide) return plan;
  plan.message_from_standard_input = arguments.verb == Verb::Hide && !arguments.payload_file &&
                                     (!arguments.message_file || *arguments.message_file == "-");
  if (arguments.password_file) {
    plan.password = *arguments.password_file == "-" ? PasswordSource::StandardInput : PasswordSource::File;
  } else if (standard_input_is_terminal) {
    plan.password = PasswordSource::Terminal;
  } else {
    plan.error = CliText("quarrow-cli", "no password: standard input is not a terminal, give --password-file FILE");
    return plan;
  }
  if (plan.message_from_standard_input && plan.password != PasswordSource::File) {
    plan.error = CliText("quarrow-cli", "the message and the password cannot both come from standard input");
  }
  return plan;
}

std::string OutputFileName(std::string_view output) {
  if (output.find_first_not_of(' ') == std::string_view::npos) return {};
  std::string name(output);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto ends_in = [&name, &lower](std::string_view suffix) {
    return name.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [&lower](char s, char c) { return s == lower(c); });
  };
  // A PNG name is written as a PNG under that very name.
  if (!ends_in(".bmp") && !ends_in(".png")) name += ".bmp";
  return name;
}

// The help of hidden files, its own text beside the main one.
static std::string FileHelpText() {
  return CliText("quarrow-cli",
                 "Files:\n"
         "  quarrow-cli hide PICTURE OUTPUT --file PAYLOAD [--password-file FILE] [--quiet]\n"
         "  quarrow-cli unhide PICTURE [--output-dir DIR] [--force] [--password-file FILE]\n"
         "  quarrow-cli capacity PICTURE --seal\n"
         "\n"
         "hide --file hides the file PAYLOAD, always sealed, with its name (without\n"
         "          its folders); it is compressed when that makes it smaller. It cannot\n"
         "          go with --message-file.\n"
         "unhide    writes a hidden file into DIR (default: the current folder) under\n"
         "          its stored name, and prints its path unless --quiet. A stored name\n"
         "          that is not a plain, visible file name is replaced by\n"
         "          \"quarrow-file\", and that is said. An entry already at that name is\n"
         "          never replaced, nor a link followed; --force replaces a regular file\n"
         "          (exit status 3 otherwise). A hidden text goes to standard output.\n"
         "capacity --seal also tells how many bytes of a file fit, before compression.\n");
}

std::string HelpText() {
  return CliText("quarrow-cli",
                 "Usage:\n"
         "  quarrow-cli hide PICTURE OUTPUT [--message-file FILE] [--password-file FILE] [--seal]\n"
         "                                   [--quiet]\n"
         "  quarrow-cli unhide PICTURE [--password-file FILE] [--lf] [--quiet]\n"
         "  quarrow-cli capacity PICTURE [--seal]\n"
         "  quarrow-cli --help | --version\n"
         "\n"
         "hide      hides the message in PICTURE and saves the result as OUTPUT: a PNG\n"
         "          file when OUTPUT ends in \".png\" (any case), else a BMP file with\n"
         "          \".bmp\" added unless it ends in \".bmp\" (any case).\n"
         "          The message is read from --message-file FILE, or from standard\n"
         "          input when FILE is \"-\" or the option is left out. It is UTF-8;\n"
         "          each lone LF is hidden as CR LF, the program's line break.\n"
         "          --seal encrypts the message with a key made from the password\n"
         "          (Argon2id, XChaCha20-Poly1305) and leaves no mark of it; a\n"
         "          sealed message may hold any character, its password too.\n"
         "unhide    writes the message hidden in PICTURE to standard output, byte for\n"
         "          byte, as UTF-8 with CR LF line breaks (--lf: LF line breaks).\n"
         "          A sealed message is opened with the same password.\n"
         "capacity  prints how many message characters PICTURE can carry; with\n"
         "          --seal, how many UTF-8 bytes a sealed message can have.\n"
         "\n"
         "The password is asked for without echo when standard input is a terminal,\n"
         "or read from the first line of --password-file FILE (\"-\": standard input).\n"
         "It is never taken from the command line. Message and password cannot both\n"
         "come from standard input.\n"
         "\n"
         "--quiet   leaves out the success lines; errors are still shown.\n"
         "\n"
         "Exit status: 0 success, 1 refused by a check, no message found, or a\n"
         "sealed message this password does not open, 2 wrong usage, 3 a file that\n"
         "cannot be read or written.\n") +
         "\n" + FileHelpText();
}

std::string VersionText() { return std::string("quarrow-cli ") + QUARROW_VERSION; }

}  // namespace quarrow::cli
