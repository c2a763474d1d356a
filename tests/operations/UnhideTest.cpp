#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace quarrow::fakes {
namespace {

using codec::MemorySurface;
using operations::Notice;

// A fake holding a picture of w x h pixels whose carrier starts with codes,
// each shifted by the key of password.
struct Scene {
  // The carrier is written through Inner(), before the surface is installed, so the exact counts
  // expected later stand for the walk's own reads. The message starts non-empty so that a run
  // which fails to empty it shows.
  Scene(std::int64_t w, std::int64_t h, std::string_view codes, std::string_view password) {
    auto surface = std::make_unique<CountingSurface>(w, h, 0x808080);
    WriteCarrier(surface->Inner(), codes, password);
    counting = &services.Install(std::move(surface));
    services.password = std::string(password);
    services.message = "left over";
  }
  FakeServices services;
  operations::Operations ops{services};
  // Not owned; services holds the surface. This points to the one installed by the constructor, so
  // a test that sets another picture takes its own reference.
  CountingSurface* counting = nullptr;
};

std::string Framed(std::string_view message) { return codec::FrameMessage(message); }

TEST(UnhideTest, PasswordCheckEmptiesTheMessageFirst) {
  for (const std::string password : {"", " ", "    "}) {
    for (const bool picture : {true, false}) {
      SCOPED_TRACE("'" + password + "' picture=" + std::to_string(picture));
      FakeServices s;
      operations::Operations o(s);
      if (picture) s.Install(PatternSurface(20, 20));
      s.password = password;
      s.message = "held before";
      s.progress = {77, 33};
      o.UnhideMessage();
      EXPECT_EQ(s.message_sets, std::vector<std::string>{""});
      ASSERT_EQ(s.Kinds(), std::vector<CallKind>{CallKind::Notice});
      ExpectBox(s.calls[0].box, Expected(Notice::PasswordBlank));
      EXPECT_EQ(s.progress.max, 77);
      EXPECT_EQ(s.progress.value, 33);
    }
  }
}

// No frame can have been written with a password outside the code page:
// the plain walk is skipped and only a hidden well (which takes any
// password) is looked for; a picture too small for one holds nothing.
TEST(UnhideTest, APasswordOutsideTheCodePageLooksOnlyForAHiddenWell) {
  for (const bool picture : {true, false}) {
    SCOPED_TRACE(picture);
    Scene scene(30, 30, Framed("hello"), "pw");
    scene.services.SetPicture(std::make_unique<CountingSurface>(30, 30), picture);
    auto& surface = static_cast<CountingSurface&>(scene.services.Surface());
    scene.services.password = " p\xCE\xA9 \xF0\x9F\x98\x80\xCE\xA9";
    scene.ops.UnhideMessage();
    if (picture) {
      ASSERT_EQ(scene.services.Kinds(), std::vector<CallKind>{CallKind::Notice});
      ExpectBox(scene.services.calls[0].box, Expected(Notice::NoHiddenMessage));
    } else {
      EXPECT_EQ(scene.services.Kinds(), (std::vector<CallKind>{CallKind::Notice, CallKind::Command}));
      ExpectBox(scene.services.calls[0].box, Expected(Notice::NoPicture));
    }
    EXPECT_EQ(surface.PixelsRead(), 0);
    EXPECT_EQ(scene.services.message, "");
  }
}

TEST(UnhideTest, NoPictureStartsLoadPictureAndReadsNothing) {
  FakeServices s;
  operations::Operations o(s);
  s.password = "pw";
  s.message = "held before";
  CountingSurface* loaded = nullptr;
  // Installs a carrier that the current password could read: if the run went on after loading, the
  // message would appear and pixels would be counted. RunUnderWay must be false here, so the run
  // is closed before the command is issued.
  s.on_command = [&](Command command) {
    EXPECT_FALSE(o.RunUnderWay());
    if (command != Command::LoadPicture) return;
    auto surface = std::make_unique<CountingSurface>(30, 30);
    WriteCarrier(surface->Inner(), Framed("hello"), "pw");
    loaded = &s.Install(std::move(surface));
  };
  o.UnhideMessage();
  ASSERT_EQ(s.Kinds(), (std::vector<CallKind>{CallKind::Notice, CallKind::Command}));
  ExpectBox(s.calls[0].box, Expected(Notice::NoPicture));
  EXPECT_EQ(s.calls[1].command, Command::LoadPicture);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->PixelsRead(), 0);
  EXPECT_EQ(s.message, "");
}

