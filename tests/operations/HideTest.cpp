#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace quarrow::fakes {
namespace {

using codec::MemorySurface;
using operations::Notice;

class HideTest : public ::testing::Test {
 protected:
  MemorySurface& Picture(std::int64_t w, std::int64_t h) { return services.Install(PatternSurface(w, h)); }

  FakeServices services;
  operations::Operations ops{services};
};

TEST_F(HideTest, FieldsCheckRefusesBlankPasswordOrMessage) {
  struct Case {
    std::string password, message;
    double max;
  };
  const std::vector<Case> cases = {
      {"", "hello", 27}, {"   ", "hello", 27}, {"pw", "", 22}, {"pw", "    ", 26}, {"", "", 22},
      {" ", "\xCE\xA9", 23},  // blank comes before the character check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password + "|" + c.message);
    FakeServices s;
    operations::Operations o(s);
    const MemorySurface before = s.Install(PatternSurface(20, 20));
    s.password = c.password;
    s.message = c.message;
    s.progress = {7, 3};
    o.HideMessage();
    ASSERT_EQ(s.Kinds(), std::vector<CallKind>{CallKind::Notice});
    ExpectBox(s.calls[0].box, Expected(Notice::FieldsBlank));
    EXPECT_EQ(s.progress.max, c.max);
    EXPECT_EQ(s.progress.value, 0);
    EXPECT_EQ(static_cast<const MemorySurface&>(s.Surface()).Words(), before.Words());
  }
}

TEST_F(HideTest, BlankFieldsWithoutPictureShowOnlyTheFieldsBox) {
  services.password = "pw";
  services.message = " ";
  ops.HideMessage();
  ASSERT_EQ(services.Kinds(), std::vector<CallKind>{CallKind::Notice});
  ExpectBox(services.calls[0].box, Expected(Notice::FieldsBlank));
}

TEST_F(HideTest, LoneLineBreakIsNotBlankAndIsHidden) {
  const MemorySurface before = Picture(30, 30);
  services.password = "pw";
  services.message = "\r\n";
  ops.HideMessage();
  ASSERT_EQ(services.Notices().size(), 1u);
  ExpectBox(services.Notices()[0], Expected(Notice::Hidden));
  EXPECT_EQ(services.progress.max, 24);
  EXPECT_EQ(static_cast<const MemorySurface&>(services.Surface()).Words(),
            Embedded(before, codec::FrameMessage("\r\n"), "pw").Words());
}

TEST_F(HideTest, HidesLettersOfTheCodePageByTheirCodes) {
  const std::string message = "caf\xC3\xA9 \xE2\x82\xAC" "5\r\n\xC3\xBF";  // café €5, line break, ÿ
  const MemorySurface before = Picture(30, 30);
  services.password = "pw\xC3\xA9";
  services.message = message;
  ops.HideMessage();
  ExpectBox(services.Notices().at(0), Expected(Notice::Hidden));
  EXPECT_EQ(services.progress.max, 32);
  EXPECT_EQ(static_cast<const MemorySurface&>(services.Surface()).Words(),
            Embedded(before, codec::FrameMessage("caf\xE9 \x80" "5\r\n\xFF"), "pw\xE9").Words());

  services.ClearRecords();
  ops.UnhideMessage();
  EXPECT_EQ(services.message, message);
  ExpectBox(services.Notices().at(0), Expected(Notice::Retrieved));
}

TEST_F(HideTest, NoPictureStartsLoadPictureAndHidesNothing) {
  services.password = "pw";
  services.message = "hello";
  MemorySurface* loaded = nullptr;
  std::vector<std::uint32_t> loaded_before;
  services.on_command = [&](Command command) {
    EXPECT_FALSE(ops.RunUnderWay());
    if (command != Command::LoadPicture) return;
    loaded = &services.Install(PatternSurface(50, 50));
    loaded_before = loaded->Words();
  };
  ops.HideMessage();
  ASSERT_EQ(services.Kinds(), (std::vector<CallKind>{CallKind::Notice, CallKind::Command}));
  ExpectBox(services.calls[0].box, Expected(Notice::NoPicture));
  EXPECT_EQ(services.calls[1].command, Command::LoadPicture);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Words(), loaded_before);
  EXPECT_EQ(services.progress.max, 27);
  EXPECT_EQ(services.progress.value, 0);
}

