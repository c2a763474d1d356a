#include "codec/CodePage.h"

#include <algorithm>
#include <array>

namespace quarrow::codec {

namespace {

// Windows-1252 0x80..0x9F; the unassigned codes keep their own number.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t kReplacement = 0xFFFD;

// The well-formed UTF-8 sequence at the start of text (no overlong form, no
// surrogate, nothing above U+10FFFF): its value and its 1 to 4 bytes, or
// length 0 for a malformed or cut sequence and for an empty text. The one
// decoder of the code page: ToCodePage and Utf8SequenceLength both read
// through it.
struct Decoded {
  char32_t value = 0;
  std::size_t length = 0;
};

Decoded DecodeUtf8(std::string_view text) {
  if (text.empty()) return {};
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  // The allowed range of the second byte narrows for the first bytes whose
  // sequences would be overlong, surrogates or above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return {};
  value = (value << 6) | (byte(1) & 0x3Fu);
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return {};
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  return {value, length};
}

// Decodes one UTF-8 sequence at text[i], advancing i; a malformed one gives
// U+FFFD and consumes one byte.
char32_t NextCharacter(std::string_view text, std::size_t& i) {
  const Decoded decoded = DecodeUtf8(text.substr(i));
  if (decoded.length == 0) {
    ++i;
    return kReplacement;
  }
  i += decoded.length;
  return decoded.value;
}

}  // namespace

char32_t CharacterOf(unsigned char code) {
  return code >= 0x80 && code <= 0x9F ? kHighControls[code - 0x80] : char32_t{code};
}

int CodeOf(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<int>(ch);
  const auto* at = std::find(kHighControls.begin(), kHighControls.end(), ch);
  return at == kHighControls.end() ? -1 : 0x80 + static_cast<int>(at - kHighControls.begin());
}

std::string Utf8Of(char32_t ch) {
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = kReplacement;
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

CodePageResult ToCodePage(std::string_view utf8) {
  CodePageResult result;
  result.codes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      result.codes += static_cast<char>(lead);
      ++i;
      continue;
    }
    const char32_t ch = NextCharacter(utf8, i);
    const int code = CodeOf(ch);
    if (code >= 0) {
      result.codes += static_cast<char>(code);
    } else if (std::find(result.refused.begin(), result.refused.end(), ch) == result.refused.end()) {
      result.refused.push_back(ch);
    }
  }
  if (!result.ok()) result.codes.clear();
  return result;
}

std::string FromCodePage(std::string_view codes) {
  std::string out;
  out.reserve(codes.size() + codes.size() / 2);
  for (const char c : codes) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      out += c;
    } else {
      out += Utf8Of(CharacterOf(code));
    }
  }
  return out;
}

std::size_t Utf8SequenceLength(std::string_view text) { return DecodeUtf8(text).length; }

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = DecodeUtf8(text).length;
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::optional<std::u32string> CodePointsOf(std::string_view text) {
  std::u32string out;
  while (!text.empty()) {
    const Decoded decoded = DecodeUtf8(text);
    if (decoded.length == 0) return std::nullopt;
    out.push_back(decoded.value);
    text.remove_prefix(decoded.length);
  }
  return out;
}

}  // namespace quarrow::codec
