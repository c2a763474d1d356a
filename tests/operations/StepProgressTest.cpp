#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace quarrow::fakes {
namespace {

TEST(StepProgressTest, AdvancesBelowMaxAndPumpsAtWholeHundreds) {
  struct Case {
    double max, value;
    double after;
    bool pumps;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {100, 99, 100, true},        // reaches 100
      {100, 100, 100, true},       // full: no advance, the test still runs
      {0, 0, 0, true},             // 0 is a multiple of 100
      {10, 5, 6, false},
      {0, 99.5, 99.5, true},       // rounds to 100
      {0, 100.5, 100.5, true},     // half to even: 100
      {0, 150.5, 150.5, false},    // half to even: 150
      {0, 199.4, 199.4, false},
      {-200, -100, -100, true},
      {0, nan, nan, false},
      // Past 2^24, where single precision would stop counting.
      {3e8, 16777216, 16777217, false},
      {3e8, 16777299, 16777300, true},
      // Either side of 2^51 = 2,251,799,813,685,248.
      {0, 2251799813685200.0, 2251799813685200.0, true},
      {0, 2251799813685247.5, 2251799813685247.5, false},
      {0, 2251799813685300.0, 2251799813685300.0, true},
      {0, 2251799813685301.0, 2251799813685301.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.max) + " " + std::to_string(c.value));
    FakeServices s;
    s.progress = {c.max, c.value};
    operations::StepProgress(s.progress, s);
    if (std::isnan(c.after)) {
      EXPECT_TRUE(std::isnan(s.progress.value));
    } else {
      EXPECT_EQ(s.progress.value, c.after);
    }
    EXPECT_EQ(s.progress.max, c.max);
    EXPECT_EQ(s.pumps, c.pumps ? 1 : 0);
  }
}

// The quiet steps are exactly those that one step at a time would take
// without a pump and with an advance each: the step after them pumps,
// stops advancing or reaches max.
TEST(StepProgressTest, QuietStepsEndAtTheNextPumpOrTheBarsEnd) {
  struct Case {
    double max, value;
    std::int64_t quiet;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {1000, 0, 99},     {1000, 99, 0},    {1000, 100, 99},  {1000, 150, 49}, {50, 0, 49},
      {50, 49, 0},       {50, 50, 0},      {0, 0, 0},        {1000, 10.5, 0}, {1000, -1, 0},
      {1000, nan, 0},    {150.5, 120, 30}, {3e8, 16777216, 83},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.max) + " " + std::to_string(c.value));
    EXPECT_EQ(operations::QuietSteps({c.max, c.value}), c.quiet);
    FakeServices s;
    s.progress = {c.max, c.value};
    for (std::int64_t i = 0; i < c.quiet; ++i) {
      const double before = s.progress.value;
      operations::StepProgress(s.progress, s);
      EXPECT_EQ(s.progress.value, before + 1);
    }
    EXPECT_EQ(s.pumps, 0);
    if (c.max == std::floor(c.max) && c.value >= 0 && c.value == std::floor(c.value)) {
      const double before = s.progress.value;
      operations::StepProgress(s.progress, s);
      EXPECT_TRUE(s.pumps == 1 || s.progress.value == before || s.progress.value >= c.max);
    }
  }
}

TEST(StepProgressTest, PercentIsWholeAndBoundedForEveryBar) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double max;
    double value;
    int percent;
  };
  const std::vector<Case> cases = {
      {100, 0, 0},     {100, 1, 1},       {100, 99.9, 99}, {100, 100, 100}, {100, 250, 100},
      {3, 1, 33},      {3, 2, 66},        {4'000'000, 39'999, 0},            {4'000'000, 40'000, 1},
      {0, 5, 0},       {-10, 5, 0},       {100, -3, 0},    {kInf, 5, 0},     {kNan, 5, 0},
      {100, kNan, 0},  {100, kInf, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(operations::ProgressPercent({c.max, c.value}), c.percent) << c.max << " " << c.value;
  }
}

TEST(StepProgressTest, MessageCapacityChoosesBetweenPlainAndSealed) {
  for (const std::int64_t pixels : {std::int64_t{0}, std::int64_t{68}, std::int64_t{69}, std::int64_t{2347},
                                    std::int64_t{12'000'000}}) {
    EXPECT_EQ(operations::MessageCapacity(pixels, false), operations::PlainCapacity(pixels)) << pixels;
    EXPECT_EQ(operations::MessageCapacity(pixels, true), operations::SealedCapacity(pixels)) << pixels;
  }
  EXPECT_EQ(operations::PlainCapacity(69), 1);
  EXPECT_EQ(operations::PlainCapacity(68), 0);
  EXPECT_EQ(operations::PlainCapacity(12'000'000), 3'999'978);
}

}  // namespace
}  // namespace quarrow::fakes
