// Pictures at the size limit: one of exactly 2^28 pixels loads, carries a
// message to its last whole pixel triple and reads back; one a row, a column
// or a single pixel above it is refused before decoding, with its size named.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <stdexcept>
#include <string>

#include "HandMadePictures.h"
#include "LoadErrorTexts.h"
#include "PictureFixtures.h"
#include "RobustnessSupport.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "pictures/LoadPicture.h"
#include "pictures/QImageSurface.h"

namespace quarrow::robustness {
namespace {

using quarrow::testing::PngHeaderClaiming;
using quarrow::testing::Put16;
using quarrow::testing::Put32;
using quarrow::testing::WriteBytes;

constexpr int kSide = 16384;  // kSide * kSide == 2^28

// The headers of a 1-bit BMP: file header, info header, two-colour palette.
QByteArray MonoBmpHeader(std::uint32_t width, std::uint32_t height, QRgb zero, QRgb one) {
  const std::uint32_t row = (width + 31) / 32 * 4;
  const std::uint32_t offset = 14 + 40 + 8;
  QByteArray out("BM");
  Put32(out, offset + row * height);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);  // planes
  Put16(out, 1);  // bits per pixel
  Put32(out, 0);  // no compression
  Put32(out, row * height);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 2);
  Put32(out, 0);
  for (const QRgb c : {zero, one}) {
    out.append(static_cast<char>(qBlue(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qRed(c)));
    out.append('\0');
  }
  return out;
}

// The largest picture the program takes, as a 1-bit BMP: 32 MB on disk,
// 1 GiB once loaded as RGB32.
void WriteLargestBmp(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_GT(file.write(MonoBmpHeader(kSide, kSide, qRgb(0x35, 0x9A, 0xC3), qRgb(0xCA, 0x65, 0x3C))), 0);
  QByteArray row(kSide / 8, '\0');
  for (int y = 0; y < kSide; ++y) {
    for (qsizetype i = 0; i < row.size(); ++i) row[i] = static_cast<char>((qsizetype{y} * 131 + i * 29) & 0xFF);
    ASSERT_EQ(file.write(row), row.size());
  }
}

QByteArray GifHeader(std::uint32_t width, std::uint32_t height) {
  QByteArray out("GIF89a");
  Put16(out, width);
  Put16(out, height);
  out.append("\x80\x00\x00", 3);
  out.append(QByteArray(6, '\0'));  // two palette entries
  out.append(',');
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, width);
  Put16(out, height);
  out.append('\0');
  return out;
}

class SizeLimitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Loads the largest picture once for the tests that need it.
  static QImage& Largest(const QString& folder) {
    static QImage picture;
    if (picture.isNull()) {
      const QString path = folder + QStringLiteral("/largest.bmp");
      WriteLargestBmp(path);
      pictures::LoadedPicture loaded = pictures::LoadPicture(path);
      QFile::remove(path);
      EXPECT_EQ(loaded.error, pictures::LoadError::None);
      picture = std::move(loaded.image);
    }
    return picture;
  }

  QTemporaryDir dir_;
};

TEST_F(SizeLimitTest, LargestPictureLoadsCarriesAMessageAndReadsBack) {
  QImage& picture = Largest(dir_.path());
  ASSERT_FALSE(picture.isNull());
  ASSERT_EQ(picture.size(), QSize(kSide, kSide));
  ASSERT_EQ(picture.format(), QImage::Format_RGB32);
  EXPECT_EQ(picture.sizeInBytes(), kMaxImageBytes);

  const std::string message = MixedMessage(200);
  HideWithOperations(picture, message);
  EXPECT_EQ(UnhideWithOperations(picture), message);
}

TEST_F(SizeLimitTest, LastWholeTripleOfTheLargestPictureIsWrittenAndRead) {
  QImage& picture = Largest(dir_.path());
  ASSERT_EQ(picture.size(), QSize(kSide, kSide));
  pictures::QImageSurface surface(picture);
  const std::int64_t pixels = std::int64_t{kSide} * kSide;
  const std::int64_t last = pixels / 3 - 1;  // pixels 3 * last .. 3 * last + 2
  ASSERT_EQ(3 * last + 2, pixels - 2) << "the last pixel lies beyond every whole triple";
  const QRgb corner = picture.pixel(kSide - 1, kSide - 1);

  for (const int code : {0x00, 0xFF, 0xA5, 0x5A}) {
    SCOPED_TRACE(code);
    codec::EmbedCode(surface, last, code);
    EXPECT_EQ(codec::ExtractCode(surface, last), code);
  }
  EXPECT_EQ(picture.pixel(kSide - 1, kSide - 1), corner) << "the pixel after the last triple changed";
  EXPECT_THROW(codec::EmbedCode(surface, last + 1, 1), std::out_of_range);
  EXPECT_EQ(picture.pixel(kSide - 1, kSide - 1), corner);
}

