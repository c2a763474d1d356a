// What the window relies on while a run is under way: nested runs refused,
// Exit abandoning the walk silently.
#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace quarrow::fakes {
namespace {

using codec::MemorySurface;
using operations::Notice;

TEST(RunControlTest, NestedRunsFromAnEventPumpAreRefused) {
  for (const bool outer_hide : {true, false}) {
    SCOPED_TRACE(outer_hide ? "Hide" : "UnHide");
    FakeServices s;
    operations::Operations o(s);
    const std::string message = Message(450);
    const MemorySurface before = s.Install(PatternSurface(50, 40));
    if (!outer_hide) WriteCarrier(static_cast<MemorySurface&>(s.Surface()), codec::FrameMessage(message), "pw");
    const MemorySurface start = static_cast<const MemorySurface&>(s.Surface());
    s.password = "pw";
    s.message = outer_hide ? message : "";
    std::vector<bool> under_way;
    s.on_pump = [&] {
      under_way.push_back(o.RunUnderWay());
      s.password = "other";
      s.message = "nested";
      o.HideMessage();
      o.UnhideMessage();
    };
    if (outer_hide) {
      o.HideMessage();
    } else {
      o.UnhideMessage();
    }
    EXPECT_EQ(under_way, std::vector<bool>(4, true));
    ASSERT_EQ(s.Kinds(), std::vector<CallKind>{CallKind::Notice});
    ExpectBox(s.calls[0].box, Expected(outer_hide ? Notice::Hidden : Notice::Retrieved));
    EXPECT_FALSE(o.RunUnderWay());
    const auto& after = static_cast<const MemorySurface&>(s.Surface());
    if (outer_hide) {
      EXPECT_EQ(after.Words(), Embedded(before, codec::FrameMessage(message), "pw").Words());
      EXPECT_TRUE(s.message_sets.empty());
    } else {
      EXPECT_EQ(after.Words(), start.Words());
      EXPECT_EQ(s.message_sets, (std::vector<std::string>{"", message}));
    }
  }
}

TEST(RunControlTest, AbandonedHideStopsAfterThePumpWritingNothingMore) {
  FakeServices s;
  operations::Operations o(s);
  auto& surface = s.Install(std::make_unique<CountingSurface>(40, 40));
  s.password = "pw";
  s.message = Message(400);
  s.on_pump = [&] { o.AbandonRun(); };
  o.HideMessage();
  EXPECT_TRUE(s.calls.empty());
  EXPECT_EQ(s.pumps, 1);
  EXPECT_EQ(surface.PixelsWritten(), 300);
  EXPECT_EQ(surface.PixelsRead(), 300);
  EXPECT_EQ(s.progress.value, 100);
  EXPECT_FALSE(o.RunUnderWay());
}

TEST(RunControlTest, AbandonedUnhideStopsAfterThePumpShowingNothing) {
  FakeServices s;
  operations::Operations o(s);
  auto& surface = s.Install(std::make_unique<CountingSurface>(40, 40));
  WriteCarrier(surface.Inner(), codec::FrameMessage(Message(400)), "pw");
  s.password = "pw";
  s.message = "held before";
  s.on_pump = [&] { o.AbandonRun(); };
  o.UnhideMessage();
  EXPECT_TRUE(s.calls.empty());
  EXPECT_EQ(s.message, "");
  // Header (17 characters) and 100 steps: 117 characters.
  EXPECT_EQ(surface.PixelsRead(), 351);
  EXPECT_FALSE(o.RunUnderWay());
}

TEST(RunControlTest, AbandonOutsideARunLeavesTheNextRunAlone) {
  FakeServices s;
  operations::Operations o(s);
  s.Install(PatternSurface(40, 40));
  s.password = "pw";
  s.message = Message(300);
  o.AbandonRun();
  o.HideMessage();
  ExpectBox(s.Notices().at(0), Expected(Notice::Hidden));
  EXPECT_EQ(s.pumps, 3);

  // Abandoning one run does not carry over to the next either.
  s.ClearRecords();
  s.on_pump = [&] { o.AbandonRun(); };
  o.HideMessage();
  EXPECT_TRUE(s.calls.empty());
  s.on_pump = nullptr;
  o.UnhideMessage();
  EXPECT_EQ(s.message, Message(300));
}

TEST(RunControlTest, RunIsUnderWayThroughItsLastBoxOnly) {
  FakeServices s;
  operations::Operations o(s);
  s.Install(PatternSurface(20, 20));
  s.password = "pw";
  s.message = "hello";
  std::vector<bool> at_box;
  s.on_notice = [&](const NoticeRecord&) { at_box.push_back(o.RunUnderWay()); };
  o.HideMessage();
  o.UnhideMessage();
  s.message = " ";
  o.HideMessage();
  EXPECT_EQ(at_box, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(o.RunUnderWay());
}

}  // namespace
}  // namespace quarrow::fakes