// Max is the length field plus the 5 characters of the end marker, 100 + 5 = 105, and replaces the
// 500 set here. The bar passes one whole hundred on the way, hence one pump. The box records a
// full bar; the return to 0 comes after it.
TEST(UnhideTest, HundredCharactersSetMaxTo105AndFillTheBarBeforeTheSuccessBox) {
  const std::string message = Message(100);
  Scene scene(30, 30, Framed(message), "pw");
  scene.services.progress = {500, 20};
  scene.ops.UnhideMessage();
  EXPECT_EQ(scene.services.message, message);
  const auto boxes = scene.services.Notices();
  ASSERT_EQ(boxes.size(), 1u);
  ExpectBox(boxes[0], Expected(Notice::Retrieved));
  EXPECT_EQ(boxes[0].max, 105);
  EXPECT_EQ(boxes[0].value, 105);
  EXPECT_EQ(scene.services.progress.max, 105);
  EXPECT_EQ(scene.services.progress.value, 0);
  EXPECT_EQ(scene.services.pump_values, std::vector<double>{100});
  // The walk stops at the end marker: 3 x 122 pixels, each read once.
  EXPECT_EQ(scene.counting->PixelsRead(), 366);
  EXPECT_EQ(scene.counting->MostReadsOfOnePixel(), 1);
  EXPECT_EQ(scene.counting->ReadsOf(366), 0);
}

TEST(UnhideTest, AnotherPasswordWithTheSameKeyReadsTheMessage) {
  const int key = codec::PasswordKey("secret");
  std::optional<std::string> twin;
  // Looks for a two-character password with the same key, and both loops end at the first hit. The
  // last increment takes ~ (126) to 127, which still fits a char.
  for (char a = '!'; a <= '~' && !twin; ++a) {
    for (char b = '!'; b <= '~' && !twin; ++b) {
      const std::string candidate{a, b};
      if (codec::PasswordKey(candidate) == key) twin = candidate;
    }
  }
  ASSERT_TRUE(twin.has_value());
  Scene scene(20, 20, Framed("same key"), "secret");
  scene.services.password = *twin;
  scene.ops.UnhideMessage();
  EXPECT_EQ(scene.services.message, "same key");
  ExpectBox(scene.services.Notices().at(0), Expected(Notice::Retrieved));
}

// The 51 pixels are the start marker and the length field. Under another key they do not form a
// header, so the walk ends before the bar is taken over, and 77 and 33 stay.
TEST(UnhideTest, AnotherKeyIsRejectedAfterExactly51Pixels) {
  Scene scene(40, 40, Framed(Message(300)), "secret");
  ASSERT_NE(codec::PasswordKey("Secret"), codec::PasswordKey("secret"));
  scene.services.password = "Secret";
  scene.services.progress = {77, 33};
  scene.ops.UnhideMessage();
  ASSERT_EQ(scene.services.Kinds(), std::vector<CallKind>{CallKind::Notice});
  ExpectBox(scene.services.calls[0].box, Expected(Notice::NoHiddenMessage));
  EXPECT_EQ(scene.counting->PixelsRead(), 51);
  EXPECT_EQ(scene.counting->MostReadsOfOnePixel(), 1);
  EXPECT_EQ(scene.services.message, "");
  EXPECT_EQ(scene.services.progress.max, 77);
  EXPECT_EQ(scene.services.progress.value, 33);
}

// The expected max is the length field plus 5, whatever text comes back: abc#end#def counts 11 and
// gives 16, although the message is abc. The last row is the limit, 2147483642 + 5 = 2147483647.
// For an exact fit, the 8 characters of "fills it" and 22 for the frame make 30, or 90 pixels.
TEST(UnhideTest, WellFormedCarriersComeBackAsTheirMessage) {
  struct Case {
    const char* name;
    std::string codes;
    std::int64_t w, h;
    std::string message;
    double max;
  };
  const std::vector<Case> cases = {
      {"cut at its first end marker", Framed("abc#end#def"), 20, 20, "abc", 16},
      {"ten zeros then the end marker", "#start#0000000000#end#", 66, 1, "", 5},
      {"exactly 3 x L pixels", Framed("fills it"), 90, 1, "fills it", 13},
      {"one pixel wide", Framed("down the column"), 1, 111, "down the column", 20},
      {"width not a multiple of 3", Framed("across rows"), 7, 20, "across rows", 16},
      {"line breaks and the high codes", Framed("a\r\nb\x80\xE9\xFF"), 20, 20, "a\r\nb\xE2\x82\xAC\xC3\xA9\xC3\xBF", 12},
      {"length field does not delimit", "#start#0000000002longer#end#", 20, 20, "longer", 7},
      {"largest length accepted", "#start#2147483642hi#end#", 20, 20, "hi", 2147483647.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.w, c.h, c.codes, "pw");
    scene.ops.UnhideMessage();
    EXPECT_EQ(scene.services.message, c.message);
    // Two sets in this order: the emptying at the start, then the result, even when the result is
    // itself empty.
    EXPECT_EQ(scene.services.message_sets, (std::vector<std::string>{"", c.message}));
    ASSERT_EQ(scene.services.Kinds(), std::vector<CallKind>{CallKind::Notice});
    ExpectBox(scene.services.calls[0].box, Expected(Notice::Retrieved));
    EXPECT_EQ(scene.services.progress.max, c.max);
    EXPECT_EQ(scene.services.progress.value, 0);
    EXPECT_EQ(scene.counting->MostReadsOfOnePixel(), 1);
  }
}

