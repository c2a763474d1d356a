#include "codec/CostMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using quarrow::codec::ChannelCosts;
using quarrow::codec::ParallelOptions;
using quarrow::codec::PictureCosts;
using quarrow::codec::PixelWord;

struct Picture {
  std::int64_t width;
  std::int64_t height;
  std::vector<PixelWord> words;
  PixelWord& At(std::int64_t x, std::int64_t y) { return words[static_cast<std::size_t>(y * width + x)]; }
};

Picture Flat(std::int64_t width, std::int64_t height, PixelWord word) {
  return {width, height, std::vector<PixelWord>(static_cast<std::size_t>(width * height), word)};
}

Picture Noise(std::int64_t width, std::int64_t height, unsigned seed) {
  Picture p = Flat(width, height, 0);
  std::mt19937 random(seed);
  for (auto& w : p.words) w = static_cast<PixelWord>(random());
  return p;
}

std::vector<float> Costs(const Picture& p, int channel) {
  std::vector<float> costs(p.words.size(), -1.0f);
  ChannelCosts(p.words.data(), p.width, p.width, p.height, channel, costs.data());
  return costs;
}

TEST(CostMap, FlatRegionCostsMoreThanNoisyRegion) {
  // Left half flat grey, right half noise.
  Picture p = Flat(64, 48, 0xFF808080u);
  std::mt19937 random(3);
  for (std::int64_t y = 0; y < p.height; ++y)
    for (std::int64_t x = 32; x < p.width; ++x) p.At(x, y) = static_cast<PixelWord>(random());
  for (int channel = 0; channel < 3; ++channel) {
    const auto costs = Costs(p, channel);
    const float flat = costs[static_cast<std::size_t>(24 * p.width + 4)];
    const float noisy = costs[static_cast<std::size_t>(24 * p.width + 56)];
    EXPECT_GT(flat, 100 * noisy) << "channel " << channel;
    // Far from any change a flat region costs exactly 1 / eps.
    EXPECT_FLOAT_EQ(flat, 1.0f / quarrow::codec::kCostEpsilon);
  }
}

TEST(CostMap, CostsAreFiniteAndPositiveOnEverySize) {
  struct Case {
    const char* what;
    Picture picture;
  };
  const Case cases[] = {
      {"1x1", Noise(1, 1, 1)},          {"1x17", Noise(1, 17, 2)},         {"23x1", Noise(23, 1, 3)},
      {"2x2", Noise(2, 2, 4)},          {"16x16", Noise(16, 16, 5)},       {"3x40", Noise(3, 40, 6)},
      {"flat 0", Flat(20, 20, 0xFF000000u)}, {"flat 255", Flat(20, 20, 0xFFFFFFFFu)},
      {"single white dot", [] {
         Picture p = Flat(9, 9, 0);
         p.At(4, 4) = 0x00FFFFFFu;
         return p;
       }()},
      {"extremes", [] {
         Picture p = Flat(31, 29, 0);
         for (std::int64_t y = 0; y < p.height; ++y)
           for (std::int64_t x = 0; x < p.width; ++x) p.At(x, y) = (x + y) % 2 == 0 ? 0xFFFFFFFFu : 0u;
         return p;
       }()},
  };
  for (const auto& c : cases) {
    for (int channel = 0; channel < 3; ++channel) {
      for (const float cost : Costs(c.picture, channel)) {
        ASSERT_TRUE(std::isfinite(cost)) << c.what;
        ASSERT_GT(cost, 0.0f) << c.what;
        ASSERT_LE(cost, 1.0f / quarrow::codec::kCostEpsilon * 1.0001f) << c.what;
      }
    }
  }
}

TEST(CostMap, MirroredPictureHasMirroredCosts) {
  for (const auto& [width, height] : {std::pair<std::int64_t, std::int64_t>{37, 29}, {5, 3}, {1, 20}, {100, 2}}) {
    const Picture p = Noise(width, height, 9);
    Picture across = p;
    Picture upside = p;
    for (std::int64_t y = 0; y < height; ++y)
      for (std::int64_t x = 0; x < width; ++x) {
        across.At(width - 1 - x, y) = p.words[static_cast<std::size_t>(y * width + x)];
        upside.At(x, height - 1 - y) = p.words[static_cast<std::size_t>(y * width + x)];
      }
    const auto costs = Costs(p, 1);
    const auto across_costs = Costs(across, 1);
    const auto upside_costs = Costs(upside, 1);
    for (std::int64_t y = 0; y < height; ++y)
      for (std::int64_t x = 0; x < width; ++x) {
        const float c = costs[static_cast<std::size_t>(y * width + x)];
        ASSERT_EQ(across_costs[static_cast<std::size_t>(y * width + (width - 1 - x))], c) << x << "," << y;
        ASSERT_EQ(upside_costs[static_cast<std::size_t>((height - 1 - y) * width + x)], c) << x << "," << y;
      }
  }
}

