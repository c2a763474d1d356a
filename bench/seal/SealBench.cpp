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
#include "operations/NoticeTable.h"
#include "operations/Operations.h"
#include "seal/Seal.h"
#include "seal/WellPlaces.h"

namespace {

using namespace quarrow;

// 4000 x 3000 is 12,000,000 pixels, room for 3,999,978 characters, so the longest message here,
// 1,000,000, fits with plenty to spare.
constexpr std::int64_t kWidth = 4000;
constexpr std::int64_t kHeight = 3000;

// Letters cycle through the alphabet: index 25 gives 'z' and index 26 gives 'a' again. The text
// depends on n alone, so equal lengths give equal messages, and being ASCII it takes one byte a
// character.
std::string Message(std::int64_t n) {
  std::string m(static_cast<std::size_t>(n), ' ');
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<char>('a' + i % 26);
  return m;
}

// The peak belongs to the whole process, so a benchmark that ran earlier in it may have set the
// figure. To read one length by itself, run it alone with a filter.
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
  // Sealed once before the loop, so the timing covers Open and the comparison of its result, not
  // the sealing.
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

// ----- Whole processes: quarrow-cli hide --seal and unhide beside steghide,
// on the same 4000 x 3000 24-bit BMP cover and payloads of the same size.
// Each run is timed from spawn to exit; peak_kib is the child's largest
// resident set (the cover's BMP file alone is 35,157 KiB). steghide's rows are skipped when it is not installed
// (scripts/install-deps --with-bench-peers). -1 is the full sealed
// capacity, 449,919 bytes: steghide 0.5.1 of Debian 12 crashed here on it
// (and on 100,000 bytes), after about 8 s and 860 MB; its row then says the
// process failed.

#ifdef QUARROW_CLI_PATH
}  // namespace

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace {

struct Child {
  bool ok = false;
  double seconds = 0;
  long peak_kib = 0;
};

// The child runs under cli_peak (bench/cli/PeakTool.cpp), which writes the
// child's own peak: the kernel's figure for a child of this process would
// count this process's memory up to the child's exec.
Child Spawn(const std::vector<std::string>& command) {
  const std::string peak_file = std::filesystem::temp_directory_path() / "quarrow-seal-bench-peak.txt";
  std::vector<std::string> args = {QUARROW_PEAK_PATH, peak_file};
  args.insert(args.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Child child;
  if (spawned != 0) return child;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return child;
  child.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream(peak_file) >> child.peak_kib;
  return child;
}

// The bench's files, made once: the cover (the pattern pixels as a 24-bit
// BMP), payloads, the password.
class Files {
 public:
  static Files& Get() {
    static Files files;
    return files;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Cover() const { return Path("cover.bmp"); }
  std::string Password() const { return Path("password.txt"); }
  std::string Payload(std::int64_t n) {
    if (n < 0) n = operations::SealedCapacity(kWidth * kHeight);
    // Random letters of a 64-letter alphabet: steghide compresses what it
    // hides, so a repeating text would spare it most of the work.
    const std::string path = Path("payload-random-" + std::to_string(n) + ".txt");
    if (!std::filesystem::exists(path)) {
      static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      std::string text(static_cast<std::size_t>(n), ' ');
      std::uint64_t state = 0x2545F4914F6CDD1Du;
      for (char& c : text) {
        state = seal::WellPlaces::Mix(state + 0x9E3779B97F4A7C15u);
        c = kLetters[state >> 58];
      }
      std::ofstream(path, std::ios::binary) << text;
    }
    return path;
  }

 private:
  Files() {
    const char* base = std::getenv("QUARROW_BENCH_DIR");
    dir_ = std::filesystem::path(base != nullptr ? base : QUARROW_BENCH_DEFAULT_DIR) / "seal-bench";
    std::filesystem::create_directories(dir_);
    std::ofstream(Password()) << "bench password\n";
    const auto surface = fakes::PatternSurface(kWidth, kHeight);
    const std::uint32_t row_bytes = 3 * kWidth;  // 12,000: a multiple of 4
    const std::uint32_t size = 54 + row_bytes * kHeight;
    std::vector<std::uint8_t> bmp(size, 0);
    const auto put = [&bmp](std::size_t at, std::uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) bmp[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, kWidth, 4);
    put(22, kHeight, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, row_bytes * kHeight, 4);
    const auto& words = surface->Words();
    for (std::int64_t y = 0; y < kHeight; ++y) {
      std::uint8_t* row = bmp.data() + 54 + static_cast<std::size_t>(kHeight - 1 - y) * row_bytes;
      for (std::int64_t x = 0; x < kWidth; ++x) {
        const codec::PixelWord w = words[static_cast<std::size_t>(y * kWidth + x)];
        row[3 * x] = static_cast<std::uint8_t>(w);
        row[3 * x + 1] = static_cast<std::uint8_t>(w >> 8);
        row[3 * x + 2] = static_cast<std::uint8_t>(w >> 16);
      }
    }
    std::ofstream(Cover(), std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  }
  std::filesystem::path dir_;
};

void Report(benchmark::State& state, const Child& child, long& peak) {
  if (!child.ok) state.SkipWithError("the process failed");
  state.SetIterationTime(child.seconds);
  peak = std::max(peak, child.peak_kib);
}

std::vector<std::string> QuarrowHide(Files& f, std::int64_t n) {
  return {QUARROW_CLI_PATH, "hide", "--seal", "-q", f.Cover(), f.Path("out-quarrow.bmp"), "--message-file",
          f.Payload(n), "--password-file", f.Password()};
}

void BM_CliHideSealed(benchmark::State& state) {
  Files& f = Files::Get();
  long peak = 0;
  for (auto _ : state) Report(state, Spawn(QuarrowHide(f, state.range(0))), peak);
  state.counters["peak_kib"] = static_cast<double>(peak);
}
BENCHMARK(BM_CliHideSealed)->Arg(100)->Arg(10000)->Arg(50000)->Arg(-1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CliUnhideSealed(benchmark::State& state) {
  Files& f = Files::Get();
  if (!Spawn(QuarrowHide(f, state.range(0))).ok) state.SkipWithError("hide failed");
  long peak = 0;
  for (auto _ : state) {
    Report(state, Spawn({QUARROW_CLI_PATH, "unhide", "-q", f.Path("out-quarrow.bmp"), "--password-file", f.Password()}),
           peak);
  }
  state.counters["peak_kib"] = static_cast<double>(peak);
}
BENCHMARK(BM_CliUnhideSealed)->Arg(100)->Arg(10000)->Arg(50000)->Arg(-1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

constexpr char kSteghide[] = "/usr/bin/steghide";

std::vector<std::string> SteghideHide(Files& f, std::int64_t n) {
  return {kSteghide, "embed", "-cf", f.Cover(), "-ef", f.Payload(n), "-sf", f.Path("out-steghide.bmp"),
          "-p", "bench password", "-f", "-q"};
}

void BM_SteghideHide(benchmark::State& state) {
  if (access(kSteghide, X_OK) != 0) {
    state.SkipWithError("steghide is not installed (apt-get install steghide)");
    return;
  }
  Files& f = Files::Get();
  long peak = 0;
  for (auto _ : state) Report(state, Spawn(SteghideHide(f, state.range(0))), peak);
  state.counters["peak_kib"] = static_cast<double>(peak);
}
BENCHMARK(BM_SteghideHide)->Arg(100)->Arg(10000)->Arg(50000)->Arg(-1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SteghideUnhide(benchmark::State& state) {
  if (access(kSteghide, X_OK) != 0) {
    state.SkipWithError("steghide is not installed (apt-get install steghide)");
    return;
  }
  Files& f = Files::Get();
  if (!Spawn(SteghideHide(f, state.range(0))).ok) state.SkipWithError("steghide embed failed");
  long peak = 0;
  for (auto _ : state) {
    Report(state,
           Spawn({kSteghide, "extract", "-sf", f.Path("out-steghide.bmp"), "-p", "bench password", "-xf",
                  f.Path("out-steghide.txt"), "-f", "-q"}),
           peak);
  }
  state.counters["peak_kib"] = static_cast<double>(peak);
}
BENCHMARK(BM_SteghideUnhide)->Arg(100)->Arg(10000)->Arg(50000)->Arg(-1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
