#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/CodePage.h"

namespace quarrow::codec {
namespace {

TEST(CodePageTest, AllCodesRoundTrip) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::string utf8 = FromCodePage(all);
  const CodePageResult back = ToCodePage(utf8);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.codes, all);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(CodeOf(CharacterOf(static_cast<unsigned char>(c))), c) << c;
}

TEST(CodePageTest, KnownCharacters) {
  EXPECT_EQ(CharacterOf(0x80), U'\u20AC');
  EXPECT_EQ(CharacterOf(0x41), U'A');
  EXPECT_EQ(CharacterOf(0xA0), U'\u00A0');
  EXPECT_EQ(CharacterOf(0xE9), U'\u00E9');
  EXPECT_EQ(CharacterOf(0x9F), U'\u0178');
  for (const int unassigned : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
    EXPECT_EQ(CharacterOf(static_cast<unsigned char>(unassigned)), static_cast<char32_t>(unassigned));
  EXPECT_EQ(ToCodePage("\xE2\x82\xAC caf\xC3\xA9\r\n").codes, "\x80 caf\xE9\r\n");
}

TEST(CodePageTest, RefusesCharactersOutsideThePageInOrderOnce) {
  // "Ω", an emoji, "Ω" again, then "ж": each listed once, first seen first.
  const CodePageResult r = ToCodePage("a\xCE\xA9 b\xF0\x9F\x98\x80\xCE\xA9\xD0\xB6");
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.codes.empty());
  EXPECT_EQ(r.refused, (std::vector<char32_t>{U'\u03A9', U'\U0001F600', U'\u0436'}));
}

TEST(CodePageTest, MalformedUtf8IsRefusedNeverGuessed) {
  for (const std::string bad : {"\xC3", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xFF", "\x80"}) {
    const CodePageResult r = ToCodePage("x" + bad);
    EXPECT_FALSE(r.ok()) << bad.size();
    EXPECT_EQ(r.refused, std::vector<char32_t>{U'\uFFFD'});
  }
}

// Well-formed UTF-8, the rule the seal and the command line's escaping keep.
TEST(CodePageTest, Utf8Rule) {
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"", true},
      {"plain", true},
      {"\xC2\x80", true},                 // U+0080, the least two-byte form
      {"\xDF\xBF", true},
      {"\xE0\xA0\x80", true},             // U+0800
      {"\xED\x9F\xBF", true},             // U+D7FF, just below the surrogates
      {"\xEE\x80\x80", true},             // U+E000
      {"\xF0\x90\x80\x80", true},         // U+10000
      {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
      {"\xC0\xAF", false},                // overlong
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},            // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", false},        // overlong four-byte form
      {"\xED\xA0\x80", false},            // a surrogate
      {"\xF4\x90\x80\x80", false},        // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xBF", false},                    // a lone continuation
      {"\xE2\x82", false},                // cut short
      {"\xE2\x28\xA1", false},            // a second byte that does not continue
      {"\xF0\x9F\x91\x28", false},        // a fourth byte that does not continue
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(IsUtf8(text), valid) << ::testing::PrintToString(std::string(text));
  }
}

TEST(CodePageTest, Utf8Of) {
  EXPECT_EQ(Utf8Of(U'A'), "A");
  EXPECT_EQ(Utf8Of(U'\u00E9'), "\xC3\xA9");
  EXPECT_EQ(Utf8Of(U'\u20AC'), "\xE2\x82\xAC");
  EXPECT_EQ(Utf8Of(U'\U0001F600'), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8Of(0xD800), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quarrow::codec
