// The picture-file cycle of a 4000 x 3000 24-bit BMP: load, hide a
// 100-character message, save with the read-back check, beside a plain Qt
// load and save of the same file. The peak memory of each cycle is measured
// in a fresh process and set against the 48 MB pixel buffer.
//
// The PNG save of a 4000 x 3000 photo, with its read-back check, beside
// Qt's PNG writer at its default level and at quality 50, and the writer's
// filter and deflate choices that the save picks from.
//
// Hostile loads beside the plain ones they must stay near: progressive
// JPEGs of many scans (a pass over the picture each), a 200-byte JPEG that
// claims 16384 x 16384, and a 16-bit 12000 x 12000 PNG, whose peak memory is
// set against its 576 MB RGB32 pixel buffer.
#include <benchmark/benchmark.h>

#include <spng.h>
#include <zlib.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTransform>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "HandMadePictures.h"
#include "NoiseImage.h"
#include "ProcessMemory.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "codec/PasswordShift.h"
#include "pictures/LoadPicture.h"
#include "pictures/SavePicture.h"
#include "pictures/PngWriter.h"
#include "pictures/QImageSurface.h"
#include "pictures/SafeReplace.h"

namespace {

using quarrow::testing::PeakResidentBytes;
using quarrow::testing::ResidentBytes;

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
    if (!testing::NoiseImage(kWidth, kHeight, 7).save(f->cover, "BMP")) {
      throw std::runtime_error("cannot write the cover picture");
    }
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

// --- PNG -------------------------------------------------------------------

// A real photo where the test tools are installed: a 3120 x 4208 night
// street from gdk-pixbuf's test images, turned to landscape and cut to
// 4000 x 3000. Elsewhere a made one with a photo's traits: soft light, soft
// forms, one sharp edge and a little sensor noise.
constexpr const char* kRealPhoto = "/usr/libexec/installed-tests/gdk-pixbuf/issue70.jpg";

QImage MadePhoto() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0, 0.8f);
  const auto channel = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const float fy = float(y) / kHeight;
    for (int x = 0; x < kWidth; ++x) {
      const float fx = float(x) / kWidth;
      float light = 150 - 90 * fy + 35 * std::sin(fx * 6.3f + 2 * std::sin(fy * 4.1f)) * std::cos(fy * 5.2f);
      if (fy > 0.55f + 0.05f * std::sin(fx * 9.f)) light -= 45;
      const float n = noise(random);
      row[x] = qRgb(channel(light + 25 * std::sin(fx * 3.1f + fy * 2.f) + n),
                    channel(light * 0.92f + 8 + n + noise(random) * 0.5f),
                    channel(light * 0.75f + 30 * std::cos(fy * 3.3f) + n + noise(random) * 0.5f));
    }
  }
  return image;
}

struct Photo {
  QImage image;
  std::string label;
};

// kind 0: the real photo (empty where it is not installed); 1: the made one.
const Photo& BenchPhoto(int kind) {
  static const Photo* photos = [] {
    auto* p = new Photo[2];
    QImageReader reader(QString::fromLatin1(kRealPhoto));
    QImage real;
    if (reader.read(&real) && real.width() >= kHeight && real.height() >= kWidth) {
      p[0].image =
          real.transformed(QTransform().rotate(90)).copy(0, 0, kWidth, kHeight).convertToFormat(QImage::Format_RGB32);
    }
    p[0].label = "real photo";
    p[1].image = MadePhoto();
    p[1].label = "made photo";
    return p;
  }();
  return photos[kind];
}

// The photo of state's first argument; skips the benchmark where it is
// missing.
const QImage* PhotoOf(benchmark::State& state) {
  const Photo& photo = BenchPhoto(static_cast<int>(state.range(0)));
  state.SetLabel(photo.label);
  if (photo.image.isNull()) {
    state.SkipWithError("the real photo needs gdk-pixbuf-tests (scripts/install-deps --with-test-tools)");
    return nullptr;
  }
  return &photo.image;
}

QString PngOut() { return BenchFiles().dir.filePath("out.png"); }

void QtPng(benchmark::State& state, int quality) {
  const QImage* photo = PhotoOf(state);
  if (photo == nullptr) return;
  for (auto _ : state) {
    QImageWriter writer(PngOut(), "png");
    writer.setQuality(quality);
    if (!writer.write(*photo)) state.SkipWithError("Qt's PNG writer failed");
  }
  state.counters["size_MB"] = double(QFileInfo(PngOut()).size()) / 1e6;
}

