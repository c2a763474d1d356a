// The picture-file cycle of a 4000 x 3000 24-bit BMP: load, hide a
// 100-character message, save with the read-back check, beside a plain Qt
// load and save of the same file. The peak memory of each cycle is measured
// in a fresh process and set against the 48 MB pixel buffer.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "codec/PasswordShift.h"
#include "pictures/PictureFiles.h"
#include "pictures/QImageSurface.h"

namespace {

using namespace quarrow;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kPixelBufferBytes = double{kWidth} * kHeight * 4;
constexpr const char* kPeakFlag = "--peak-cycle";

struct Files {
  QTemporaryDir dir;
  QString cover;
  QString out;
};

const Files& BenchFiles() {
  static const Files* files = [] {
    auto* f = new Files;
    f->cover = f->dir.filePath("cover.bmp");
    f->out = f->dir.filePath("out.bmp");
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < kWidth; ++x) row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    if (!image.save(f->cover, "BMP")) throw std::runtime_error("cannot write the cover picture");
    return f;
  }();
  return *files;
}

void HideHundredCharacters(QImage& image) {
  pictures::QImageSurface surface(image);
  const std::string framed = codec::FrameMessage(std::string(100, 'm'));
  const int key = codec::PasswordKey("bench");
  codec::CarrierWriter writer(surface);
  for (const char ch : framed) {
    writer.Put(static_cast<std::uint8_t>(codec::EncodeByteWithKey(static_cast<std::uint8_t>(ch), key)));
  }
}

bool QuarrowCycle(const QString& in, const QString& out) {
  pictures::LoadedPicture loaded = pictures::LoadPicture(in);
  if (loaded.error != pictures::LoadError::None) return false;
  HideHundredCharacters(loaded.image);
  return pictures::SavePicture(loaded.image, out) == pictures::SaveError::None;
}

bool PlainQtCycle(const QString& in, const QString& out) {
  QImage image;
  return image.load(in) && image.save(out, "BMP");
}

void BM_LoadHide100SaveVerified_Bmp4000x3000(benchmark::State& state) {
  const Files& files = BenchFiles();
  for (auto _ : state) {
    if (!QuarrowCycle(files.cover, files.out)) state.SkipWithError("the load, hide, save cycle failed");
  }
}
BENCHMARK(BM_LoadHide100SaveVerified_Bmp4000x3000)->Unit(benchmark::kMillisecond);

void BM_PlainQtLoadSave_Bmp4000x3000(benchmark::State& state) {
  const Files& files = BenchFiles();
  for (auto _ : state) {
    if (!PlainQtCycle(files.cover, files.out)) state.SkipWithError("plain Qt load or save failed");
  }
}
BENCHMARK(BM_PlainQtLoadSave_Bmp4000x3000)->Unit(benchmark::kMillisecond);

// Runs one cycle in a fresh copy of this program and reads back how far its
// resident memory rose above what it held before the cycle.
void PeakMemoryOfCycle(benchmark::State& state, const char* which) {
  const Files& files = BenchFiles();
  double peak = 0;
  for (auto _ : state) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kPeakFlag), QString::fromLatin1(which), files.cover, files.out});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
      state.SkipWithError("the measuring process failed");
      return;
    }
    peak = child.readAllStandardOutput().trimmed().toDouble();
  }
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_over_pixel_buffer"] = peak / kPixelBufferBytes;
}

void BM_PeakMemory_LoadHide100SaveVerified_Bmp4000x3000(benchmark::State& state) {
  PeakMemoryOfCycle(state, "quarrow");
}
BENCHMARK(BM_PeakMemory_LoadHide100SaveVerified_Bmp4000x3000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeakMemory_PlainQtLoadSave_Bmp4000x3000(benchmark::State& state) { PeakMemoryOfCycle(state, "plain"); }
BENCHMARK(BM_PeakMemory_PlainQtLoadSave_Bmp4000x3000)->Iterations(1)->Unit(benchmark::kMillisecond);

double ResidentBytes() {
  long pages = 0;
  long resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

double PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) * 1024.0;
}

int MeasurePeak(const char* which, const QString& in, const QString& out) {
  const double before = ResidentBytes();
  const bool ok = std::strcmp(which, "plain") == 0 ? PlainQtCycle(in, out) : QuarrowCycle(in, out);
  if (!ok) return 1;
  std::printf("%.0f\n", PeakResidentBytes() - before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc == 5 && std::strcmp(argv[1], kPeakFlag) == 0) {
    return MeasurePeak(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