TEST_F(HideTest, SizeCheckGivesTheExcessOrHidesTheWholeFramedText) {
  struct Case {
    std::int64_t w, h;
    std::size_t message_length;
    std::int64_t excess;  // 0: it fits
  };
  const std::vector<Case> cases = {
      {20, 15, 78, 0}, {20, 15, 79, 1}, {10, 10, 20, 9}, {10, 10, 11, 0}, {10, 10, 12, 1},
      {90, 1, 8, 0},   // exactly 3 x L pixels
      {89, 1, 8, 1},   // 3 x L - 1 pixels
      {13, 5, 1, 2},   // 65 pixels: not even the empty message fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " n=" + std::to_string(c.message_length));
    FakeServices s;
    operations::Operations o(s);
    const MemorySurface before = s.Install(PatternSurface(c.w, c.h));
    s.password = "key";
    s.message = Message(c.message_length);
    o.HideMessage();
    const auto& after = static_cast<const MemorySurface&>(s.Surface());
    ASSERT_EQ(s.Kinds(), std::vector<CallKind>{CallKind::Notice});
    const double length = static_cast<double>(c.message_length + 22);
    if (c.excess > 0) {
      ExpectBox(s.calls[0].box, Expected(Notice::MessageTooLong, operations::NoticeDetail::WithExcess(c.excess)));
      EXPECT_EQ(after.Words(), before.Words());
    } else {
      ExpectBox(s.calls[0].box, Expected(Notice::Hidden));
      EXPECT_EQ(after.Words(), Embedded(before, codec::FrameMessage(s.message), "key").Words());
    }
    EXPECT_EQ(s.progress.max, length);
    EXPECT_EQ(s.progress.value, 0);
  }
}

TEST_F(HideTest, ProgressIsFullAtTheSuccessBoxAndEmptyAfterIt) {
  Picture(40, 40);
  services.password = "pw";
  services.message = Message(100);
  services.progress = {5, 5};
  ops.HideMessage();
  const auto boxes = services.Notices();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].max, 122);
  EXPECT_EQ(boxes[0].value, 122);
  EXPECT_EQ(services.progress.max, 122);
  EXPECT_EQ(services.progress.value, 0);
}

TEST_F(HideTest, EventPumpRunsAtEveryHundredthCharacter) {
  struct Case {
    std::size_t framed_length;
    std::vector<double> pumped_at;
  };
  const std::vector<Case> cases = {{99, {}}, {100, {100}}, {250, {100, 200}}, {300, {100, 200, 300}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framed_length);
    FakeServices s;
    operations::Operations o(s);
    s.Install(PatternSurface(30, 40));
    s.password = "pw";
    s.message = Message(c.framed_length - 22);
    o.HideMessage();
    EXPECT_EQ(s.pump_values, c.pumped_at);
    ASSERT_EQ(s.Notices().size(), 1u);
    ExpectBox(s.Notices()[0], Expected(Notice::Hidden));
  }
}

TEST_F(HideTest, PasswordIsUsedAsTypedSpacesIncluded) {
  ASSERT_NE(codec::PasswordKey("  pw  "), codec::PasswordKey("pw"));
  const MemorySurface before = Picture(20, 20);
  services.password = "  pw  ";
  services.message = " spaced message ";
  ops.HideMessage();
  EXPECT_EQ(static_cast<const MemorySurface&>(services.Surface()).Words(),
            Embedded(before, codec::FrameMessage(" spaced message "), "  pw  ").Words());

  services.ClearRecords();
  ops.UnhideMessage();
  EXPECT_EQ(services.message, " spaced message ");
  ExpectBox(services.Notices().at(0), Expected(Notice::Retrieved));
}

