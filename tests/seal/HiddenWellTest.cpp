// The hidden well (version 2 of the sealed format) on small pictures, with
// the cheap stand-in for Argon2id; the worked example of
// docs/hidden-well-format.md uses the real one (HiddenWellExampleTest).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <string>
#include <vector>

#include "CheapDerivation.h"
#include "FakeServices.h"
#include "codec/Surface.h"
#include "seal/HiddenWell.h"
#include "seal/WellPlaces.h"

namespace quarrow::seal {
namespace {

using codec::MemorySurface;
using codec::PixelWord;

WellPixels View(const MemorySurface& s) {
  return {s.Words().data(), static_cast<std::ptrdiff_t>(s.Width()), s.Width(), s.Height()};
}

int Channel(const MemorySurface& s, std::int64_t e) {
  const PixelWord w = s.Words()[static_cast<std::size_t>(e / 3)];
  return static_cast<int>(w >> (16 - 8 * (e % 3)) & 0xFFu);
}

// A fixed random source: salt bytes, then sign bits, from a counter.
RandomSource Counter(std::uint8_t start) {
  return [next = start](std::span<std::uint8_t> out) mutable {
    for (auto& b : out) b = next++;
  };
}

struct Hidden {
  MemorySurface picture;
  std::vector<WellChange> changes;
};

Hidden HideIn(const MemorySurface& cover, std::string_view record, std::string_view password,
              WellSettings settings = fakes::CheapWell()) {
  Hidden h{cover, {}};
  WellPlan plan = PlanWell(View(cover), record, password, settings);
  EXPECT_EQ(plan.error, WellError::None);
  ApplyWell(h.picture, plan.changes);
  h.changes = std::move(plan.changes);
  return h;
}

TEST(HiddenWell, PlacesAreABijectionForEverySize) {
  for (const std::uint64_t n : {1u, 2u, 3u, 5u, 64u, 65u, 1000u, 4097u}) {
    SCOPED_TRACE(n);
    const WellPlaces places(n, {1, 2, 3, 4, 5, 6});
    std::set<std::uint64_t> seen;
    for (std::uint64_t j = 0; j < n; ++j) seen.insert(places.Place(j));
    EXPECT_EQ(seen.size(), n);
    EXPECT_LT(*seen.rbegin(), n);
  }
}

TEST(HiddenWell, RoundTripsOnSmallPicturesOfManyShapes) {
  struct Case {
    std::int64_t w, h;
    std::string text;
  };
  const std::vector<Case> cases = {
      {120, 100, "Привет, мир 👋\r\nзашифровано"},
      {47, 61, "x"},
      {1, 9000, "a tall thin picture"},
      {700, 700, std::string(5000, 'q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    const auto cover = fakes::PatternSurface(c.w, c.h);
    const std::string record = TextRecord(c.text);
    ASSERT_LE(static_cast<std::int64_t>(record.size()), WellRecordCapacity(c.w * c.h));
    const Hidden h = HideIn(*cover, record, "Пароль");
    const WellRead read = ReadWell(View(h.picture), "Пароль", fakes::CheapWell());
    ASSERT_EQ(read.error, WellError::None);
    EXPECT_EQ(read.record, record);
  }
}

TEST(HiddenWell, ChangesArePlusOrMinusOneAndStayInRange) {
  // Half the picture at 0, half at 255: every change must go inwards.
  MemorySurface cover(100, 100);
  for (std::int64_t y = 0; y < 100; ++y) {
    for (std::int64_t x = 0; x < 100; ++x) cover.WritePixel(x, y, ((x * 7 + y * 3) % 5 < 2) ? 0 : 0xFFFFFF);
  }
  const std::string record = TextRecord(std::string(static_cast<std::size_t>(WellTextCapacity(std::int64_t{100} * 100)), 'z'));
  const Hidden h = HideIn(cover, record, "pw");
  ASSERT_FALSE(h.changes.empty());
  std::int64_t differing = 0;
  for (std::int64_t e = 0; e < std::int64_t{3} * 100 * 100; ++e) {
    const int before = Channel(cover, e);
    const int after = Channel(h.picture, e);
    if (before != after) ++differing;
    EXPECT_LE(std::abs(before - after), 1);
    if (before == 0) {
      EXPECT_EQ(after, before == after ? 0 : 1);
    }
    if (before == 255) {
      EXPECT_EQ(after, before == after ? 255 : 254);
    }
  }
  EXPECT_EQ(differing, static_cast<std::int64_t>(h.changes.size()));
  EXPECT_EQ(ReadWell(View(h.picture), "pw", fakes::CheapWell()).record, record);
}

TEST(HiddenWell, WrongPasswordCleanPictureAndDamageAreAllNotFound) {
  const auto cover = fakes::PatternSurface(120, 100);
  const std::string record = TextRecord("secret");
  const Hidden h = HideIn(*cover, record, "right");
  EXPECT_EQ(ReadWell(View(h.picture), "wrong", fakes::CheapWell()).error, WellError::NotFound);
  EXPECT_EQ(ReadWell(View(*cover), "right", fakes::CheapWell()).error, WellError::NotFound);
  // Every changed element undone, one at a time: each leaves the tag or the
  // header wrong (a syndrome bit flips).
  for (std::size_t i = 0; i < std::min<std::size_t>(h.changes.size(), 40); ++i) {
    MemorySurface damaged = h.picture;
    const WellChange& c = h.changes[i];
    ApplyWell(damaged, std::vector<WellChange>{{c.element, static_cast<std::uint8_t>(Channel(*cover, c.element))}});
    EXPECT_EQ(ReadWell(View(damaged), "right", fakes::CheapWell()).error, WellError::NotFound) << i;
  }
}

TEST(HiddenWell, CapacityAndTooSmallPictures) {
  // 3WH - 5120 elements at a tenth of a bit each, less the tag.
  EXPECT_EQ(WellRecordCapacity(std::int64_t{120} * 100), (36000 - 5120) / 80 - 16);
  EXPECT_EQ(WellTextCapacity(std::int64_t{120} * 100), (36000 - 5120) / 80 - 17);
  EXPECT_EQ(WellTextCapacity(std::int64_t{4000} * 3000), (36000000 - 5120) / 80 - 17);
  EXPECT_EQ(WellRecordCapacity(std::int64_t{10} * 10), 0);
  EXPECT_EQ(WellTextCapacity(std::int64_t{0} * 0), 0);
  EXPECT_EQ(WellTextCapacity(std::int64_t{41} * 42), 0);  // 5166 elements
  const auto small = fakes::PatternSurface(40, 40);
  EXPECT_EQ(PlanWell(View(*small), TextRecord("x"), "pw", fakes::CheapWell()).error, WellError::TooLong);
  EXPECT_EQ(ReadWell(View(*small), "pw", fakes::CheapWell()).error, WellError::NotFound);
  const auto edge = fakes::PatternSurface(120, 100);
  const std::string full = TextRecord(std::string(static_cast<std::size_t>(WellTextCapacity(std::int64_t{120} * 100)), 'f'));
  EXPECT_TRUE(PlanWell(View(*edge), full, "pw", fakes::CheapWell()).ok());
  EXPECT_EQ(PlanWell(View(*edge), full + "f", "pw", fakes::CheapWell()).error, WellError::TooLong);
}

TEST(HiddenWell, NoChannelOrPixelPhaseIsSpecial) {
  const auto cover = fakes::PatternSurface(300, 300);
  const std::string record = TextRecord(std::string(static_cast<std::size_t>(WellTextCapacity(std::int64_t{300} * 300)), 'b'));
  const Hidden h = HideIn(*cover, record, "pw");
  // Changes per channel, and per pixel index mod 3 for blue: each share
  // within a few standard deviations of even.
  std::map<int, std::int64_t> by_channel;
  std::map<int, std::int64_t> blue_by_phase;
  for (const WellChange& c : h.changes) {
    ++by_channel[static_cast<int>(c.element % 3)];
    if (c.element % 3 == 2) ++blue_by_phase[static_cast<int>((c.element / 3) % 3)];
  }
  const double total = static_cast<double>(h.changes.size());
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(by_channel[c] / total, 1.0 / 3, 0.05);
  const double blue = static_cast<double>(by_channel[2]);
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(blue_by_phase[p] / blue, 1.0 / 3, 0.08);
}

TEST(HiddenWell, SameWorkWithOrWithoutThreads) {
  const auto cover = fakes::PatternSurface(800, 500);  // two blocks in segment B
  const std::string record = TextRecord(std::string(static_cast<std::size_t>(WellTextCapacity(std::int64_t{800} * 500)), 'm'));
  WellSettings threads = fakes::CheapWell();
  threads.random = Counter(7);
  WellSettings none = threads;
  none.random = Counter(7);
  none.start_thread = [](std::function<void()>) -> std::thread { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); };
  const WellPlan a = PlanWell(View(*cover), record, "pw", threads);
  const WellPlan b = PlanWell(View(*cover), record, "pw", none);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.changes, b.changes);
  MemorySurface stego = *cover;
  ApplyWell(stego, a.changes);
  EXPECT_EQ(ReadWell(View(stego), "pw", none).record, record);
}

TEST(HiddenWell, StopEndsTheWork) {
  const auto cover = fakes::PatternSurface(120, 100);
  WellProgress progress;
  progress.stop = true;
  WellSettings settings = fakes::CheapWell();
  settings.progress = &progress;
  EXPECT_EQ(PlanWell(View(*cover), TextRecord("x"), "pw", settings).error, WellError::Stopped);
  EXPECT_EQ(ReadWell(View(*cover), "pw", settings).error, WellError::Stopped);
}

}  // namespace
}  // namespace quarrow::seal
