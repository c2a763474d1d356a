#include "codec/Trellis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace trellis = quarrow::codec::trellis;
using Bits = std::vector<std::uint8_t>;

Bits RandomBits(std::size_t count, std::mt19937& random) {
  Bits bits(count);
  for (auto& b : bits) b = static_cast<std::uint8_t>(random() & 1u);
  return bits;
}

// Submatrix columns with the top and bottom rows set, as callers use them.
Bits RandomColumns(std::size_t count, std::mt19937& random) {
  Bits columns(count);
  for (auto& c : columns) c = static_cast<std::uint8_t>((random() & 0x7Fu) | 0x41u);
  return columns;
}

std::vector<float> RandomCosts(std::size_t count, std::mt19937& random) {
  std::uniform_real_distribution<float> cost(0.0f, 10.0f);
  std::vector<float> costs(count);
  for (auto& c : costs) c = cost(random);
  return costs;
}

Bits Syndrome(const Bits& y, std::size_t m, const Bits& columns) {
  Bits message(m);
  trellis::Extract(y, m, columns, message);
  return message;
}

double ChangedCost(const Bits& cover, const Bits& stego, const std::vector<float>& costs) {
  double total = 0;
  for (std::size_t j = 0; j < cover.size(); ++j)
    if (cover[j] != stego[j]) total += costs[j];
  return total;
}

// H as the header defines it, entry by entry, with the block starts from the
// products i*n / m formed directly (no overflow at these sizes).
Bits DefinitionSyndrome(const Bits& y, std::size_t m, const Bits& columns) {
  const std::size_t n = y.size();
  Bits message(m, 0);
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t start = i * n / m;
    const std::size_t width = (i + 1) * n / m - start;
    for (std::size_t k = 0; k < width; ++k)
      for (std::size_t b = 0; b < static_cast<std::size_t>(trellis::kHeight); ++b) {
        const auto entry = static_cast<std::uint8_t>((columns[k] >> b) & 1u);  // H[i + b][start + k]
        if (i + b < m) message[i + b] ^= static_cast<std::uint8_t>(entry & y[start + k]);
      }
  }
  return message;
}

struct Shape {
  std::size_t n;
  std::size_t m;
};

class TrellisShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(TrellisShapes, ExtractGivesBackTheMessageAtTheReportedCost) {
  const auto [n, m] = GetParam();
  std::mt19937 random(static_cast<unsigned>(n * 7919 + m));
  const Bits cover = RandomBits(n, random);
  const Bits message = RandomBits(m, random);
  const auto costs = RandomCosts(n, random);
  const Bits columns = RandomColumns(trellis::SubmatrixWidth(n, m), random);
  Bits stego(n, 7);
  const double total = trellis::Embed(cover, costs, message, columns, stego);
  for (const auto b : stego) ASSERT_LE(b, 1);
  EXPECT_EQ(Syndrome(stego, m, columns), message);
  EXPECT_NEAR(total, ChangedCost(cover, stego, costs), 1e-6 * (1 + total));
}

