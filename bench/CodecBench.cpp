// The sequential carrier walk on a 4000 x 3000 surface beside one copy of its
// pixel buffer (CopyPixelBufferBench.cpp): the ratio of the two is what
// counts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "codec/PasswordShift.h"

namespace {

using quarrow::codec::MemorySurface;

constexpr std::int64_t kWidth = 4000;
constexpr std::int64_t kHeight = 3000;

const std::string& LargestFramedText() {
  // Built on the first call, which both benchmarks make before their timed loops, so framing the
  // text is never counted; later calls return the same string.
  static const std::string framed =
      quarrow::codec::FrameMessage(std::string(static_cast<std::size_t>(quarrow::codec::Capacity(kWidth * kHeight)), 'q'));
  return framed;
}

void BM_WriteLargestMessage(benchmark::State& state) {
  MemorySurface surface(kWidth, kHeight, 0x123456);
  const std::string& framed = LargestFramedText();
  const int key = quarrow::codec::PasswordKey("bench");
  for (auto _ : state) {
    quarrow::codec::CarrierWriter writer(surface);
    // The key shift runs inside the timed loop, so this figure covers encoding as well as the
    // carrier walk.
    for (const char ch : framed)
      writer.Put(static_cast<std::uint8_t>(quarrow::codec::EncodeByteWithKey(static_cast<unsigned char>(ch), key)));
    benchmark::ClobberMemory();
  }
  state.counters["chars"] = static_cast<double>(framed.size());
}
BENCHMARK(BM_WriteLargestMessage)->Unit(benchmark::kMillisecond);

void BM_ReadLargestMessage(benchmark::State& state) {
  MemorySurface surface(kWidth, kHeight, 0x123456);
  const std::string& framed = LargestFramedText();
  {
    // Filled once, outside the timing, and without the key shift: the loop below reads the stored
    // codes back as they are and needs no key.
    quarrow::codec::CarrierWriter writer(surface);
    for (const char ch : framed) writer.Put(static_cast<std::uint8_t>(ch));
  }
  std::string decoded;
  for (auto _ : state) {
    // Without this, each pass would append to the previous pass's text; clearing in practice keeps
    // the buffer, so later passes seldom pay for its growth.
    decoded.clear();
    quarrow::codec::CarrierReader reader(surface);
    std::uint8_t code = 0;
    while (reader.Next(code)) decoded += static_cast<char>(code);
    benchmark::DoNotOptimize(decoded.data());
  }
}
BENCHMARK(BM_ReadLargestMessage)->Unit(benchmark::kMillisecond);

}  // namespace
