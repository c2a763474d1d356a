// Whole-process timings of quarrow-cli hide and unhide on a 4000 x 3000 BMP,
// beside steghide embed and extract on the same cover with the same payload
// file. Wall-clock time of the child process, spawned and waited for.
//
// Rows: 100 characters; 10,000 and 30,000 characters, where steghide still
// finishes in seconds (its embedding time grows faster than the payload:
// about 7 s at 30,000, over a minute at 100,000); and the largest message
// the cover can carry, 3,999,978 characters, for quarrow-cli alone.
//
// Besides: a message far too large for its picture (1 GiB for a 200 x 100
// cover), which is refused by its size, with the process's peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr std::int64_t kLargest = std::int64_t{kWidth} * kHeight / 3 - 22;  // 3,999,978
constexpr char kPassword[] = "benchmark password";
constexpr char kSteghide[] = "/usr/bin/steghide";

// Runs argv[0] with standard input from /dev/null and standard output to
// stdout_path; gives its exit status, or -1 when it did not exit normally.
int Spawn(const std::vector<std::string>& args, const std::string& stdout_path = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The cover, the payloads and the pictures that already carry them, made
// once for the whole run.
class Fixture {
 public:
  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }

  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  std::string Cover() const { return Path("cover.bmp"); }
  std::string PasswordFile() const { return Path("password.txt"); }

  // A message of n printable ASCII characters, one file per size.
  std::string Message(std::int64_t n) {
    const std::string path = Path("message-" + std::to_string(n) + ".txt");
    if (!QFile::exists(QString::fromStdString(path))) {
      QByteArray bytes(static_cast<qsizetype>(n), ' ');
      std::uint32_t state = 0x9E3779B9u + static_cast<std::uint32_t>(n);
      for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>('!' + (state >> 24) % 94);
      }
      Write(path, bytes);
    }
    return path;
  }

  // cover.bmp with the message of n characters hidden by quarrow-cli.
  std::string QuarrowCarrier(std::int64_t n) {
    const std::string path = Path("quarrow-" + std::to_string(n) + ".bmp");
    if (!QFile::exists(QString::fromStdString(path))) {
      Spawn({QUARROW_CLI_PATH, "hide", Cover(), path, "--message-file", Message(n), "--password-file", PasswordFile(),
             "--quiet"});
    }
    return path;
  }

  // cover.bmp with the same payload embedded by steghide.
  std::string SteghideCarrier(std::int64_t n) {
    const std::string path = Path("steghide-" + std::to_string(n) + ".bmp");
    if (!QFile::exists(QString::fromStdString(path))) {
      Spawn({kSteghide, "embed", "-cf", Cover(), "-ef", Message(n), "-sf", path, "-p", kPassword, "-f", "-q"});
    }
    return path;
  }

 private:
  Fixture() {
    // A noisy cover, like a photograph's low bits.
    QImage cover(kWidth, kHeight, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<QRgb*>(cover.scanLine(y));
      for (int x = 0; x < kWidth; ++x) {
        state = state * 1664525u + 1013904223u;
        row[x] = 0xFF000000u | (state >> 8);
      }
    }
    cover.save(QString::fromStdString(Cover()), "BMP");
    Write(PasswordFile(), QByteArray(kPassword) + "\n");
  }
  static void Write(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }

  QTemporaryDir dir_;
};

void Run(benchmark::State& state, const std::vector<std::string>& args, const std::string& stdout_path = "/dev/null") {
  for (auto _ : state) {
    if (Spawn(args, stdout_path) != 0) {
      state.SkipWithError("the process failed");
      break;
    }
  }
  state.counters["characters"] = static_cast<double>(state.range(0));
}

bool HaveSteghide(benchmark::State& state) {
  if (access(kSteghide, X_OK) == 0) return true;
  state.SkipWithError("steghide is not installed (apt-get install steghide)");
  return false;
}

void BM_QuarrowHide(benchmark::State& state) {
  Fixture& f = Fixture::Get();
  Run(state, {QUARROW_CLI_PATH, "hide", f.Cover(), f.Path("out-quarrow.bmp"), "--message-file", f.Message(state.range(0)),
              "--password-file", f.PasswordFile(), "--quiet"});
}

void BM_QuarrowUnhide(benchmark::State& state) {
  Fixture& f = Fixture::Get();
  Run(state, {QUARROW_CLI_PATH, "unhide", f.QuarrowCarrier(state.range(0)), "--password-file", f.PasswordFile(), "--quiet"},
      f.Path("out-quarrow.txt"));
}

void BM_SteghideEmbed(benchmark::State& state) {
  if (!HaveSteghide(state)) return;
  Fixture& f = Fixture::Get();
  Run(state, {kSteghide, "embed", "-cf", f.Cover(), "-ef", f.Message(state.range(0)), "-sf", f.Path("out-steghide.bmp"),
              "-p", kPassword, "-f", "-q"});
}

void BM_SteghideExtract(benchmark::State& state) {
  if (!HaveSteghide(state)) return;
  Fixture& f = Fixture::Get();
  Run(state, {kSteghide, "extract", "-sf", f.SteghideCarrier(state.range(0)), "-p", kPassword, "-xf",
              f.Path("out-steghide.txt"), "-f", "-q"});
}

// The exit status of args, run with standard input and error on /dev/null,
// and the child's resource usage. A child made by posix_spawn shares this
// process's memory until it executes, and its peak memory then starts from
// this process's; a forked one starts from what this process holds now,
// which is small between runs.
int SpawnMeasured(const std::vector<std::string>& args, rusage& usage) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void BM_QuarrowRefusesOversizedMessage(benchmark::State& state) {
  Fixture& f = Fixture::Get();
  const std::string cover = f.Path("small-cover.bmp");
  const std::string message = f.Path("sparse-1GiB.txt");
  QImage(200, 100, QImage::Format_RGB32).save(QString::fromStdString(cover), "BMP");
  {
    QFile file(QString::fromStdString(message));
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64{1} << 30)) {
      state.SkipWithError("cannot make the sparse message file");
      return;
    }
  }
  long peak_kb = 0;
  for (auto _ : state) {
    rusage usage{};
    // 1: refused by a check, as the too-long message is.
    if (SpawnMeasured({QUARROW_CLI_PATH, "hide", cover, f.Path("out-oversized.bmp"), "--message-file", message,
                       "--password-file", f.PasswordFile()},
                      usage) != 1) {
      state.SkipWithError("the process did not refuse the message");
      break;
    }
    peak_kb = std::max(peak_kb, usage.ru_maxrss);
  }
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
}

// Slow rows get a fixed, small number of runs.
void Sizes(benchmark::internal::Benchmark* b, bool with_largest) {
  b->Unit(benchmark::kMillisecond)->UseRealTime();
  b->Arg(100)->Arg(10'000)->Arg(30'000);
  if (with_largest) b->Arg(kLargest);
}

BENCHMARK(BM_QuarrowHide)->Apply([](auto* b) { Sizes(b, true); })->Iterations(10);
BENCHMARK(BM_SteghideEmbed)->Apply([](auto* b) { Sizes(b, false); })->Iterations(3);
BENCHMARK(BM_QuarrowUnhide)->Apply([](auto* b) { Sizes(b, true); })->Iterations(10);
BENCHMARK(BM_SteghideExtract)->Apply([](auto* b) { Sizes(b, false); })->Iterations(5);
BENCHMARK(BM_QuarrowRefusesOversizedMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
