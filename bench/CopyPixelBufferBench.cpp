// One copy of a 4000 x 3000 surface's pixel buffer: the yardstick the codec
// and operations benchmarks are read against.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "codec/Carrier.h"

namespace {

void BM_CopyPixelBuffer(benchmark::State& state) {
  quarrow::codec::MemorySurface source(4000, 3000, 0x123456);
  std::vector<quarrow::codec::PixelWord> copy(source.Words().size());
  for (auto _ : state) {
    std::memcpy(copy.data(), source.Words().data(), copy.size() * sizeof(copy[0]));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyPixelBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