TEST(CostMap, ChannelsAreIndependentAndAlphaIsNotRead) {
  Picture p = Noise(30, 20, 10);
  const auto red = Costs(p, 0);
  const auto green = Costs(p, 1);
  const auto blue = Costs(p, 2);
  // Another alpha and a flat green leave the red and blue costs alone.
  for (auto& w : p.words) w = (w & 0x00FF00FFu) ^ 0x7F000000u;
  EXPECT_EQ(Costs(p, 0), red);
  EXPECT_EQ(Costs(p, 2), blue);
  EXPECT_NE(Costs(p, 1), green);
  // The residual filter is linear: the negative of a channel costs the same.
  for (auto& w : p.words) w ^= 0x00FF0000u;
  EXPECT_EQ(Costs(p, 0), red);
}

TEST(CostMap, StrideSkipsPaddingWords) {
  const Picture p = Noise(13, 11, 12);
  const std::int64_t stride = 17;
  std::vector<PixelWord> padded(static_cast<std::size_t>(stride * p.height), 0x12345678u);
  for (std::int64_t y = 0; y < p.height; ++y)
    for (std::int64_t x = 0; x < p.width; ++x)
      padded[static_cast<std::size_t>(y * stride + x)] = p.words[static_cast<std::size_t>(y * p.width + x)];
  std::vector<float> costs(p.words.size());
  ChannelCosts(padded.data(), stride, p.width, p.height, 2, costs.data());
  EXPECT_EQ(costs, Costs(p, 2));
}

TEST(CostMap, PictureCostsEqualsThreeChannelCostsForAnyThreadCount) {
  // Tall enough for several bands of rows.
  for (const auto& [width, height] : {std::pair<std::int64_t, std::int64_t>{40, 700}, {3, 5}, {1, 1}}) {
    const Picture p = Noise(width, height, 13);
    const std::size_t pixels = p.words.size();
    std::vector<std::vector<float>> channels;
    for (int channel = 0; channel < 3; ++channel) channels.push_back(Costs(p, channel));
    for (const std::size_t threads : {1u, 3u, 16u}) {
      ParallelOptions options;
      options.max_threads = threads;
      std::vector<float> all(3 * pixels, -1.0f);
      ASSERT_TRUE(PictureCosts(p.words.data(), width, width, height, all.data(), options));
      for (std::size_t i = 0; i < pixels; ++i)
        for (int channel = 0; channel < 3; ++channel)
          ASSERT_EQ(all[3 * i + static_cast<std::size_t>(channel)], channels[static_cast<std::size_t>(channel)][i])
              << "threads " << threads << " pixel " << i;
    }
  }
}

TEST(CostMap, PictureCostsStopsWhenAsked) {
  const Picture p = Noise(8, 1000, 14);
  std::atomic<bool> stop{true};
  ParallelOptions options;
  options.stop = &stop;
  std::vector<float> all(3 * p.words.size(), -1.0f);
  EXPECT_FALSE(PictureCosts(p.words.data(), p.width, p.width, p.height, all.data(), options));
}

TEST(CostMap, BadArgumentsAreRefused) {
  const Picture p = Noise(4, 4, 15);
  std::vector<float> costs(48, -1.0f);
  EXPECT_THROW(ChannelCosts(p.words.data(), 4, 0, 4, 0, costs.data()), std::invalid_argument);
  EXPECT_THROW(ChannelCosts(p.words.data(), 4, 4, 0, 0, costs.data()), std::invalid_argument);
  EXPECT_THROW(ChannelCosts(p.words.data(), 4, 4, 4, 3, costs.data()), std::invalid_argument);
  EXPECT_THROW(ChannelCosts(p.words.data(), 4, 4, 4, -1, costs.data()), std::invalid_argument);
  EXPECT_THROW(ChannelCosts(nullptr, 4, 4, 4, 0, costs.data()), std::invalid_argument);
  EXPECT_THROW(PictureCosts(p.words.data(), 4, -1, 4, costs.data()), std::invalid_argument);
  for (const float c : costs) EXPECT_EQ(c, -1.0f);
}

}  // namespace
