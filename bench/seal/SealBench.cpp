// Version 1 seals (no longer written; still opened):
// sealing and opening at the default cost, for messages of 100, 10,000 and
// 1,000,000 characters, beside Hide and UnHide of the same messages through
// the operations on a 4000 x 3000 picture (window services that cost
// nothing), unsealed and sealed. The key derivation dominates a seal: 2 passes over 64 MiB, the
// same for every length. peak_kib is the process's peak resident memory
// after the benchmark, which the derivation's 64 MiB sets for small
// messages.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "FakeServices.h"
#include "ProcessMemory.h"
#include "operations/Notices.h"
#include "operations/Operations.h"
#include "seal/Seal.h"

namespace {

using namespace quarrow;

constexpr std::int64_t kWidth = 4000;
constexpr std::int64_t kHeight = 3000;

std::string Message(std::int64_t n) {
  std::string m(static_cast<std::size_t>(n), ' ');
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<char>('a' + i % 26);
  return m;
}

void PeakMemory(benchmark::State& state) { state.counters["peak_kib"] = testing::PeakResidentBytes() / 1024; }

void BM_Seal(benchmark::State& state) {
  const std::string message = Message(state.range(0));
  for (auto _ : state) {
    seal::SealResult sealed = seal::Seal(message, "bench");
    if (!sealed.ok()) state.SkipWithError("Seal failed");
    benchmark::DoNotOptimize(sealed.bytes.data());
  }
  PeakMemory(state);
}
BENCHMARK(BM_Seal)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state) {
  const std::string message = Message(state.range(0));
  const seal::SealResult sealed = seal::Seal(message, "bench");
  for (auto _ : state) {
    seal::OpenResult opened = seal::Open(sealed.bytes, "bench");
    if (opened.message != message) state.SkipWithError("Open did not give the message back");
    benchmark::DoNotOptimize(opened.message.data());
  }
  PeakMemory(state);
}
BENCHMARK(BM_Open)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

std::unique_ptr<fakes::FakeServices> Scene(std::int64_t length, bool sealed) {
  if (length < 0) length = operations::SealedCapacity(kWidth * kHeight);
  auto services = std::make_unique<fakes::FakeServices>();
  services->Install(fakes::PatternSurface(kWidth, kHeight));
  services->record_pump_values = false;
  services->password = "bench";
  services->message = Message(length);
  services->seal = sealed;
  return services;
}

void Hide(benchmark::State& state, bool sealed) {
  auto services = Scene(state.range(0), sealed);
  operations::Operations ops(*services);
  for (auto _ : state) {
    services->ClearRecords();
    ops.HideMessage();
    benchmark::ClobberMemory();
  }
  const auto notices = services->Notices();
  if (notices.size() != 1 || notices[0].notice != operations::Notice::Hidden) state.SkipWithError("Hide failed");
  PeakMemory(state);
}
void BM_Hide(benchmark::State& state) { Hide(state, false); }
void BM_HideSealed(benchmark::State& state) { Hide(state, true); }
BENCHMARK(BM_Hide)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Sealed: a hidden well; 100 characters, 10,000, and the full sealed
// capacity (-1), with the real Argon2id.
BENCHMARK(BM_HideSealed)->Arg(100)->Arg(10000)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();

void Unhide(benchmark::State& state, bool sealed) {
  auto services = Scene(state.range(0), sealed);
  operations::Operations ops(*services);
  const std::string message = services->message;
  ops.HideMessage();
  for (auto _ : state) {
    services->ClearRecords();
    ops.UnhideMessage();
    benchmark::ClobberMemory();
  }
  if (services->message != message) state.SkipWithError("UnHide did not read the message back");
  PeakMemory(state);
}
void BM_Unhide(benchmark::State& state) { Unhide(state, false); }
void BM_UnhideSealed(benchmark::State& state) { Unhide(state, true); }
BENCHMARK(BM_Unhide)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnhideSealed)->Arg(100)->Arg(10000)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();

// UnHide with a wrong password: the plain walk fails at once, then the
// well's two key derivations and its header, as for a clean picture.
void BM_UnhideWrongPassword(benchmark::State& state) {
  auto services = Scene(state.range(0), true);
  operations::Operations ops(*services);
  ops.HideMessage();
  services->password = "not the bench";
  for (auto _ : state) {
    services->ClearRecords();
    ops.UnhideMessage();
    benchmark::ClobberMemory();
  }
  const auto notices = services->Notices();
  if (notices.size() != 1 || notices[0].notice != operations::Notice::NoHiddenMessage) {
    state.SkipWithError("a wrong password found something");
  }
  PeakMemory(state);
}
BENCHMARK(BM_UnhideWrongPassword)->Arg(100)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
