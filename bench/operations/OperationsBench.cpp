// Hide and UnHide of the largest message a 4000 x 3000 picture holds, through
// the operations layer with window services that cost nothing, beside one
// copy of the picture's pixel buffer (CopyPixelBufferBench.cpp): the ratios
// are what count.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "FakeServices.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "operations/NoticeTable.h"
#include "operations/Operations.h"

namespace {

using quarrow::fakes::FakeServices;

constexpr std::int64_t kWidth = 4000;
constexpr std::int64_t kHeight = 3000;

std::string LargestMessage() {
  const auto n = static_cast<std::size_t>(quarrow::codec::Capacity(kWidth * kHeight));
  std::string m(n, ' ');
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<char>('a' + i % 26);
  return m;
}

// Services whose progress bar is a pair of numbers and whose pump records
// nothing, holding the largest message and a loaded 4000 x 3000 picture.
std::unique_ptr<FakeServices> LargestScene() {
  auto services = std::make_unique<FakeServices>();
  services->Install(quarrow::fakes::PatternSurface(kWidth, kHeight));
  services->record_pump_values = false;
  services->password = "bench";
  services->message = LargestMessage();
  return services;
}

void BM_OperationsHideLargest(benchmark::State& state) {
  auto services = LargestScene();
  quarrow::operations::Operations ops(*services);
  for (auto _ : state) {
    services->ClearRecords();
    ops.HideMessage();
    benchmark::ClobberMemory();
  }
  const auto boxes = services->Notices();
  if (boxes.size() != 1 || boxes[0].title != quarrow::operations::kProductTitle || services->pumps != 40000) {
    state.SkipWithError("Hide did not complete");
  }
  state.counters["chars"] = static_cast<double>(services->message.size());
}
BENCHMARK(BM_OperationsHideLargest)->Unit(benchmark::kMillisecond);

void BM_OperationsUnhideLargest(benchmark::State& state) {
  auto services = LargestScene();
  quarrow::operations::Operations ops(*services);
  const std::string message = services->message;
  ops.HideMessage();
  for (auto _ : state) {
    services->ClearRecords();
    ops.UnhideMessage();
    benchmark::ClobberMemory();
  }
  if (services->message != message) state.SkipWithError("UnHide did not read the message back");
  state.counters["chars"] = static_cast<double>(message.size());
}
BENCHMARK(BM_OperationsUnhideLargest)->Unit(benchmark::kMillisecond);

}  // namespace