void BM_Png_QtWriterDefault_Photo4000x3000(benchmark::State& state) { QtPng(state, -1); }
BENCHMARK(BM_Png_QtWriterDefault_Photo4000x3000)->ArgName("photo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Png_QtWriterQuality50_Photo4000x3000(benchmark::State& state) { QtPng(state, 50); }
BENCHMARK(BM_Png_QtWriterQuality50_Photo4000x3000)->ArgName("photo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// What Save Picture As does: the atomic save, flushed to the disk and read
// back pixel for pixel before it replaces the file.
void BM_Png_SavePictureVerified_Photo4000x3000(benchmark::State& state) {
  const QImage* photo = PhotoOf(state);
  if (photo == nullptr) return;
  for (auto _ : state) {
    if (!pictures::SavePicture(*photo, PngOut(), pictures::SaveType::Png).ok()) state.SkipWithError("the save failed");
  }
  state.counters["size_MB"] = double(QFileInfo(PngOut()).size()) / 1e6;
}
BENCHMARK(BM_Png_SavePictureVerified_Photo4000x3000)->ArgName("photo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

// The save as it was before it deflated on several threads: libspng's
// writer through SafeReplace, then libspng's decoder reading the whole file
// back after it, on one thread.
void BM_Png_SerialSaveVerified_Photo4000x3000(benchmark::State& state) {
  const QImage* photo = PhotoOf(state);
  if (photo == nullptr) return;
  const QByteArray out = QFile::encodeName(PngOut());
  for (auto _ : state) {
    const pictures::SaveResult saved = pictures::SafeReplace(
        out, [photo](QIODevice& device) { return pictures::WritePng(*photo, device); },
        [photo](QIODevice& device) { return pictures::PngFileMatches(device, *photo); });
    if (!saved.ok()) state.SkipWithError("the save failed");
  }
  state.counters["size_MB"] = double(QFileInfo(PngOut()).size()) / 1e6;
}
BENCHMARK(BM_Png_SerialSaveVerified_Photo4000x3000)->ArgName("photo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

// The floor the save is read against: one thread of zlib at level 1 with
// the run-length strategy over the photo's rows, filtered (average) before
// the clock starts, in memory.
void BM_Png_FloorOneThreadZlib_Photo4000x3000(benchmark::State& state) {
  const QImage* photo = PhotoOf(state);
  if (photo == nullptr) return;
  const std::size_t row_bytes = 3 * std::size_t{kWidth} + 1;
  std::vector<unsigned char> filtered(row_bytes * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(photo->constScanLine(y));
    const auto* up = y > 0 ? reinterpret_cast<const QRgb*>(photo->constScanLine(y - 1)) : nullptr;
    unsigned char* out = filtered.data() + row_bytes * static_cast<std::size_t>(y);
    *out++ = 3;
    for (int x = 0; x < kWidth; ++x, out += 3) {
      const QRgb p = row[x];
      const QRgb l = x > 0 ? row[x - 1] : 0;
      const QRgb a = up != nullptr ? up[x] : 0;
      out[0] = static_cast<unsigned char>(qRed(p) - ((qRed(l) + qRed(a)) >> 1));
      out[1] = static_cast<unsigned char>(qGreen(p) - ((qGreen(l) + qGreen(a)) >> 1));
      out[2] = static_cast<unsigned char>(qBlue(p) - ((qBlue(l) + qBlue(a)) >> 1));
    }
  }
  std::vector<unsigned char> deflated(compressBound(static_cast<uLong>(filtered.size())));
  std::size_t size = 0;
  for (auto _ : state) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) {
      state.SkipWithError("zlib failed");
      return;
    }
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    z.next_out = deflated.data();
    z.avail_out = static_cast<uInt>(deflated.size());
    const int r = deflate(&z, Z_FINISH);
    size = z.total_out;
    deflateEnd(&z);
    if (r != Z_STREAM_END) state.SkipWithError("zlib failed");
  }
  state.counters["size_MB"] = double(size) / 1e6;
}
BENCHMARK(BM_Png_FloorOneThreadZlib_Photo4000x3000)->ArgName("photo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

// The writer's choices, each written to memory and checked back: filter
// (libspng's SPNG_FILTER_CHOICE_* flags), zlib level and strategy.
void BM_Png_WriterChoice(benchmark::State& state) {
  const QImage* image = PhotoOf(state);
  if (image == nullptr) return;
  const QImage& photo = *image;
  const pictures::PngSettings settings{static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
                                       static_cast<int>(state.range(3))};
  QByteArray bytes;
  for (auto _ : state) {
    bytes.clear();
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (!pictures::WritePng(photo, out, settings)) state.SkipWithError("the writer failed");
    out.close();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    if (!pictures::PngFileMatches(in, photo)) state.SkipWithError("the PNG does not read back");
  }
  state.counters["size_MB"] = double(bytes.size()) / 1e6;
}
// The save's own choice first.
constexpr pictures::PngSettings kWriterChoices[] = {
    {SPNG_FILTER_CHOICE_AVG, 1, Z_RLE},   {SPNG_FILTER_CHOICE_SUB, 1, Z_RLE},
    {SPNG_FILTER_CHOICE_UP, 1, Z_RLE},    {SPNG_FILTER_CHOICE_PAETH, 1, Z_RLE},
    {SPNG_FILTER_CHOICE_ALL, 1, Z_RLE},   {SPNG_FILTER_CHOICE_AVG, 1, Z_DEFAULT_STRATEGY},
    {SPNG_FILTER_CHOICE_UP, 2, Z_DEFAULT_STRATEGY}, {SPNG_FILTER_CHOICE_NONE, 1, Z_DEFAULT_STRATEGY},
};
BENCHMARK(BM_Png_WriterChoice)
    ->ArgNames({"photo", "filter", "level", "strategy"})
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (const int photo : {0, 1}) {
        for (const pictures::PngSettings& c : kWriterChoices) b->Args({photo, c.filters, c.level, c.strategy});
      }
    })
    ->Unit(benchmark::kMillisecond);

// --- hostile loads ----------------------------------------------------------

struct HostileFiles {
  QTemporaryDir dir;
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) throw std::runtime_error("cannot write");
}

