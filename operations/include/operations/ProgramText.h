#pragma once
// The program's text at its boundaries: the rules for line breaks and for
// counting characters, the one home of both. Inside the program a line break
// is CR LF and counts as two characters; terminals and files mostly use LF,
// and the window's text box keeps one paragraph separator per break. Every
// other character passes a boundary unchanged. Standard library only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarrow::operations {

// The characters a line break counts as in the program's text (CR LF).
inline constexpr std::int64_t kLineBreakLength = 2;

// From a terminal or a file: each LF not already preceded by CR becomes
// CR LF; every other byte, a lone CR included, stays as it is.
std::string ToProgramLineBreaks(std::string_view text);

// To a terminal or a file that wants LF: each CR LF becomes LF; a lone CR or
// LF stays.
std::string ToLfLineBreaks(std::string_view text);

// Characters of UTF-8 text as Hide counts them: every byte that does not
// continue a UTF-8 sequence (a malformed byte counts as one character).
std::int64_t CharacterCount(std::string_view utf8);

// Counts the characters ToProgramLineBreaks gives for a text that arrives
// in pieces, without making the copy: each piece is added as it comes.
class ProgramCharacterCounter {
 public:
  void Add(std::string_view bytes);
  std::int64_t Count() const { return count_; }

 private:
  void Byte(unsigned char c);

  std::int64_t count_ = 0;
  char previous_ = '\0';
};

// The characters ToProgramLineBreaks(text) holds, as CharacterCount counts
// them, without making the copy.
std::int64_t ProgramCharacterCount(std::string_view text);

// Whether one UTF-16 unit of the window's text is a line break: a paragraph
// separator (U+2029, as QTextDocument keeps a break), a line separator
// (U+2028), CR or LF. A CR LF pair is one break.
constexpr bool IsDocumentLineBreak(char16_t c) {
  return c == u'\u2029' || c == u'\u2028' || c == u'\n' || c == u'\r';
}

// Walks the window's text (UTF-16): calls run(begin, end) for each stretch
// between line breaks, as unit indexes [begin, end), and line_break() for
// each break as IsDocumentLineBreak has it, in order.
template <typename Run, typename Break>
void ForEachDocumentLine(std::u16string_view text, Run run, Break line_break) {
  const std::size_t n = text.size();
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (!IsDocumentLineBreak(c)) continue;
    if (i > run_start) run(run_start, i);
    line_break();
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    run_start = i + 1;
  }
  if (n > run_start) run(run_start, n);
}

// The characters the program's text holds for the window's text: each
// character once (a surrogate pair is one), each line break
// kLineBreakLength.
std::int64_t DocumentCharacterCount(std::u16string_view text);

// The bytes of the well-formed UTF-8 sequence at the start of text: 1 to 4,
// or 0 for a malformed or cut sequence and for an empty text (the code
// page's own reading, which Hide and UnHide use).
std::size_t Utf8SequenceLength(std::string_view text);

}  // namespace quarrow::operations