// Reading goes by whole triples: 50 pixels hold 16 of them, so 48 are read and two are left. A bad
// header stops the walk at 51. The length 2147483643 is refused because adding 5 gives 2147483648,
// one more than a signed 32-bit integer holds.
TEST(UnhideTest, IncompleteOrMalformedCarriersGiveTheNoMessageReport) {
  struct Case {
    const char* name;
    std::string codes;
    std::int64_t w, h;
    std::int64_t pixels_read;
    bool header_accepted;  // then the bar has moved and is emptied after the box
  };
  const std::vector<Case> cases = {
      {"pixels run out before the end marker", "#start#0000000005hello#en", 75, 1, 75, true},
      {"no end marker anywhere", "#start#0000000003abc" + std::string(30, 'x'), 50, 3, 150, true},
      {"fewer than 22 characters after the header", "#start#0000000001a#en", 63, 1, 63, true},
      {"end marker before the header", "#end#", 15, 1, 15, false},
      {"picture below 51 pixels", "#start#000", 50, 1, 48, false},
      {"letter in the length field", "#start#00000000x5hello#end#", 30, 30, 51, false},
      {"space in the length field", "#start# 000000005hello#end#", 30, 30, 51, false},
      {"sign in the length field", "#start#-000000005hello#end#", 30, 30, 51, false},
      {"length plus 5 beyond 32 bits", "#start#2147483643hello#end#", 30, 30, 51, false},
      {"largest length field", "#start#9999999999hello#end#", 30, 30, 51, false},
      {"start marker in capitals", "#START#0000000005hello#end#", 30, 30, 51, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.w, c.h, c.codes, "pw");
    scene.services.progress = {77, 33};
    scene.ops.UnhideMessage();
    ASSERT_EQ(scene.services.Kinds(), std::vector<CallKind>{CallKind::Notice});
    ExpectBox(scene.services.calls[0].box, Expected(Notice::NoHiddenMessage));
    EXPECT_EQ(scene.services.message_sets, std::vector<std::string>{""});
    EXPECT_EQ(scene.counting->PixelsRead(), c.pixels_read);
    EXPECT_EQ(scene.counting->MostReadsOfOnePixel(), 1);
    // Tells the two kinds of failure apart: after an accepted header the bar was in use and ends
    // at 0, otherwise the earlier 33 is still there.
    EXPECT_EQ(scene.services.progress.value, c.header_accepted ? 0 : 33);
    if (!c.header_accepted) {
      EXPECT_EQ(scene.services.progress.max, 77);
    }
  }
}

TEST(UnhideTest, FaultInTheWalkTakesTheUnexpectedFailurePath) {
  Scene scene(30, 30, Framed(Message(200)), "pw");
  // Pixel 400 is the second of its triple (399, 400, 401), so pixels 0 to 399 are read. The frame
  // covers 3 x 222 = 666 pixels; the fault comes before the end marker, and the text read so far
  // must not reach the message.
  scene.counting->fail_at = 400;
  EXPECT_NO_THROW(scene.ops.UnhideMessage());
  ASSERT_EQ(scene.services.Kinds(), (std::vector<CallKind>{CallKind::Notice, CallKind::CloseWindow, CallKind::EndProgram}));
  ExpectBox(scene.services.calls[0].box, Expected(Notice::UnexpectedFailure));
  EXPECT_EQ(scene.services.message, "");
  EXPECT_EQ(scene.counting->PixelsRead(), 400);  // the faulty triple's first pixel was read
  EXPECT_FALSE(scene.ops.RunUnderWay());
}

TEST(UnhideTest, StepsOnlyWhileMaxIsTheExpectedCount) {
  // A window that changes Max during the run stops the stepping; the message
  // still comes back.
  Scene scene(40, 40, Framed(Message(300)), "pw");
  // The expected Max is 300 + 5 = 305. The pump at 100 changes it to 1000, so the bar stays at 100
  // and no pumps follow at 200 and 300.
  scene.services.on_pump = [&] { scene.services.progress.max = 1000; };
  scene.ops.UnhideMessage();
  EXPECT_EQ(scene.services.message, Message(300));
  EXPECT_EQ(scene.services.pump_values, std::vector<double>{100});
  EXPECT_EQ(scene.services.Notices().at(0).value, 100);
}

}  // namespace
}  // namespace quarrow::fakes
