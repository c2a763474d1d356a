// quarrow-cli as whole processes, side by side in one run with the floors
// its figures are read against and with the peer tools:
//
// - BMP path: hide of 100 characters in a 4000 x 3000 24-bit BMP (BMP out)
//   against `cp` of the same file followed by `sync` of the copy; unhide of
//   100 characters from BMPs of 1, 12 and 100 megapixels against the
//   start-up of `quarrow-cli --version`.
// - Decoding path: hide and unhide of 100 characters with a 4000 x 3000 PNG
//   cover (BMP out) against a process of its own (cli_floor) that decodes
//   that PNG with Qt and, for hide, writes the pixels as a BMP and flushes
//   it.
// - Peers, on the same pixels and payload files of 100, 10,000 and
//   1,000,000 bytes, hide and unhide: steghide and stepic on the BMP,
//   outguess on a PPM of it (it reads no BMP). A peer's rows are skipped
//   when it is not installed, and a process is stopped after 120 s.
// - Peak memory (the child's largest resident set) of the BMP path against
//   3 x the message + 20 MiB.
// - A message far too large for its picture (1 GiB for a 200 x 100 cover
//   and for 100 MP covers, PNG and BMP), refused by its size, with the
//   process's peak memory; the capacity of a 48 MP PNG against the
//   start-up.
// - Every unhide, quarrow-cli's and the peers', is checked after each run:
//   what it extracted must be the payload, byte for byte; a row whose
//   extraction differs is shown as failed, never timed.
//
// Each figure is the median of its runs, with the files in the page cache.
// The files live in a folder on the disk, never tmpfs: under the build
// folder unless QUARROW_BENCH_DIR names another. After the runs a table
// sets each figure against its floor or peer and its target.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr std::int64_t kLargest = std::int64_t{kWidth} * kHeight / 3 - 22;  // 3,999,978
constexpr char kPassword[] = "benchmark password";
constexpr double kTimeoutSeconds = 120;
constexpr std::int64_t kPayloads[] = {100, 10'000, 1'000'000};

using Command = std::vector<std::string>;

struct Outcome {
  int status = -1;     // exit status; -1 when it did not exit normally
  int signal = 0;      // the signal that ended it, if one did
  double seconds = 0;  // wall-clock, spawn to reaped
  bool timed_out = false;

  bool ok() const { return status == 0; }
  std::string Failure() const {
    if (timed_out) return "more than 120 s";
    if (signal != 0) return "crashed (signal " + std::to_string(signal) + ")";
    return "exit status " + std::to_string(status);
  }
};

// Runs args[0] with standard input from /dev/null, standard output to
// out (created afresh; /dev/null unless given) and standard error to
// /dev/null, waiting at most kTimeoutSeconds before killing it.
Outcome Spawn(const Command& args, const std::string& out = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Command copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  Outcome outcome;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return outcome;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd watch{pidfd, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(kTimeoutSeconds * 1000)) == 0) {
      ::kill(pid, SIGKILL);
      outcome.timed_out = true;
    }
    ::close(pidfd);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return outcome;
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!outcome.timed_out && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (!outcome.timed_out && WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

// The command's peak resident memory in MiB, measured through cli_peak;
// negative when it did not give the expected exit status.
double PeakMiB(const Command& args, const std::string& scratch, int expected = 0) {
  Command wrapped{QUARROW_PEAK_PATH, scratch};
  wrapped.insert(wrapped.end(), args.begin(), args.end());
  if (Spawn(wrapped).status != expected) return -1;
  QFile file(QString::fromStdString(scratch));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  return file.readAll().trimmed().toDouble() / 1024.0;
}

bool Installed(const char* tool) { return access(tool, X_OK) == 0; }

// Noise in every channel, like a photograph's low bits: the test kit's
// pattern sequence, drawn a value at a time here because the covers (up to
// 100 million pixels) are written a row at a time, never held whole, and
// the payloads take printable characters from it.
struct Noise {
  std::uint32_t state;
  std::uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

// The cover pictures, payloads and carriers, made once for the whole run.
class Fixture {
 public:
  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }

  const std::string& Problem() const { return problem_; }
  const std::string& FileSystem() const { return file_system_; }
  std::string Path(const std::string& name) const { return dir_->filePath(QString::fromStdString(name)).toStdString(); }
  std::string PasswordFile() const { return Path("password.txt"); }

  // A 24-bit BMP of noise of about `megapixels` million pixels, 4:3.
  std::string CoverBmp(int megapixels) {
    const std::string path = Path("cover-" + std::to_string(megapixels) + "mp.bmp");
    if (!QFile::exists(QString::fromStdString(path))) {
      const int width = megapixels == 12 ? kWidth : megapixels == 1 ? 1000 : 10000;
      const int height = megapixels == 12 ? kHeight : width;
      WriteNoiseBmp(path, width, height);
    }
    return path;
  }
  // The 12 MP cover's pixels as a PNG and as a PPM.
  std::string CoverPng() { return Converted(CoverBmp(12), "cover.png", "PNG"); }
  std::string CoverPpm() { return Converted(CoverBmp(12), "cover.ppm", "PPM"); }

  // A PNG of one colour, width x height: only its header is read.
  std::string FlatPng(int width, int height) {
    const std::string path = Path("flat-" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    if (!QFile::exists(QString::fromStdString(path))) {
      QImage image(width, height, QImage::Format_RGB32);
      image.fill(qRgb(90, 120, 150));
      image.save(QString::fromStdString(path), "PNG", 100);
    }
    return path;
  }
  // A sparse file of 1 GiB of NUL bytes; empty when it cannot be made.
  std::string SparseMessage() {
    const std::string path = Path("sparse-1GiB.txt");
    QFile file(QString::fromStdString(path));
    if (file.size() == qint64{1} << 30) return path;
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64{1} << 30)) return {};
    return path;
  }

  // n printable ASCII characters, one file per size.
  std::string Payload(std::int64_t n) {
    const std::string path = Path("payload-" + std::to_string(n) + ".txt");
    if (!QFile::exists(QString::fromStdString(path))) {
      QByteArray bytes(static_cast<qsizetype>(n), ' ');
      Noise noise{0x9E3779B9u + static_cast<std::uint32_t>(n)};
      for (char& c : bytes) c = static_cast<char>('!' + noise.Next() % 94);
      Write(path, bytes);
    }
    return path;
  }

  Command Quarrow(const std::vector<std::string>& args) const {
    Command command{QUARROW_CLI_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }
  Command QuarrowHide(const std::string& cover, const std::string& out, std::int64_t n) {
    return Quarrow({"hide", cover, out, "--message-file", Payload(n), "--password-file", PasswordFile(), "--quiet"});
  }
  Command QuarrowUnhide(const std::string& carrier) const {
    return Quarrow({"unhide", carrier, "--password-file", PasswordFile(), "--quiet"});
  }

  // A cover with n characters hidden by quarrow-cli.
  std::string QuarrowCarrier(const std::string& cover, std::int64_t n) {
    const std::string path = cover + ".carrying-" + std::to_string(n) + ".bmp";
    return Made(path, {QuarrowHide(cover, path, n)});
  }
  // The PNG cover's pixels with 100 characters hidden, as a PNG again.
  std::string QuarrowPngCarrier() {
    const std::string bmp = QuarrowCarrier(CoverPng(), 100);
    return bmp.empty() ? bmp : Converted(bmp, "carrier.png", "PNG");
  }

  // The peer's carrier of the payload of n bytes, made by its hide command;
  // empty, with the reason, when that failed.
  std::string PeerCarrier(const std::string& name, const std::function<Command(const std::string&)>& hide,
                          const std::string& suffix, std::string& reason) {
    const std::string path = Path("peer-" + name + suffix);
    const std::string made = Made(path, {hide(path)});
    if (made.empty()) reason = "its hide failed: " + failures_[path];
    return made;
  }

 private:
  Fixture() {
    const char* chosen = std::getenv("QUARROW_BENCH_DIR");
    const QString base = QString::fromLocal8Bit(chosen != nullptr ? chosen : QUARROW_BENCH_WORK_DIR);
    QDir().mkpath(base);
    dir_ = std::make_unique<QTemporaryDir>(base + "/cli-bench-XXXXXX");
    if (!dir_->isValid()) {
      problem_ = "cannot make a folder under " + base.toStdString();
      return;
    }
    struct statfs fs {};
    if (::statfs(dir_->path().toLocal8Bit().constData(), &fs) == 0) {
      switch (fs.f_type) {
        case EXT4_SUPER_MAGIC: file_system_ = "ext2/3/4"; break;
        case XFS_SUPER_MAGIC: file_system_ = "xfs"; break;
        case BTRFS_SUPER_MAGIC: file_system_ = "btrfs"; break;
        case TMPFS_MAGIC:
        case RAMFS_MAGIC:
          file_system_ = "tmpfs";
          problem_ = "the bench folder is in memory (tmpfs); set QUARROW_BENCH_DIR to a folder on a disk";
          break;
        default: file_system_ = "other (" + std::to_string(fs.f_type) + ")"; break;
      }
    }
    Write(PasswordFile(), QByteArray(kPassword) + "\n");
  }

  static void Write(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }

  static void WriteNoiseBmp(const std::string& path, int width, int height) {
    const std::int64_t row_bytes = (std::int64_t{width} * 24 + 31) / 32 * 4;
    const std::int64_t pixel_bytes = row_bytes * height;
    QByteArray header(54, '\0');
    auto put = [&header](int at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    header[0] = 'B';
    header[1] = 'M';
    put(2, static_cast<std::uint32_t>(54 + pixel_bytes));
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(width));
    put(22, static_cast<std::uint32_t>(height));
    put(26, 1 | 24u << 16);
    put(34, static_cast<std::uint32_t>(pixel_bytes));
    put(38, 2835);
    put(42, 2835);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(header);
    Noise noise{12345};
    QByteArray row(static_cast<qsizetype>(row_bytes), '\0');
    char* bytes = row.data();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t c = noise.Next();
        bytes[3 * x] = static_cast<char>(c & 0xFF);
        bytes[3 * x + 1] = static_cast<char>((c >> 8) & 0xFF);
        bytes[3 * x + 2] = static_cast<char>((c >> 16) & 0xFF);
      }
      file.write(row);
    }
  }

  std::string Converted(const std::string& from, const std::string& name, const char* format) {
    const std::string path = Path(name);
    if (!from.empty() && !QFile::exists(QString::fromStdString(path))) {
      QImageWriter writer(QString::fromStdString(path), format);
      writer.write(QImage(QString::fromStdString(from)));
    }
    return path;
  }

  std::string Made(const std::string& path, const std::vector<Command>& commands) {
    if (QFile::exists(QString::fromStdString(path))) return path;
    for (const Command& c : commands) {
      const Outcome o = Spawn(c);
      if (!o.ok()) {
        failures_[path] = o.Failure();
        QFile::remove(QString::fromStdString(path));
        return {};
      }
    }
    return path;
  }

  std::unique_ptr<QTemporaryDir> dir_;
  std::map<std::string, std::string> failures_;  // why a file could not be made
  std::string problem_;
  std::string file_system_ = "unknown";
};

