#pragma once
// Line breaks at the terminal's boundary. The program's texts use CR LF for a
// line break; files and terminals mostly use LF.

#include <string>
#include <string_view>

namespace quarrow::cli {

// Each LF not already preceded by CR becomes CR LF; every other byte,
// a lone CR included, stays as it is.
std::string ToProgramLineBreaks(std::string_view text);

// Each CR LF becomes LF; a lone CR or LF stays.
std::string ToLfLineBreaks(std::string_view text);

// A box's prompt as one line: each CR LF, lone CR or lone LF becomes one space.
std::string OneLine(std::string_view text);

}  // namespace quarrow::cli
