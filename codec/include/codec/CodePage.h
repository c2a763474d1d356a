#pragma once
// The program's single-byte code page: Windows-1252 made one-to-one over all
// 256 codes. 0x00-0x7F are ASCII, 0x80 is the euro sign, 0xA0-0xFF are the
// Latin-1 letters, and the five codes Windows-1252 leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same
// number. Every code decodes to a character and encodes back to itself.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::codec {

// The result of turning UTF-8 text into codes. On success codes holds one
// byte a character and refused is empty. Otherwise codes is empty and refused
// lists each character outside the page once, in order of first appearance;
// a malformed UTF-8 sequence counts as U+FFFD.
struct CodePageResult {
  std::string codes;
  std::vector<char32_t> refused;
  bool ok() const { return refused.empty(); }
};

CodePageResult ToCodePage(std::string_view utf8);

// The character of each code, as UTF-8. Never fails.
std::string FromCodePage(std::string_view codes);

// The code of one character, or -1 when the page has none for it.
int CodeOf(char32_t ch);
char32_t CharacterOf(unsigned char code);

// One character as UTF-8 (U+FFFD for a value that is not a character).
std::string Utf8Of(char32_t ch);

// The bytes of the well-formed UTF-8 sequence at the start of text (no
// overlong form, no surrogate, nothing above U+10FFFF): 1 to 4, or 0 for a
// malformed or cut sequence and for an empty text.
std::size_t Utf8SequenceLength(std::string_view text);

// True when text is well-formed UTF-8 throughout, as Utf8SequenceLength has it.
bool IsUtf8(std::string_view text);

// The code points of text when it is well-formed UTF-8 throughout (as
// IsUtf8 has it), else nothing.
std::optional<std::u32string> CodePointsOf(std::string_view text);

}  // namespace quarrow::codec