// Every run's time, its floor's taken beside it, and the peak, by row name,
// for the table.
struct Figures {
  std::vector<double> seconds;
  std::vector<double> floor_seconds;
  double peak_mib = -1;
  std::string skipped;
  // Why the row's output was wrong: the row is then shown as failed, never
  // timed.
  std::string failed;
};
std::map<std::string, Figures>& AllFigures() {
  static std::map<std::string, Figures> figures;
  return figures;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What is wrong with the file at path against the one at expected: empty
// when they hold the same bytes, else how many bytes differ.
std::string SameBytes(const std::string& path, const std::string& expected) {
  QFile got_file(QString::fromStdString(path));
  QFile want_file(QString::fromStdString(expected));
  if (!got_file.open(QIODevice::ReadOnly)) return "no output";
  if (!want_file.open(QIODevice::ReadOnly)) return "no payload to compare with";
  const QByteArray got = got_file.readAll();
  const QByteArray want = want_file.readAll();
  if (got == want) return {};
  qsizetype wrong = std::abs(got.size() - want.size());
  for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i) wrong += got[i] != want[i] ? 1 : 0;
  return "its extraction differs from what was hidden in " + std::to_string(wrong) + " of " +
         std::to_string(want.size()) + " bytes";
}

using Runs = std::function<std::vector<Command>(std::string& reason)>;

