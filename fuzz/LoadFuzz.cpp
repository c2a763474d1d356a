// The load path over any file: the input, less its first byte, is written to
// a file whose name ends in the suffix that byte chooses, and loaded with
// LoadPicture. A load either gives an RGB32 picture within the size limit,
// or one of its errors and no picture; a picture too large names its size;
// the error text is at most three lines, the decoder's words in its reason
// line holding no control characters.
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "pictures/LoadPicture.h"

namespace {

using namespace quarrow;

// Suffixes the reader's plugins know (some formats have no signature and
// are found by name), and none.
constexpr const char* kSuffixes[] = {"",     ".png", ".bmp", ".gif", ".jpg", ".tga", ".tif",  ".webp",
                                     ".ico", ".ppm", ".pgm", ".pbm", ".xpm", ".xbm", ".icns", ".wbmp",
                                     ".svg", ".cur", ".jpeg", ".tiff"};
constexpr std::size_t kSuffixCount = sizeof kSuffixes / sizeof kSuffixes[0];

std::unique_ptr<QTemporaryDir> folder;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "load fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The image plugins need an application object; it lives as long as the
  // process, like the fuzzer's own arguments it refers to.
  new QGuiApplication(*argc, *argv);
  folder = std::make_unique<QTemporaryDir>();
  if (!folder->isValid()) Fail("no temporary folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QString path = folder->filePath(QStringLiteral("input") + QLatin1String(kSuffixes[data[0] % kSuffixCount]));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail("cannot write the input file");
    const auto length = static_cast<qint64>(size - 1);
    if (file.write(reinterpret_cast<const char*>(data + 1), length) != length) Fail("cannot write the input file");
  }

  const pictures::LoadedPicture loaded = pictures::LoadPicture(path);
  QFile::remove(path);
  const qint64 pixels = qint64{loaded.image.width()} * loaded.image.height();
  switch (loaded.error) {
    case pictures::LoadError::None:
      if (loaded.image.isNull() || pixels <= 0) Fail("a load without error gave no picture");
      if (loaded.image.format() != QImage::Format_RGB32) Fail("a loaded picture is not RGB32");
      if (pixels > pictures::kMaxPicturePixels) Fail("a picture above the size limit loaded");
      if (loaded.image.sizeInBytes() > qint64{4} * pictures::kMaxPicturePixels) Fail("a picture holds too much memory");
      break;
    case pictures::LoadError::TooLarge:
      if (!loaded.image.isNull()) Fail("a refused picture came with pixels");
      // Too large for the pixel limit, or for what the decoders can hold at
      // the picture's depth, width, height or layout: either way its size
      // is named.
      if (loaded.size.width() <= 0 || loaded.size.height() <= 0) Fail("a picture called too large names no size");
      break;
    case pictures::LoadError::NotARegularFile:
      Fail("a regular file was taken for something else");
    case pictures::LoadError::Undecodable:
      if (!loaded.image.isNull()) Fail("a refused picture came with pixels");
      break;
  }
  if (loaded.error != pictures::LoadError::None) {
    const std::string text = pictures::LoadErrorText(loaded);
    int breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++breaks;
        ++i;
      } else if (c < 0x20 || c == 0x7F) {
        Fail("a control character in the load error text");
      }
    }
    if (breaks > 2) Fail("a load error text of more than three lines");
  }
  return 0;
}
