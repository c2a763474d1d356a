#pragma once
// Characters at the terminal's boundary: what may be shown there, and the
// command line's texts. The line-break rules are operations/ProgramText.h's.

#include <string>
#include <string_view>

namespace quarrow::cli {

// A box's prompt as one line that is safe to show on a terminal: each CR LF,
// lone CR or lone LF becomes one space, and every byte of a control
// character (C0, DEL, C1) or of anything that is not UTF-8 becomes "\xHH",
// so that a crafted file name cannot drive the terminal. Other text,
// backslashes included, stays as it is.
std::string OneLine(std::string_view text);

// A file name made ready to be put into a text that OneLine shows: each CR
// and LF becomes "\x0d" or "\x0a" (OneLine would make them spaces, hiding
// what the name holds); OneLine escapes the rest.
std::string ShownName(std::string_view name);

// A retrieved message as a terminal shows it: every control character (C0,
// DEL, C1) other than TAB, LF and a CR that ends a line (CR LF), and every
// byte that is not UTF-8, becomes "\xHH" for each of its bytes, so that a
// message cannot drive the terminal (set its title, clear it, move the
// cursor). Other text, backslashes included, stays as it is.
std::string ForTerminal(std::string_view text);

// The line for a run that ran out of memory, with its cause.
std::string MemoryErrorText();

// text, then, when cause (an errno) is not 0, "." and the cause line with
// the system's words for it.
std::string WithReason(std::string text, int cause);

// A text of the command line in the user's language, as UTF-8 (English
// when no translation is installed). context is always "quarrow-cli": Qt's
// translation tools find the texts by this call.
std::string CliText(const char* context, const char* source);

// text with its first "%1" replaced by arg byte for byte: a file name may
// be in any encoding.
std::string Fill(std::string text, std::string_view arg);

}  // namespace quarrow::cli