// One row: the processes of one run, made when the row starts (making its
// files is not counted; an empty list skips the row with reason). With a
// floor, each run of the row comes right after a run of the floor, so the
// two are measured under the same conditions.
struct Row {
  std::string name;
  Runs runs;
  int iterations;
  Runs floor;
  bool peak = false;  // also measure the peak memory, in one more run
  int status = 0;     // the exit status each process must give
  // Where the last command's standard output goes (a file the check reads),
  // and the check of what a run gave: empty when it is right, else what is
  // wrong. Checked after every run.
  std::string output = "/dev/null";
  std::function<std::string()> check;
};

// Runs commands once; the summed time, or nothing with reason set.
std::optional<double> RunOnce(const std::vector<Command>& commands, std::string& reason, int expected = 0,
                              const std::string& output = "/dev/null") {
  double seconds = 0;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const Command& c = commands[i];
    const Outcome o = Spawn(c, i + 1 == commands.size() ? output : std::string("/dev/null"));
    if (o.timed_out || o.signal != 0 || o.status != expected) {
      reason = o.Failure();
      return std::nullopt;
    }
    seconds += o.seconds;
  }
  return seconds;
}

void Measure(benchmark::State& state, const Row& row) {
  Figures& figures = AllFigures()[row.name];
  std::string reason = Fixture::Get().Problem();
  const std::vector<Command> commands = reason.empty() ? row.runs(reason) : std::vector<Command>{};
  const std::vector<Command> floor = reason.empty() && row.floor ? row.floor(reason) : std::vector<Command>{};
  if (commands.empty() || (row.floor && floor.empty())) {
    figures.skipped = reason.empty() ? "nothing to run" : reason;
    state.SkipWithError(figures.skipped.c_str());
    return;
  }
  for (auto _ : state) {
    if (!floor.empty()) {
      const std::optional<double> f = RunOnce(floor, reason);
      if (f) figures.floor_seconds.push_back(*f);
    }
    const std::optional<double> seconds = RunOnce(commands, reason, row.status, row.output);
    if (!seconds) {
      figures.skipped = reason;
      state.SkipWithError(figures.skipped.c_str());
      return;
    }
    if (row.check) {
      if (std::string wrong = row.check(); !wrong.empty()) {
        figures.failed = std::move(wrong);
        figures.seconds.clear();
        state.SkipWithError(("failed: " + figures.failed).c_str());
        return;
      }
    }
    state.SetIterationTime(*seconds);
    figures.seconds.push_back(*seconds);
  }
  state.counters["median_ms"] = Median(figures.seconds) * 1000;
  if (!figures.floor_seconds.empty()) state.counters["floor_median_ms"] = Median(figures.floor_seconds) * 1000;
  if (row.peak) {
    for (const Command& c : commands) {
      figures.peak_mib = std::max(figures.peak_mib, PeakMiB(c, Fixture::Get().Path("peak.txt"), row.status));
    }
    state.counters["peak_MiB"] = figures.peak_mib;
  }
}