TEST_F(SizeLimitTest, MessageOfTheWholeCapacityOfTheLargestPictureReadsBack) {
  QImage& picture = Largest(dir_.path());
  ASSERT_EQ(picture.size(), QSize(kSide, kSide));
  const std::int64_t capacity = codec::Capacity(std::int64_t{kSide} * kSide);
  // ASCII, so the message box's text is the message itself; the last
  // character lands in the last whole triple.
  std::string message(static_cast<std::size_t>(capacity), 'q');
  message.front() = 'F';
  message.back() = 'L';
  HideWithOperations(picture, message);
  const std::string back = UnhideWithOperations(picture);
  EXPECT_TRUE(back == message) << "the message read back differs (" << back.size() << " characters)";
}

TEST_F(SizeLimitTest, PictureAboveTheLimitIsRefusedWithItsSize) {
  struct Case {
    const char* name;
    const char* file;
    QByteArray bytes;
    int width;
    int height;
  };
  // 2^28 + 2 = 784899 * 342, two pixels too many: the nearest count above
  // the limit whose sides the PNG reader takes (at most a million each).
  const Case cases[] = {
      {"png one column more", "wide.png", PngHeaderClaiming(kSide + 1, kSide), kSide + 1, kSide},
      {"png one row more", "tall.png", PngHeaderClaiming(kSide, kSide + 1), kSide, kSide + 1},
      {"png two pixels more", "pixels.png", PngHeaderClaiming(784899, 342), 784899, 342},
      {"gif one column more", "wide.gif", GifHeader(kSide + 1, kSide), kSide + 1, kSide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path(QLatin1String(c.file));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(path, c.bytes));
    const pictures::LoadedPicture loaded = pictures::LoadPicture(path);
    EXPECT_EQ(loaded.error, pictures::LoadError::TooLarge);
    EXPECT_TRUE(loaded.image.isNull());
    EXPECT_EQ(pictures::LoadErrorText(loaded), quarrow::testing::TooLargeText(c.width, c.height));
  }
}

// The sample value of channel c at (x, y) of the deep pictures below: most
// are not a multiple of 257, so they must round to 8 bits. Each row repeats
// itself every 64 pixels, which keeps the files small and quick to write.
std::uint16_t DeepSample(int x, int y, int c) {
  return static_cast<std::uint16_t>((x % 64) * 1021 + y * 7 + c * 331);
}

// 16-bit pictures within the pixel limit load at any depth: a PNG is decoded
// a row at a time, never as a 16-bit picture in memory (12000 x 12000 at 8
// bytes a pixel would be 1.15 GB beside the 576 MB result).
TEST_F(SizeLimitTest, DeepPngsWithinTheLimitLoadWithTheirPixels) {
  struct Case {
    const char* name;
    quarrow::testing::PngLayout layout;
  };
  const Case cases[] = {
      {"16-bit RGB, 12000 x 12000", {12000, 12000, 16, 2, false}},
      {"16-bit grey at the limit, 16384 x 16384", {kSide, kSide, 16, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const quarrow::testing::PngLayout& layout = c.layout;
    const int channels = quarrow::testing::PngChannels(layout.colour_type);
    const QString path = Path(QStringLiteral("deep.png"));
    ASSERT_TRUE(quarrow::testing::WritePng(path, layout, [&](int y, std::vector<std::uint16_t>& s) {
      for (int x = 0; x < layout.width; ++x) {
        for (int ch = 0; ch < channels; ++ch) {
          // Opaque, so that the values come through rounded, not blended.
          s[static_cast<std::size_t>(x) * channels + ch] = ch == 3 ? 65535 : DeepSample(x, y, ch);
        }
      }
    }));
    pictures::LoadedPicture loaded = pictures::LoadPicture(path);
    QFile::remove(path);
    ASSERT_EQ(loaded.error, pictures::LoadError::None) << pictures::LoadErrorText(loaded);
    ASSERT_EQ(loaded.image.size(), QSize(layout.width, layout.height));
    ASSERT_EQ(loaded.image.format(), QImage::Format_RGB32);
    const auto eight = [](std::uint16_t v) { return (v * 255 + 32767) / 65535; };
    std::mt19937 random(5);
    for (int probe = 0; probe < 2000; ++probe) {
      const int x = probe < 2 ? probe * (layout.width - 1) : static_cast<int>(random() % layout.width);
      const int y = probe < 2 ? probe * (layout.height - 1) : static_cast<int>(random() % layout.height);
      const bool grey = channels < 3;
      const QRgb expected = qRgb(eight(DeepSample(x, y, 0)), eight(DeepSample(x, y, grey ? 0 : 1)),
                                 eight(DeepSample(x, y, grey ? 0 : 2)));
      ASSERT_EQ(loaded.image.pixel(x, y), expected) << "at " << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace quarrow::robustness
