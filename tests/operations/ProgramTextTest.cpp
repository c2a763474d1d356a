#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "operations/ProgramText.h"

namespace quarrow::operations {
namespace {

TEST(ProgramTextTest, TerminalLineBreaksAndCounts) {
  struct Case {
    std::string_view in;
    std::string_view program;
    std::string_view lf;
    std::int64_t characters;  // of program
  };
  const std::vector<Case> cases = {
      {"", "", "", 0},
      {"a\nb", "a\r\nb", "a\nb", 4},
      {"a\r\nb", "a\r\nb", "a\nb", 4},
      {"a\rb", "a\rb", "a\rb", 3},
      {"\n\n", "\r\n\r\n", "\n\n", 4},
      {"\r", "\r", "\r", 1},
      {"\r\r\n", "\r\r\n", "\r\n", 3},
      {"\xe2\x82\xac\n", "\xe2\x82\xac\r\n", "\xe2\x82\xac\n", 3},
      {"\xff\x80", "\xff\x80", "\xff\x80", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
    EXPECT_EQ(ToProgramLineBreaks(c.in), c.program);
    EXPECT_EQ(ToLfLineBreaks(c.in), c.lf);
    EXPECT_EQ(ProgramCharacterCount(c.in), c.characters);
    EXPECT_EQ(CharacterCount(ToProgramLineBreaks(c.in)), c.characters);
  }
}

TEST(ProgramTextTest, CountingInPiecesGivesTheWholeCount) {
  // Long enough for the eight-byte steps, with a CR LF split between pieces.
  std::string text;
  for (int i = 0; i < 50; ++i) text += "line \xc3\xa9t\xc3\xa9 \xe2\x82\xac\r\nnext\nlone\r";
  for (const std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{13}, std::size_t{64}}) {
    ProgramCharacterCounter counter;
    for (std::size_t at = 0; at < text.size(); at += cut) counter.Add(std::string_view(text).substr(at, cut));
    EXPECT_EQ(counter.Count(), CharacterCount(ToProgramLineBreaks(text))) << cut;
  }
}

TEST(ProgramTextTest, DocumentBreaksAndCounts) {
  struct Case {
    std::u16string_view text;
    std::u16string_view with_bars;  // each break shown as '|'
    std::int64_t characters;
  };
  const std::vector<Case> cases = {
      {u"", u"", 0},
      {u"ab", u"ab", 2},
      {u"a\u2029b", u"a|b", 4},
      {u"a\u2028b", u"a|b", 4},
      {u"a\r\nb", u"a|b", 4},
      {u"a\rb\nc", u"a|b|c", 7},
      {u"\n\r", u"||", 4},
      {u"\U0001F600x", u"\U0001F600x", 2},
      {u"\xD800x", u"\xD800x", 2},
      {u"\u00A0\u2029", u"\u00A0|", 3},
  };
  for (const Case& c : cases) {
    std::u16string shown;
    ForEachDocumentLine(
        c.text, [&](std::size_t begin, std::size_t end) { shown += c.text.substr(begin, end - begin); },
        [&] { shown += u'|'; });
    EXPECT_EQ(shown, c.with_bars);
    EXPECT_EQ(DocumentCharacterCount(c.text), c.characters);
  }
}

}  // namespace
}  // namespace quarrow::operations