// A fresh number for each output file a row needs.
int rows_made() {
  static int made = 0;
  return ++made;
}

std::vector<Row> Rows() {
  Fixture& f = Fixture::Get();
  std::vector<Row> rows;
  // The row just added, for its output and check.
  const auto add = [&rows](std::string name, int iterations, Runs runs, Runs floor = {}, bool peak = false,
                           int status = 0) -> Row& {
    rows.push_back({std::move(name), std::move(runs), iterations, std::move(floor), peak, status, "/dev/null", {}});
    return rows.back();
  };
  // An unhide row whose standard output must be the payload of n bytes.
  const auto gives_payload = [&f](Row& row, std::int64_t n) {
    const std::string out = f.Path("unhidden-" + std::to_string(rows_made()) + ".txt");
    row.output = out;
    row.check = [&f, out, n] { return SameBytes(out, f.Payload(n)); };
  };
  const auto one = [](Command c) { return std::vector<Command>{std::move(c)}; };
  const auto carrier_run = [&f](const std::string& carrier, std::string& reason) {
    if (carrier.empty()) reason = "could not make the carrier";
    return carrier.empty() ? std::vector<Command>{} : std::vector<Command>{f.QuarrowUnhide(carrier)};
  };

  // The floors.
  const Runs start_up = [&f, one](std::string&) { return one(f.Quarrow({"--version"})); };
  const Runs copy_and_sync = [&f](std::string&) {
    const std::string copy = f.Path("copy.bmp");
    return std::vector<Command>{{"/bin/cp", f.CoverBmp(12), copy}, {"/bin/sync", copy}};
  };
  const Runs decode = [&f, one](std::string&) { return one({QUARROW_FLOOR_PATH, "decode", f.CoverPng()}); };
  const Runs decode_and_save = [&f, one](std::string&) {
    return one({QUARROW_FLOOR_PATH, "decode-save", f.CoverPng(), f.Path("floor.bmp")});
  };

  // The BMP path.
  add("bmp path/hide 100, 12 MP", 15,
      [&f, one](std::string&) { return one(f.QuarrowHide(f.CoverBmp(12), f.Path("out.bmp"), 100)); }, copy_and_sync, true);
  for (const std::int64_t n : {std::int64_t{10'000}, std::int64_t{1'000'000}}) {
    add("bmp path/hide " + std::to_string(n) + ", 12 MP", 5,
        [&f, one, n](std::string&) { return one(f.QuarrowHide(f.CoverBmp(12), f.Path("out.bmp"), n)); }, {}, true);
  }
  // The largest message rewrites every pixel: read against the same floor.
  add("bmp path/hide " + std::to_string(kLargest) + ", 12 MP", 7,
      [&f, one](std::string&) { return one(f.QuarrowHide(f.CoverBmp(12), f.Path("out.bmp"), kLargest)); },
      copy_and_sync, true);
  add("bmp path/hide 100, 100 MP", 3,
      [&f, one](std::string&) { return one(f.QuarrowHide(f.CoverBmp(100), f.Path("out-100mp.bmp"), 100)); }, {}, true);
  for (const int mp : {1, 12, 100}) {
    gives_payload(add("bmp path/unhide 100, " + std::to_string(mp) + " MP", 30,
                      [&f, mp, carrier_run](std::string& reason) {
                        return carrier_run(f.QuarrowCarrier(f.CoverBmp(mp), 100), reason);
                      },
                      start_up, true),
                  100);
  }
  // Each read against the unhide of 100 characters from the same picture,
  // run in turn with it.
  const Runs unhide_100 = [&f, carrier_run](std::string& reason) {
    return carrier_run(f.QuarrowCarrier(f.CoverBmp(12), 100), reason);
  };
  for (const std::int64_t n : {std::int64_t{10'000}, std::int64_t{1'000'000}, kLargest}) {
    gives_payload(add("bmp path/unhide " + std::to_string(n) + ", 12 MP", 15,
                      [&f, n, carrier_run](std::string& reason) {
                        return carrier_run(f.QuarrowCarrier(f.CoverBmp(12), n), reason);
                      },
                      unhide_100, true),
                  n);
  }

  // The decoding path.
  add("decoding path/hide 100, 12 MP PNG", 8,
      [&f, one](std::string&) { return one(f.QuarrowHide(f.CoverPng(), f.Path("out-png.bmp"), 100)); }, decode_and_save,
      true);
  gives_payload(add("decoding path/unhide 100, 12 MP PNG", 8,
                    [&f, carrier_run](std::string& reason) { return carrier_run(f.QuarrowPngCarrier(), reason); },
                    decode, true),
                100);

  // Answers from the header: the capacity of a 48 MP PNG against the
  // start-up, and a 1 GiB message refused for 100 MP covers (exit status 1)
  // with the process's peak memory.
  add("header/capacity, 48 MP PNG", 20,
      [&f, one](std::string&) { return one(f.Quarrow({"capacity", f.FlatPng(8000, 6000)})); }, start_up);
  add("header/capacity --seal, 48 MP PNG", 20,
      [&f, one](std::string&) { return one(f.Quarrow({"capacity", f.FlatPng(8000, 6000), "--seal"})); }, start_up);
  // The same refusal of a plain message, a sealed one and a file as payload
  // (refused from its size alone).
  enum class Payload { Plain, Sealed, File };
  for (const Payload kind : {Payload::Plain, Payload::Sealed, Payload::File}) {
    const std::string what = kind == Payload::Plain ? "hide" : kind == Payload::Sealed ? "hide --seal" : "hide --file";
    for (const bool png : {true, false}) {
      add("refusal/" + what + " 1 GiB in 100 MP " + (png ? "PNG" : "BMP"), 10,
          [&f, png, kind](std::string& reason) {
            const std::string message = f.SparseMessage();
            if (message.empty()) {
              reason = "cannot make the sparse message file";
              return std::vector<Command>{};
            }
            const std::string cover = png ? f.FlatPng(10000, 10000) : f.CoverBmp(100);
            std::vector<std::string> args = {"hide", cover, f.Path("out-refused.bmp"),
                                             kind == Payload::File ? "--file" : "--message-file", message,
                                             "--password-file", f.PasswordFile()};
            if (kind == Payload::Sealed) args.emplace_back("--seal");
            return std::vector<Command>{f.Quarrow(args)};
          },
          {}, true, 1);
    }
  }

  // A message refused by its size before it is read whole: exit status 1.
  add("refusal/hide 1 GiB in 200 x 100", 10, [&f](std::string& reason) {
    const std::string cover = f.Path("small-cover.bmp");
    const std::string message = f.SparseMessage();
    QImage(200, 100, QImage::Format_RGB32).save(QString::fromStdString(cover), "BMP");
    if (message.empty()) {
      reason = "cannot make the sparse message file";
      return std::vector<Command>{};
    }
    return std::vector<Command>{f.Quarrow({"hide", cover, f.Path("out-oversized.bmp"), "--message-file", message,
                                           "--password-file", f.PasswordFile()})};
  }, {}, true, 1);

  // The peers.
  struct Peer {
    const char* name;
    const char* tool;
    std::function<std::string()> cover;
    const char* suffix;
    std::function<Command(const std::string& cover, const std::string& payload, const std::string& out)> hide;
    std::function<Command(const std::string& carrier, const std::string& out)> unhide;
  };
  const std::vector<Peer> peers = {
      {"steghide", "/usr/bin/steghide", [&f] { return f.CoverBmp(12); }, ".bmp",
       [](const std::string& c, const std::string& p, const std::string& o) {
         return Command{"/usr/bin/steghide", "embed", "-cf", c, "-ef", p, "-sf", o, "-p", kPassword, "-f", "-q"};
       },
       [](const std::string& c, const std::string& o) {
         return Command{"/usr/bin/steghide", "extract", "-sf", c, "-p", kPassword, "-xf", o, "-f", "-q"};
       }},
      {"outguess", "/usr/bin/outguess", [&f] { return f.CoverPpm(); }, ".ppm",
       [](const std::string& c, const std::string& p, const std::string& o) {
         return Command{"/usr/bin/outguess", "-k", kPassword, "-d", p, c, o};
       },
       [](const std::string& c, const std::string& o) { return Command{"/usr/bin/outguess", "-k", kPassword, "-r", c, o}; }},
      {"stepic", "/usr/bin/stepic", [&f] { return f.CoverBmp(12); }, ".bmp",
       [](const std::string& c, const std::string& p, const std::string& o) {
         return Command{"/usr/bin/stepic", "-e", "-i", c, "-t", p, "-o", o, "-f", "BMP"};
       },
       [](const std::string& c, const std::string& o) { return Command{"/usr/bin/stepic", "-d", "-i", c, "-o", o}; }},
  };
  for (const std::int64_t n : kPayloads) {
    for (const Peer& peer : peers) {
      const int iterations = n >= 1'000'000 ? 1 : 3;
      const std::string missing = std::string(peer.name) + " is not installed (apt-get install " + peer.name + ")";
      add("peer/" + std::string(peer.name) + " hide " + std::to_string(n), iterations,
          [&f, peer, n, missing](std::string& reason) {
            if (!Installed(peer.tool)) {
              reason = missing;
              return std::vector<Command>{};
            }
            return std::vector<Command>{peer.hide(peer.cover(), f.Payload(n), f.Path(std::string("out-") + peer.name + peer.suffix))};
          });
      const std::string peer_out = f.Path(std::string("out-") + peer.name + ".txt");
      Row& unhide = add("peer/" + std::string(peer.name) + " unhide " + std::to_string(n), iterations,
          [&f, peer, n, missing](std::string& reason) {
            if (!Installed(peer.tool)) {
              reason = missing;
              return std::vector<Command>{};
            }
            const std::string carrier = f.PeerCarrier(
                std::string(peer.name) + "-" + std::to_string(n),
                [&](const std::string& out) { return peer.hide(peer.cover(), f.Payload(n), out); }, peer.suffix,
                reason);
            if (carrier.empty()) return std::vector<Command>{};
            return std::vector<Command>{peer.unhide(carrier, f.Path(std::string("out-") + peer.name + ".txt"))};
          });
      unhide.check = [&f, peer_out, n] { return SameBytes(peer_out, f.Payload(n)); };
    }
  }
  return rows;
}

// The table of targets, from the medians of the rows.
void PrintTargets() {
  const std::map<std::string, Figures>& all = AllFigures();
  const auto find = [&all](const std::string& row) -> const Figures* {
    const auto it = all.find(row);
    return it == all.end() ? nullptr : &it->second;
  };
  const auto ms = [&find](const std::string& row) {
    const Figures* f = find(row);
    return f == nullptr || f->seconds.empty() ? -1.0 : Median(f->seconds) * 1000;
  };
  std::printf("\nTargets (medians; each floor measured in turn with its row)\n");
  const auto ratio = [&find](const std::string& row, const char* floor, double target) {
    const Figures* f = find(row);
    if (f != nullptr && !f->failed.empty()) {
      std::printf("  %-40s FAILED: %s\n", row.c_str(), f->failed.c_str());
      return;
    }
    if (f == nullptr || f->seconds.empty() || f->floor_seconds.empty()) {
      std::printf("  %-40s not measured\n", row.c_str());
      return;
    }
    const double a = Median(f->seconds) * 1000;
    const double b = Median(f->floor_seconds) * 1000;
    std::printf("  %-40s %8.1f ms vs %-36s %8.1f ms = %5.2fx (target %.1fx: %s)\n", row.c_str(), a, floor, b, a / b,
                target, a / b <= target ? "met" : "MISSED");
  };
  ratio("bmp path/hide 100, 12 MP", "cp + sync", 1.3);
  for (const int mp : {1, 12, 100}) ratio("bmp path/unhide 100, " + std::to_string(mp) + " MP", "--version", 2.0);
  ratio("decoding path/hide 100, 12 MP PNG", "Qt decode + BMP write + flush", 1.5);
  ratio("decoding path/unhide 100, 12 MP PNG", "Qt decode", 1.5);
  ratio("bmp path/hide " + std::to_string(kLargest) + ", 12 MP", "cp + sync", 1.5);
  ratio("bmp path/unhide 1000000, 12 MP", "unhide 100, 12 MP", 2.0);
  ratio("header/capacity, 48 MP PNG", "--version", 3.0);
  ratio("header/capacity --seal, 48 MP PNG", "--version", 3.0);
  for (const std::string row : {"refusal/hide 1 GiB in 100 MP PNG", "refusal/hide 1 GiB in 100 MP BMP",
                                "refusal/hide --seal 1 GiB in 100 MP PNG", "refusal/hide --seal 1 GiB in 100 MP BMP",
                                "refusal/hide --file 1 GiB in 100 MP PNG", "refusal/hide --file 1 GiB in 100 MP BMP"}) {
    const Figures* f = find(row);
    if (f == nullptr || f->seconds.empty()) {
      std::printf("  %-40s not measured\n", row.c_str());
      continue;
    }
    const double t = Median(f->seconds) * 1000;
    std::printf("  %-40s %8.1f ms, %6.1f MiB (target 100 ms and 64 MiB: %s)\n", row.c_str(), t, f->peak_mib,
                t <= 100 && f->peak_mib >= 0 && f->peak_mib <= 64 ? "met" : "MISSED");
  }

  std::printf("\nPeers (quarrow-cli on the BMP path, 12 MP; in brackets the peer's time over quarrow-cli's)\n");
  for (const std::int64_t n : kPayloads) {
    for (const char* op : {"hide", "unhide"}) {
      const double q = ms("bmp path/" + std::string(op) + " " + std::to_string(n) + ", 12 MP");
      if (q < 0) continue;
      std::printf("  %-6s %9lld bytes: quarrow-cli %8.1f ms", op, static_cast<long long>(n), q);
      for (const char* peer : {"steghide", "outguess", "stepic"}) {
        const std::string row = "peer/" + std::string(peer) + " " + op + " " + std::to_string(n);
        const double p = ms(row);
        const Figures* f = find(row);
        if (f != nullptr && !f->failed.empty()) {
          std::printf(" | %s FAILED (%s)", peer, f->failed.c_str());
        } else if (p >= 0) {
          std::printf(" | %s %.1f ms (%.1fx)", peer, p, p / q);
        } else {
          std::printf(" | %s: %s", peer, f == nullptr ? "not run" : f->skipped.c_str());
        }
      }
      std::printf("\n");
    }
  }

  if (const Figures* refusal = find("refusal/hide 1 GiB in 200 x 100"); refusal != nullptr && !refusal->seconds.empty()) {
    std::printf("\nA 1 GiB message for a 200 x 100 cover, refused by its size: %.1f ms, %.1f MiB\n",
                Median(refusal->seconds) * 1000, refusal->peak_mib);
  }

  std::printf("\nPeak memory of the BMP path (target: below 3 x message + 20 MiB)\n");
  for (const auto& [row, figures] : all) {
    if (row.rfind("bmp path/", 0) != 0 || figures.peak_mib < 0) continue;
    const std::int64_t n = std::stoll(row.substr(row.find(' ', 10) + 1));
    const double limit = 3.0 * static_cast<double>(n) / (1 << 20) + 20;
    std::printf("  %-40s %7.1f MiB (limit %6.1f MiB: %s)\n", row.c_str(), figures.peak_mib, limit,
                figures.peak_mib < limit ? "met" : "MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Fixture& fixture = Fixture::Get();
  benchmark::AddCustomContext("bench folder file system", fixture.FileSystem());
  for (const Row& row : Rows()) {
    benchmark::RegisterBenchmark(row.name.c_str(), [row](benchmark::State& state) { Measure(state, row); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(row.iterations);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTargets();
  return 0;
}
