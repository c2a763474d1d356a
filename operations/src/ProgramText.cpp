#include "operations/ProgramText.h"

#include <algorithm>
#include <cstring>

#include "codec/CodePage.h"

namespace quarrow::operations {

std::string ToProgramLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  // By the stretches between line feeds: a message of millions of
  // characters is copied, not pushed one by one.
  std::size_t from = 0;
  while (from < text.size()) {
    const void* found = std::memchr(text.data() + from, '\n', text.size() - from);
    const std::size_t lf = found == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    out.append(text.data() + from, lf - from);
    if (lf == text.size()) break;
    if (lf == 0 || text[lf - 1] != '\r') out.push_back('\r');
    out.push_back('\n');
    from = lf + 1;
  }
  return out;
}

std::string ToLfLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  while (from < text.size()) {
    const void* found = std::memchr(text.data() + from, '\r', text.size() - from);
    const std::size_t cr = found == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    out.append(text.data() + from, cr - from);
    if (cr == text.size()) break;
    if (cr + 1 >= text.size() || text[cr + 1] != '\n') out.push_back('\r');
    from = cr + 1;
  }
  return out;
}

std::int64_t CharacterCount(std::string_view utf8) {
  return std::count_if(utf8.begin(), utf8.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

void ProgramCharacterCounter::Add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  // Eight bytes a step where they hold no LF: a byte continues a
  // character when its top bits are 10.
  constexpr std::uint64_t kTops = 0x8080808080808080u;
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, p + i, 8);
    const std::uint64_t lf = w ^ (kOnes * '\n');
    if (((lf - kOnes) & ~lf & kTops) != 0) {
      for (std::size_t j = i; j < i + 8; ++j) Byte(p[j]);
      continue;
    }
    // One in the low bit of each continuing byte, summed by a multiply
    // (the build targets processors without a population count).
    const std::uint64_t continuing = (w & ~(w << 1) & kTops) >> 7;
    count_ += 8 - static_cast<std::int64_t>((continuing * kOnes) >> 56);
    previous_ = static_cast<char>(p[i + 7]);
  }
  for (; i < n; ++i) Byte(p[i]);
}

void ProgramCharacterCounter::Byte(unsigned char c) {
  if ((c & 0xC0u) != 0x80u) ++count_;
  if (c == '\n' && previous_ != '\r') ++count_;
  previous_ = static_cast<char>(c);
}

std::int64_t ProgramCharacterCount(std::string_view text) {
  ProgramCharacterCounter counter;
  counter.Add(text);
  return counter.Count();
}

std::int64_t DocumentCharacterCount(std::u16string_view text) {
  std::int64_t length = 0;
  ForEachDocumentLine(
      text,
      [&](std::size_t begin, std::size_t end) {
        // Characters, not UTF-16 units: a surrogate pair is one character.
        length += static_cast<std::int64_t>(end - begin);
        for (std::size_t i = begin + 1; i < end; ++i) {
          const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
          const bool high_before = text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
          if (low && high_before) --length;
        }
      },
      [&] { length += kLineBreakLength; });
  return length;
}

std::size_t Utf8SequenceLength(std::string_view text) { return codec::Utf8SequenceLength(text); }

}  // namespace quarrow::operations