TEST_F(HideTest, RoundTripsAcrossRowEndsAndFarCoordinates) {
  struct Case {
    std::int64_t w, h;
    std::size_t message_length;
  };
  // Widths that are not multiples of 3 make triples run across row ends;
  // 40000 pixels in a row or a column go past 16-bit coordinates.
  const std::vector<Case> cases = {{1, 186, 40}, {7, 20, 24}, {5, 14, 1}, {40000, 1, 13311}, {1, 40000, 13311}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    FakeServices s;
    operations::Operations o(s);
    const MemorySurface before = s.Install(PatternSurface(c.w, c.h));
    s.password = "row";
    s.message = Message(c.message_length);
    o.HideMessage();
    ASSERT_EQ(s.Notices().size(), 1u);
    ExpectBox(s.Notices()[0], Expected(Notice::Hidden));
    const std::string framed = codec::FrameMessage(s.message);
    const auto& after = static_cast<const MemorySurface&>(s.Surface());
    EXPECT_EQ(after.Words(), Embedded(before, framed, "row").Words());

    const std::string hidden = s.message;
    s.ClearRecords();
    o.UnhideMessage();
    EXPECT_EQ(s.message, hidden);
    ExpectBox(s.Notices().at(0), Expected(Notice::Retrieved));
  }
}