TEST_P(TrellisShapes, ExtractFollowsTheDefinitionOfH) {
  const auto [n, m] = GetParam();
  std::mt19937 random(static_cast<unsigned>(n * 31 + m));
  const Bits columns = RandomColumns(trellis::SubmatrixWidth(n, m), random);
  for (int trial = 0; trial < 3; ++trial) {
    const Bits y = RandomBits(n, random);
    EXPECT_EQ(Syndrome(y, m, columns), DefinitionSyndrome(y, m, columns));
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TrellisShapes,
                         ::testing::Values(Shape{1, 1}, Shape{2, 1}, Shape{7, 7}, Shape{100, 100}, Shape{100, 1},
                                           Shape{100, 37}, Shape{101, 50}, Shape{1000, 999}, Shape{1024, 128},
                                           Shape{1000, 8}, Shape{999, 8}, Shape{5000, 77}, Shape{64, 63},
                                           Shape{300, 6}, Shape{65536, 32768}, Shape{65536, 1024}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return "n" + std::to_string(info.param.n) + "_m" + std::to_string(info.param.m);
                         });

TEST(Trellis, CostIsTheLeastOverAllStegoSequences) {
  const Shape shapes[] = {{12, 3}, {12, 4}, {10, 7}, {11, 11}, {13, 5}, {9, 1}};
  std::mt19937 random(5);
  for (const auto [n, m] : shapes) {
    for (int trial = 0; trial < 10; ++trial) {
      const Bits cover = RandomBits(n, random);
      const Bits message = RandomBits(m, random);
      const auto costs = RandomCosts(n, random);
      const Bits columns = RandomColumns(trellis::SubmatrixWidth(n, m), random);
      double best = std::numeric_limits<double>::infinity();
      Bits y(n);
      for (std::uint32_t pattern = 0; pattern < (1u << n); ++pattern) {
        for (std::size_t j = 0; j < n; ++j) y[j] = static_cast<std::uint8_t>((pattern >> j) & 1u);
        if (Syndrome(y, m, columns) == message) best = std::min(best, ChangedCost(cover, y, costs));
      }
      Bits stego(n);
      const double total = trellis::Embed(cover, costs, message, columns, stego);
      EXPECT_NEAR(total, best, 1e-4) << "n " << n << " m " << m;
      EXPECT_EQ(Syndrome(stego, m, columns), message);
    }
  }
}

TEST(Trellis, ChangesOnlyFreeElementsWhenThatIsEnough) {
  // Every other element is free: at a rate of 1/16 the code always finds a
  // path that touches no element of cost 1.
  std::mt19937 random(11);
  const std::size_t n = 16384;
  const std::size_t m = n / 16;
  const Bits cover = RandomBits(n, random);
  std::vector<float> costs(n);
  for (std::size_t j = 0; j < n; ++j) costs[j] = j % 2 == 0 ? 0.0f : 1.0f;
  const Bits columns = RandomColumns(16, random);
  for (int trial = 0; trial < 4; ++trial) {
    const Bits message = RandomBits(m, random);
    Bits stego(n);
    EXPECT_EQ(trellis::Embed(cover, costs, message, columns, stego), 0.0);
    for (std::size_t j = 1; j < n; j += 2) ASSERT_EQ(stego[j], cover[j]) << j;
    EXPECT_EQ(Syndrome(stego, m, columns), message);
  }
}

TEST(Trellis, WetElementsStayUnlessNothingElseWorks) {
  std::mt19937 random(12);
  const std::size_t n = 4096;
  const std::size_t m = n / 8;
  const Bits cover = RandomBits(n, random);
  auto costs = RandomCosts(n, random);
  for (std::size_t j = 0; j < n; j += 3) costs[j] = std::numeric_limits<float>::infinity();
  for (std::size_t j = 1; j < n; j += 3) costs[j] = 2 * trellis::kWetCost;
  const Bits columns = RandomColumns(8, random);
  const Bits message = RandomBits(m, random);
  Bits stego(n);
  const double total = trellis::Embed(cover, costs, message, columns, stego);
  EXPECT_LT(total, trellis::kWetCost);
  for (std::size_t j = 0; j < n; ++j) {
    if (j % 3 != 2) {
      ASSERT_EQ(stego[j], cover[j]) << j;
    }
  }
  EXPECT_EQ(Syndrome(stego, m, columns), message);

  // All wet: the message still goes in, and the result says what it cost.
  std::vector<float> all_wet(n, std::numeric_limits<float>::infinity());
  const double forced = trellis::Embed(cover, all_wet, message, columns, stego);
  EXPECT_TRUE(std::isinf(forced));
  EXPECT_EQ(Syndrome(stego, m, columns), message);
}

TEST(Trellis, StegoBitsMayOverwriteTheCoverBits) {
  std::mt19937 random(16);
  const std::size_t n = 3000;
  const std::size_t m = 700;
  const Bits cover = RandomBits(n, random);
  const auto costs = RandomCosts(n, random);
  const Bits message = RandomBits(m, random);
  const Bits columns = RandomColumns(trellis::SubmatrixWidth(n, m), random);
  Bits apart(n);
  const double total = trellis::Embed(cover, costs, message, columns, apart);
  Bits in_place = cover;
  EXPECT_EQ(trellis::Embed(in_place, costs, message, columns, in_place), total);
  EXPECT_EQ(in_place, apart);
}

TEST(Trellis, SameInputsGiveTheSameStegoBits) {
  std::mt19937 random(13);
  const std::size_t n = 5000;
  const Bits cover = RandomBits(n, random);
  // Equal costs make many ties.
  const std::vector<float> costs(n, 1.0f);
  const Bits message = RandomBits(n / 4, random);
  const Bits columns = RandomColumns(4, random);
  Bits first(n);
  Bits second(n);
  trellis::Embed(cover, costs, message, columns, first);
  trellis::Embed(cover, costs, message, columns, second);
  EXPECT_EQ(first, second);
}

// Embedding efficiency (message bits per change) on random cover bits with
// equal costs, averaged over four random submatrices (one bad draw, such as
// two equal columns at rate 1/2, falls to plain replacement's 2). The bound
// alpha / H^-1(alpha) is 4.54 at rate 1/2 and 7.27 at rate 1/8; random
// submatrices at h = 7 reach about 3.9 and 5.7, and the figures asserted keep
// a margin below those.
TEST(Trellis, EmbeddingEfficiencyIsNearTheBound) {
  struct Case {
    std::size_t inverse_rate;
    double least_efficiency;
  };
  const Case cases[] = {{2, 3.6}, {8, 5.2}};
  std::mt19937 random(14);
  const std::size_t n = 1 << 16;
  const std::vector<float> costs(n, 1.0f);
  for (const auto [inverse_rate, least_efficiency] : cases) {
    const std::size_t m = n / inverse_rate;
    double sum = 0;
    const int trials = 4;
    for (int trial = 0; trial < trials; ++trial) {
      const Bits cover = RandomBits(n, random);
      const Bits message = RandomBits(m, random);
      const Bits columns = RandomColumns(inverse_rate, random);
      Bits stego(n);
      const double changes = trellis::Embed(cover, costs, message, columns, stego);
      sum += static_cast<double>(m) / changes;
      EXPECT_EQ(Syndrome(stego, m, columns), message);
    }
    EXPECT_GE(sum / trials, least_efficiency) << "rate 1/" << inverse_rate;
  }
}

TEST(Trellis, EveryInnerLoopGivesTheSameStegoBits) {
  using trellis::detail::Kernel;
  std::mt19937 random(15);
  const Shape shapes[] = {{4096, 4096}, {4096, 2048}, {5000, 613}, {8192, 128}, {777, 1}};
  for (const auto [n, m] : shapes) {
    const Bits cover = RandomBits(n, random);
    auto costs = RandomCosts(n, random);
    // Ties, wet elements and zero costs go through every loop too.
    for (std::size_t j = 0; j < n; j += 5) costs[j] = 1.0f;
    for (std::size_t j = 0; j < n; j += 11) costs[j] = std::numeric_limits<float>::infinity();
    for (std::size_t j = 0; j < n; j += 13) costs[j] = 0.0f;
    const Bits message = RandomBits(m, random);
    const Bits columns = RandomColumns(trellis::SubmatrixWidth(n, m), random);
    Bits expected(n);
    const double expected_total = trellis::detail::EmbedWith(Kernel::kPortable, cover, costs, message, columns, expected);
    for (const Kernel kernel : {Kernel::kAuto, Kernel::kSse2, Kernel::kAvx2}) {
      if (!trellis::detail::KernelAvailable(kernel)) continue;
      Bits stego(n);
      const double total = trellis::detail::EmbedWith(kernel, cover, costs, message, columns, stego);
      EXPECT_EQ(stego, expected) << "kernel " << static_cast<int>(kernel) << " n " << n << " m " << m;
      EXPECT_EQ(total, expected_total);
    }
  }
}

TEST(Trellis, BadShapesAndCostsAreRefusedAndNothingWritten) {
  const Bits cover(10, 0);
  const std::vector<float> costs(10, 1.0f);
  const Bits columns(10, 0x41);
  const Bits message(5, 1);
  struct Case {
    const char* what;
    Bits cover;
    std::vector<float> costs;
    Bits message;
    Bits columns;
    std::size_t stego_size;
  };
  std::vector<float> nan_costs = costs;
  nan_costs[3] = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> negative_costs = costs;
  negative_costs[9] = -0.5f;
  Bits zero_column = columns;
  zero_column[1] = 0;
  Bits wide_column = columns;
  wide_column[0] = 128;
  const Case cases[] = {
      {"no message", cover, costs, Bits{}, columns, 10},
      {"message longer than cover", cover, costs, Bits(11, 0), columns, 10},
      {"too few columns", cover, costs, message, Bits(1, 0x41), 10},
      {"column 0", cover, costs, message, zero_column, 10},
      {"column 128", cover, costs, message, wide_column, 10},
      {"NaN cost", cover, nan_costs, message, columns, 10},
      {"negative cost", cover, negative_costs, message, columns, 10},
      {"short costs", cover, std::vector<float>(9, 1.0f), message, columns, 10},
      {"short stego", cover, costs, message, columns, 9},
  };
  for (const auto& c : cases) {
    Bits stego(c.stego_size, 9);
    EXPECT_THROW(trellis::Embed(c.cover, c.costs, c.message, c.columns, stego), std::invalid_argument) << c.what;
    for (const auto b : stego) EXPECT_EQ(b, 9) << c.what;
  }
  Bits out(5, 9);
  EXPECT_THROW(trellis::Extract(cover, 6, columns, out), std::invalid_argument);
  EXPECT_THROW(trellis::Extract(cover, 0, columns, std::span<std::uint8_t>{}), std::invalid_argument);
  EXPECT_THROW(trellis::Extract(cover, 5, zero_column, out), std::invalid_argument);
  EXPECT_THROW(trellis::Extract(Bits(4, 0), 5, columns, out), std::invalid_argument);
  for (const auto b : out) EXPECT_EQ(b, 9);
}

}  // namespace
