#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codec/Frame.h"

namespace quarrow::codec {
namespace {

using Step = FrameReader::Step;

TEST(FrameTest, PadLength) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" 5", "0000000005"}, {"", "0000000000"}, {"  42  ", "0000000042"}, {"1234567890", "1234567890"},
      {"12345678901", "12345678901"}, {"\t7", "00000000\t7"}, {"   ", "0000000000"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(PadLength(in), out) << '"' << in << '"';
}

TEST(FrameTest, FrameMessage) {
  EXPECT_EQ(FrameMessage(""), "#start#0000000000#end#");
  EXPECT_EQ(FrameMessage("Hi"), "#start#0000000002Hi#end#");
  EXPECT_EQ(FrameMessage("\r\n"), "#start#0000000002\r\n#end#");
  EXPECT_EQ(FrameMessage(std::string(1234, 'x')).substr(0, 17), "#start#0000001234");
}

// What a reader made of codes fed one at a time until it was done or the
// codes (or the limit) ran out.
struct Outcome {
  bool complete = false;
  std::string message;
  std::int32_t expected = 0;
  std::int64_t taken = 0;  // codes fed before the reader was done
  std::vector<Step> steps;
};

Outcome Read(const std::string& codes, std::int64_t limit = -1) {
  if (limit < 0) limit = static_cast<std::int64_t>(codes.size());
  FrameReader reader(limit);
  Outcome out;
  for (std::int64_t i = 0; i < limit && i < static_cast<std::int64_t>(codes.size()) && !reader.Done(); ++i) {
    out.steps.push_back(reader.Feed(static_cast<std::uint8_t>(codes[static_cast<std::size_t>(i)])));
    ++out.taken;
  }
  out.complete = reader.Complete();
  out.message = std::string(reader.Message());
  out.expected = reader.ExpectedCount();
  return out;
}

TEST(FrameTest, ReadsBackWhatFrameMessageWrote) {
  for (const std::string& message : {std::string(), std::string("Hi"), std::string("a\r\nb\0c", 6),
                                    std::string(100000, 'z'), std::string("#start#0000000009")}) {
    const Outcome out = Read(FrameMessage(message) + "trailing codes never taken");
    EXPECT_TRUE(out.complete);
    EXPECT_EQ(out.message, message);
    EXPECT_EQ(out.expected, static_cast<std::int32_t>(message.size()) + 5);
    EXPECT_EQ(out.taken, static_cast<std::int64_t>(message.size()) + kFramingLength);
  }
}

TEST(FrameTest, StepsTellTheHeaderTheBodyAndTheEnd) {
  const Outcome out = Read(FrameMessage("ab"));
  std::vector<Step> expected(16, Step::Header);
  expected.push_back(Step::Accepted);
  expected.insert(expected.end(), 6, Step::Body);
  expected.push_back(Step::Complete);
  EXPECT_EQ(out.steps, expected);
}

TEST(FrameTest, RejectsWhatIsNoFramedText) {
  struct Case {
    const char* why;
    std::string codes;
    std::int64_t taken;
  };
  const std::vector<Case> cases = {
      {"start marker differs", "#Start#0000000002Hi#end#", 17},
      {"length not digits", "#start#00000000x2Hi#end#", 17},
      {"length with a space", "#start# 000000002Hi#end#", 17},
      {"length plus 5 overflows", "#start#2147483643" + std::string(10, 'x'), 17},
      {"end marker inside the header", "#end#start#0000000000#end#", 5},
      {"noise", std::string(40, '\x7f'), 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Outcome out = Read(c.codes);
    EXPECT_FALSE(out.complete);
    EXPECT_EQ(out.steps.back(), Step::Rejected);
    EXPECT_EQ(out.taken, c.taken);
    EXPECT_EQ(out.message, "");
  }
  // The largest length whose count still fits is accepted.
  EXPECT_EQ(Read("#start#2147483642").expected, 2147483647);
}

TEST(FrameTest, StopsAtTheFirstEndMarker) {
  // The length field does not decide where the message ends: the first end
  // marker does, before or after the announced length.
  EXPECT_EQ(Read("#start#0000000007ab#end#cd#end#").message, "ab");
  const Outcome longer = Read("#start#0000000001" + std::string(5000, 'q') + "#end#");
  EXPECT_TRUE(longer.complete);
  EXPECT_EQ(longer.message, std::string(5000, 'q'));
  EXPECT_EQ(longer.expected, 6);
}

TEST(FrameTest, CodesThatRunOutAreNoMessage) {
  const std::string framed = FrameMessage("hello");
  for (std::size_t cut = 0; cut < framed.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(Read(framed.substr(0, cut)).complete);
    EXPECT_FALSE(Read(framed, static_cast<std::int64_t>(cut)).complete);
  }
  EXPECT_TRUE(Read(framed, static_cast<std::int64_t>(framed.size())).complete);
}

TEST(FrameTest, ReadsBackWhole) {
  for (const char* whole : {"", "#", "#e", "#en", "end#", "#end ", "# end#", "x#en", "#en#d", "#END#"}) {
    EXPECT_TRUE(ReadsBackWhole(whole)) << whole;
    EXPECT_EQ(Read(FrameMessage(whole)).message, whole);
  }
  for (const char* cut : {"#end#", "a#end#b", "#end", "tail #end", "##end#"}) {
    EXPECT_FALSE(ReadsBackWhole(cut)) << cut;
    EXPECT_NE(Read(FrameMessage(cut)).message, cut);
  }
}

}  // namespace
}  // namespace quarrow::codec
