// A sealed Hide and UnHide of 1 MB as a file, beside the same of 1 MB of
// text, through the operations layer with window services that cost nothing
// and the cheap key derivation of the tests (the same for every row, so the
// rows differ only by the payload's own work: reading, compressing, the
// record, saving it away). The file rows: random bytes (compressed in vain,
// then stored) and a log (compressed). The ratios are what count.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "CheapDerivation.h"
#include "FakeServices.h"
#include "operations/Operations.h"

namespace {

using quarrow::fakes::FakeServices;

// Holds a record of just over 1 MiB (1,079,920 bytes) under the cap.
constexpr std::int64_t kWidth = 6000;
constexpr std::int64_t kHeight = 4800;
constexpr std::size_t kBytes = std::size_t{1} << 20;

enum class Payload { Text, RandomFile, LogFile };

std::string Bytes(Payload payload) {
  std::string out;
  if (payload == Payload::RandomFile) {
    std::mt19937 gen(7);
    out.resize(kBytes);
    for (auto& c : out) c = static_cast<char>(gen() & 0xFF);
    return out;
  }
  for (int i = 0; out.size() < kBytes; ++i) {
    out += payload == Payload::Text ? "the quick brown fox jumps over the lazy dog " + std::to_string(i) + "\r\n"
                                    : "2026-12-26 03:" + std::to_string(i % 60) + " saved picture " + std::to_string(i % 997) + "\n";
  }
  out.resize(kBytes);
  return out;
}

std::unique_ptr<FakeServices> Scene(Payload payload) {
  auto services = std::make_unique<FakeServices>();
  services->Install(quarrow::fakes::PatternSurface(kWidth, kHeight));
  services->record_pump_values = false;
  services->password = "bench";
  services->seal = true;
  const std::string bytes = Bytes(payload);
  if (payload == Payload::Text) {
    services->message = bytes;
  } else {
    services->file_to_hide = quarrow::operations::ChosenFile{"payload.bin", static_cast<std::int64_t>(bytes.size())};
    services->file_bytes = bytes;
  }
  return services;
}

void BM_SealedHide(benchmark::State& state) {
  const auto payload = static_cast<Payload>(state.range(0));
  auto services = Scene(payload);
  quarrow::operations::Operations ops(*services, quarrow::fakes::CheapWell());
  for (auto _ : state) {
    services->ClearRecords();
    ops.HideMessage();
    benchmark::ClobberMemory();
  }
  const auto boxes = services->Notices();
  if (boxes.size() != 1 || boxes[0].notice != quarrow::operations::Notice::Hidden) {
    state.SkipWithError("Hide did not complete");
  }
  state.counters["bytes"] = static_cast<double>(kBytes);
}
BENCHMARK(BM_SealedHide)
    ->ArgName("text0_random1_log2")
    ->Arg(0)->Arg(1)->Arg(2)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SealedUnhide(benchmark::State& state) {
  const auto payload = static_cast<Payload>(state.range(0));
  auto services = Scene(payload);
  quarrow::operations::Operations ops(*services, quarrow::fakes::CheapWell());
  ops.HideMessage();
  services->file_to_hide.reset();
  const std::string bytes = Bytes(payload);
  for (auto _ : state) {
    services->ClearRecords();
    services->delivered.clear();
    ops.UnhideMessage();
    benchmark::ClobberMemory();
  }
  const bool back = payload == Payload::Text ? services->message == bytes
                                             : services->delivered.size() == 1 && services->delivered[0].bytes == bytes;
  if (!back) state.SkipWithError("UnHide did not give the payload back");
  state.counters["bytes"] = static_cast<double>(kBytes);
}
BENCHMARK(BM_SealedUnhide)
    ->ArgName("text0_random1_log2")
    ->Arg(0)->Arg(1)->Arg(2)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