const HostileFiles& Hostile() {
  static const HostileFiles* files = [] {
    auto* f = new HostileFiles;
    WriteFile(f->Path("scans2000-16384.jpg"), quarrow::testing::ProgressiveJpeg(16384, 16384, 2000, true));
    WriteFile(f->Path("scans1000-4000.jpg"), quarrow::testing::ProgressiveJpeg(kWidth, kHeight, 1000, true));
    WriteFile(f->Path("scans100-4000.jpg"), quarrow::testing::ProgressiveJpeg(kWidth, kHeight, 100, false));
    // Two bits a block: as little as a flat picture can take.
    const qint64 blocks = qint64{kWidth / 8} * (kHeight / 8);
    WriteFile(f->Path("plain-4000.jpg"), quarrow::testing::SequentialJpeg(kWidth, kHeight, blocks / 4));
    WriteFile(f->Path("tiny-16384.jpg"), quarrow::testing::SequentialJpeg(16384, 16384, 16));
    if (!quarrow::testing::WritePng(f->Path("deep-12000.png"), {12000, 12000, 16, 2, false},
                                    [](int y, std::vector<std::uint16_t>& s) {
                                      for (std::size_t i = 0; i < s.size(); ++i) {
                                        s[i] = static_cast<std::uint16_t>((i % 192) * 1021 + y * 7);
                                      }
                                    })) {
      throw std::runtime_error("cannot write the deep PNG");
    }
    return f;
  }();
  return *files;
}

void LoadOnce(benchmark::State& state, const char* name, bool refused) {
  const QString path = Hostile().Path(name);
  for (auto _ : state) {
    const pictures::LoadedPicture loaded = pictures::LoadPicture(path);
    if ((loaded.error != pictures::LoadError::None) != refused) state.SkipWithError("the load went the other way");
  }
}

void BM_Load_PlainGreyJpeg_4000x3000(benchmark::State& state) { LoadOnce(state, "plain-4000.jpg", false); }
BENCHMARK(BM_Load_PlainGreyJpeg_4000x3000)->Unit(benchmark::kMillisecond);

void BM_Load_ProgressiveJpegAtTheScanCap_4000x3000(benchmark::State& state) {
  LoadOnce(state, "scans100-4000.jpg", false);
}
BENCHMARK(BM_Load_ProgressiveJpegAtTheScanCap_4000x3000)->Unit(benchmark::kMillisecond);

void BM_Load_Refused_ProgressiveJpeg1000Scans_4000x3000(benchmark::State& state) {
  LoadOnce(state, "scans1000-4000.jpg", true);
}
BENCHMARK(BM_Load_Refused_ProgressiveJpeg1000Scans_4000x3000)->Unit(benchmark::kMillisecond);

void BM_Load_Refused_ProgressiveJpeg2000Scans_16384x16384(benchmark::State& state) {
  LoadOnce(state, "scans2000-16384.jpg", true);
}
BENCHMARK(BM_Load_Refused_ProgressiveJpeg2000Scans_16384x16384)->Unit(benchmark::kMillisecond);

void BM_Load_Refused_TinyJpegClaiming16384x16384(benchmark::State& state) {
  LoadOnce(state, "tiny-16384.jpg", true);
}
BENCHMARK(BM_Load_Refused_TinyJpegClaiming16384x16384)->Unit(benchmark::kMillisecond);

void BM_Load_16BitPng_12000x12000(benchmark::State& state) { LoadOnce(state, "deep-12000.png", false); }
BENCHMARK(BM_Load_16BitPng_12000x12000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PeakMemory_Load16BitPng_12000x12000(benchmark::State& state) {
  const QString path = Hostile().Path("deep-12000.png");
  double peak = 0;
  for (auto _ : state) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kPeakFlag), QStringLiteral("load"), path, path});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
      state.SkipWithError("the measuring process failed");
      return;
    }
    peak = child.readAllStandardOutput().trimmed().toDouble();
  }
  const double pixel_buffer = 12000.0 * 12000.0 * 4;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_over_pixel_buffer"] = peak / pixel_buffer;
}
BENCHMARK(BM_PeakMemory_Load16BitPng_12000x12000)->Iterations(1)->Unit(benchmark::kMillisecond);

int MeasurePeak(const char* which, const QString& in, const QString& out) {
  const double before = ResidentBytes();
  const bool ok = std::strcmp(which, "plain") == 0 ? PlainQtCycle(in, out)
                  : std::strcmp(which, "load") == 0 ? pictures::LoadPicture(in).error == pictures::LoadError::None
                                                    : QuarrowCycle(in, out);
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
