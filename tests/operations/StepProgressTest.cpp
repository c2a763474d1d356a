#include <cmath>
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

}  // namespace
}  // namespace quarrow::fakes