TEST_F(HideTest, RefusesCharactersOutsideTheCodePageBeforeAnyPixel) {
  const std::string omega = "\xCE\xA9";          // U+03A9
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600
  std::string greek25;
  for (char32_t ch = 0x03B1; ch < 0x03B1 + 25; ++ch) greek25 += codec::Utf8Of(ch);
  std::string greek20;
  std::vector<char32_t> greek20_chars, greek25_chars;
  for (char32_t ch = 0x03B1; ch < 0x03B1 + 25; ++ch) {
    if (ch < 0x03B1 + 20) {
      greek20 += codec::Utf8Of(ch);
      greek20_chars.push_back(ch);
    }
    greek25_chars.push_back(ch);
  }
  struct Case {
    std::string password, message;
    Notice notice;
    std::vector<char32_t> listed;
    double max;
  };
  const std::vector<Case> cases = {
      {"pw", "a" + omega + "b" + emoji + omega, Notice::Unrepresentable, {U'\u03A9', U'\U0001F600'}, 27},
      // The password's characters are never listed, whatever the message holds.
      {"p" + emoji + "w", "x" + omega + emoji, Notice::PasswordUnrepresentable, {}, 25},
      {"p" + emoji + "w", "plain", Notice::PasswordUnrepresentable, {}, 27},
      {"pw", greek20 + greek20, Notice::Unrepresentable, greek20_chars, 62},
      {"pw", greek25, Notice::Unrepresentable, greek25_chars, 47},
      // the euro sign and e acute are in the page
      {"pw", "\xE2\x82\xAC caf\xC3\xA9 " + omega, Notice::Unrepresentable, {U'\u03A9'}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakeServices s;
    operations::Operations o(s);
    const MemorySurface before = s.Install(PatternSurface(40, 40));
    s.password = c.password;
    s.message = c.message;
    o.HideMessage();
    ASSERT_EQ(s.Kinds(), std::vector<CallKind>{CallKind::Notice});
    ExpectBox(s.calls[0].box, Expected(c.notice, operations::NoticeDetail::WithCharacters(c.listed)));
    EXPECT_EQ(static_cast<const MemorySurface&>(s.Surface()).Words(), before.Words());
    EXPECT_EQ(s.progress.max, c.max);
    EXPECT_EQ(s.progress.value, 0);
  }
}

TEST_F(HideTest, UnrepresentableCharactersComeBeforeThePictureCheck) {
  services.password = "pw";
  services.message = "\xCE\xA9";
  ops.HideMessage();
  ASSERT_EQ(services.Kinds(), std::vector<CallKind>{CallKind::Notice});
  ExpectBox(services.calls[0].box, Expected(Notice::Unrepresentable, operations::NoticeDetail::WithCharacters({U'\u03A9'})));
}

TEST_F(HideTest, RefusesAMessageThatWouldComeBackCutBeforeAnyPixel) {
  // Reading stops at the first end marker: one inside the message, or one
  // that a trailing "#end" makes with the real marker, would cut it short.
  for (const std::string message : {"a#end#b", "#end#", "ends with #end", "#end", "caf\xC3\xA9 #end"}) {
    SCOPED_TRACE(message);
    FakeServices s;
    operations::Operations o(s);
    const MemorySurface before = s.Install(PatternSurface(40, 40));
    s.password = "pw";
    s.message = message;
    o.HideMessage();
    ASSERT_EQ(s.Kinds(), std::vector<CallKind>{CallKind::Notice});
    ExpectBox(s.calls[0].box, Expected(Notice::MessageHoldsEndMarker));
    EXPECT_EQ(static_cast<const MemorySurface&>(s.Surface()).Words(), before.Words());
  }
  // Characters come first: a message with both gets the characters notice.
  services.password = "pw";
  services.message = "\xCE\xA9#end#";
  ops.HideMessage();
  ASSERT_EQ(services.Notices().size(), 1u);
  EXPECT_EQ(services.Notices()[0].notice, Notice::Unrepresentable);
}

TEST_F(HideTest, MessagesNearTheEndMarkerStillRoundTrip) {
  for (const std::string message : {"#", "#e", "#en", "end#", "#en#", "x#end", "#endx", "##en#d", "#end #"}) {
    SCOPED_TRACE(message);
    const bool refused = message == "x#end";
    FakeServices s;
    operations::Operations o(s);
    s.Install(PatternSurface(40, 40));
    s.password = "pw";
    s.message = message;
    o.HideMessage();
    ASSERT_EQ(s.Notices().size(), 1u);
    EXPECT_EQ(s.Notices()[0].notice, refused ? Notice::MessageHoldsEndMarker : Notice::Hidden);
    if (refused) continue;
    s.ClearRecords();
    o.UnhideMessage();
    ASSERT_EQ(s.Notices().size(), 1u);
    EXPECT_EQ(s.Notices()[0].notice, Notice::Retrieved);
    EXPECT_EQ(s.message, message);
  }
}

TEST_F(HideTest, FaultsTakeTheUnexpectedFailurePath) {
  struct Case {
    const char* name;
    std::int64_t fail_at;  // pixel index, or -1
    bool pump_fails;
  };
  const std::vector<Case> cases = {{"surface in the walk", 40, false}, {"first pixel", 0, false}, {"event pump", -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices s;
    operations::Operations o(s);
    auto& surface = s.Install(std::make_unique<CountingSurface>(30, 30));
    surface.fail_at = c.fail_at;
    s.throw_on_pump = c.pump_fails;
    s.password = "pw";
    s.message = Message(150);
    EXPECT_NO_THROW(o.HideMessage());
    ASSERT_EQ(s.Kinds(), (std::vector<CallKind>{CallKind::Notice, CallKind::CloseWindow, CallKind::EndProgram}));
    ExpectBox(s.calls[0].box, Expected(Notice::UnexpectedFailure));
    EXPECT_EQ(s.calls[0].box.icon, BoxIcon::Critical);
    EXPECT_FALSE(o.RunUnderWay());
    if (c.fail_at >= 0) {
      // The faulty triple is not written: every pixel before it is.
      const std::int64_t written = c.fail_at / 3 * 3;
      EXPECT_EQ(surface.PixelsWritten(), written);
      for (std::int64_t p = 0; p < written; ++p) EXPECT_EQ(surface.WritesOf(p), 1) << p;
    } else {
      EXPECT_EQ(surface.PixelsWritten(), 300);
    }
  }
}

TEST_F(HideTest, EachPixelOfTheTriplesIsReadAndWrittenOnce) {
  auto& surface = services.Install(std::make_unique<CountingSurface>(10, 10));
  services.password = "pw";
  services.message = Message(11);
  ops.HideMessage();
  for (std::int64_t p = 0; p < 99; ++p) {
    EXPECT_EQ(surface.ReadsOf(p), 1) << p;
    EXPECT_EQ(surface.WritesOf(p), 1) << p;
  }
  EXPECT_EQ(surface.ReadsOf(99), 0);
  EXPECT_EQ(surface.WritesOf(99), 0);
}

}  // namespace
}  // namespace quarrow::fakes
