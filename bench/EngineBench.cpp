// The hidden-well engine: syndrome-trellis embedding and extraction at h = 7
// over one block of 2^20 elements, and the HILL cost map of a 4000 x 3000
// picture on every core and on one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/CostMap.h"
#include "codec/Parallel.h"
#include "codec/Trellis.h"

namespace {

namespace trellis = quarrow::codec::trellis;

constexpr std::size_t kElements = std::size_t{1} << 20;

struct TrellisInput {
  std::vector<std::uint8_t> cover;
  std::vector<float> costs;
  std::vector<std::uint8_t> message;
  std::vector<std::uint8_t> columns;
};

TrellisInput MakeInput(std::size_t inverse_rate) {
  std::mt19937 random(42);
  TrellisInput input;
  input.cover.resize(kElements);
  input.costs.resize(kElements);
  input.message.resize(kElements / inverse_rate);
  input.columns.resize(inverse_rate);
  std::uniform_real_distribution<float> cost(0.01f, 100.0f);
  for (auto& b : input.cover) b = static_cast<std::uint8_t>(random() & 1u);
  for (auto& c : input.costs) c = cost(random);
  for (auto& b : input.message) b = static_cast<std::uint8_t>(random() & 1u);
  for (auto& c : input.columns) c = static_cast<std::uint8_t>((random() & 0x7Fu) | 0x41u);
  return input;
}

void BM_TrellisEmbed(benchmark::State& state) {
  const TrellisInput input = MakeInput(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> stego(kElements);
  for (auto _ : state) {
    benchmark::DoNotOptimize(trellis::Embed(input.cover, input.costs, input.message, input.columns, stego));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kElements));
  state.counters["path_MiB"] = static_cast<double>(trellis::EmbedMemoryBytes(kElements)) / (1 << 20);
}
BENCHMARK(BM_TrellisEmbed)->Arg(2)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// Each inner loop at rate 1/4 (1 portable, 2 SSE2, 3 AVX2): what a processor
// without AVX2, or another architecture, gets.
void BM_TrellisEmbedKernel(benchmark::State& state) {
  const auto kernel = static_cast<trellis::detail::Kernel>(state.range(0));
  if (!trellis::detail::KernelAvailable(kernel)) {
    state.SkipWithError("this inner loop is not available here");
    return;
  }
  const TrellisInput input = MakeInput(4);
  std::vector<std::uint8_t> stego(kElements);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        trellis::detail::EmbedWith(kernel, input.cover, input.costs, input.message, input.columns, stego));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kElements));
}
BENCHMARK(BM_TrellisEmbedKernel)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_TrellisExtract(benchmark::State& state) {
  const TrellisInput input = MakeInput(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> message(input.message.size());
  for (auto _ : state) {
    trellis::Extract(input.cover, message.size(), input.columns, message);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kElements));
}
BENCHMARK(BM_TrellisExtract)->Arg(2)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// Picture scale: the 36 million channel values of 4000 x 3000 pixels as 36
// independent blocks of 2^20, at rate 1/4, on every core (each busy thread
// holds one block's 16 MiB of path bits).
void BM_TrellisEmbedPictureScale(benchmark::State& state) {
  constexpr std::size_t kBlocks = 36;
  const TrellisInput input = MakeInput(4);
  std::vector<std::vector<std::uint8_t>> stego(kBlocks, std::vector<std::uint8_t>(kElements));
  for (auto _ : state) {
    quarrow::codec::ParallelFor(kBlocks, [&](std::size_t block) {
      // One block's input serves every block: the work does not depend on it.
      trellis::Embed(input.cover, input.costs, input.message, input.columns, stego[block]);
    });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlocks * kElements));
  state.counters["threads"] = static_cast<double>(quarrow::codec::DefaultParallelThreads());
}
BENCHMARK(BM_TrellisEmbedPictureScale)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::int64_t kWidth = 4000;
constexpr std::int64_t kHeight = 3000;

const std::vector<quarrow::codec::PixelWord>& Photo() {
  // Smooth gradients with noise of varying strength, so costs span the range
  // a photograph gives.
  static const std::vector<quarrow::codec::PixelWord> words = [] {
    std::vector<quarrow::codec::PixelWord> w(static_cast<std::size_t>(kWidth * kHeight));
    std::mt19937 random(7);
    for (std::int64_t y = 0; y < kHeight; ++y)
      for (std::int64_t x = 0; x < kWidth; ++x) {
        const int noise = x < kWidth / 2 ? static_cast<int>(random() % 16) : 0;
        const auto r = static_cast<std::uint32_t>((x / 16 + noise) & 0xFF);
        const auto g = static_cast<std::uint32_t>((y / 12 + noise) & 0xFF);
        const auto b = static_cast<std::uint32_t>(((x + y) / 28 + noise) & 0xFF);
        w[static_cast<std::size_t>(y * kWidth + x)] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    return w;
  }();
  return words;
}

void BM_PictureCosts(benchmark::State& state) {
  const auto& words = Photo();
  std::vector<float> costs(static_cast<std::size_t>(3 * kWidth * kHeight));
  quarrow::codec::ParallelOptions options;
  options.max_threads = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    quarrow::codec::PictureCosts(words.data(), kWidth, kWidth, kHeight, costs.data(), options);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 3 * kWidth * kHeight));
}
BENCHMARK(BM_PictureCosts)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
