// Pictures at the size limit: one of exactly 2^28 pixels loads, carries a
// message to its last whole pixel triple and reads back; one a row, a column
// or a single pixel above it is refused before decoding, with its size named.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <string>

#include "FakeServices.h"
#include "RobustnessSupport.h"
#include "codec/Carrier.h"
#include "operations/Notices.h"
#include "operations/Operations.h"
#include "window/PictureFiles.h"
#include "window/QImageSurface.h"

namespace quarrow::robustness {
namespace {

constexpr int kSide = 16384;  // kSide * kSide == 2^28

void Put16(QByteArray& out, std::uint32_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(QByteArray& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Put32BigEndian(QByteArray& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

std::uint32_t Crc32(const QByteArray& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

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

void PutChunk(QByteArray& png, const char* type, const QByteArray& data) {
  Put32BigEndian(png, static_cast<std::uint32_t>(data.size()));
  const QByteArray body = QByteArray(type) + data;
  png.append(body);
  Put32BigEndian(png, Crc32(body));
}

// A PNG start claiming width x height with a token of image data: the
// reader tells the size from it, but the pixels are not there.
QByteArray PngHeader(std::uint32_t width, std::uint32_t height) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr;
  Put32BigEndian(ihdr, width);
  Put32BigEndian(ihdr, height);
  ihdr.append("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  PutChunk(png, "IHDR", ihdr);
  PutChunk(png, "IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  PutChunk(png, "IEND", {});
  return png;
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

std::string OnlyBox(const fakes::FakeServices& services) {
  const auto boxes = services.Boxes();
  if (boxes.size() != 1 || services.calls.size() != 1) return "(" + std::to_string(services.calls.size()) + " calls)";
  return boxes.front().prompt;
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
      window::LoadedPicture loaded = window::LoadPicture(path);
      QFile::remove(path);
      EXPECT_EQ(loaded.error, window::LoadError::None);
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
  {
    fakes::FakeServices services;
    services.SetPicture(std::make_unique<window::QImageSurface>(picture));
    services.password = kPassword;
    services.message = message;
    operations::Operations(services).HideMessage();
    EXPECT_EQ(OnlyBox(services), operations::NoticeText(operations::Notice::Hidden).prompt);
  }
  fakes::FakeServices services;
  services.SetPicture(std::make_unique<window::QImageSurface>(picture));
  services.password = kPassword;
  operations::Operations(services).UnhideMessage();
  EXPECT_EQ(OnlyBox(services), operations::NoticeText(operations::Notice::Retrieved).prompt);
  EXPECT_EQ(services.message, message);
}

TEST_F(SizeLimitTest, LastWholeTripleOfTheLargestPictureIsWrittenAndRead) {
  QImage& picture = Largest(dir_.path());
  ASSERT_EQ(picture.size(), QSize(kSide, kSide));
  window::QImageSurface surface(picture);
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
  {
    fakes::FakeServices services;
    services.record_pump_values = false;
    services.SetPicture(std::make_unique<window::QImageSurface>(picture));
    services.password = kPassword;
    services.message = message;
    operations::Operations(services).HideMessage();
    EXPECT_EQ(OnlyBox(services), operations::NoticeText(operations::Notice::Hidden).prompt);
  }
  fakes::FakeServices services;
  services.record_pump_values = false;
  services.SetPicture(std::make_unique<window::QImageSurface>(picture));
  services.password = kPassword;
  operations::Operations(services).UnhideMessage();
  EXPECT_EQ(OnlyBox(services), operations::NoticeText(operations::Notice::Retrieved).prompt);
  EXPECT_TRUE(services.message == message) << "the message read back differs (" << services.message.size()
                                           << " characters)";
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
      {"png one column more", "wide.png", PngHeader(kSide + 1, kSide), kSide + 1, kSide},
      {"png one row more", "tall.png", PngHeader(kSide, kSide + 1), kSide, kSide + 1},
      {"png two pixels more", "pixels.png", PngHeader(784899, 342), 784899, 342},
      {"gif one column more", "wide.gif", GifHeader(kSide + 1, kSide), kSide + 1, kSide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path(QLatin1String(c.file));
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(c.bytes), c.bytes.size());
    }
    const window::LoadedPicture loaded = window::LoadPicture(path);
    EXPECT_EQ(loaded.error, window::LoadError::TooLarge);
    EXPECT_TRUE(loaded.image.isNull());
    EXPECT_EQ(window::LoadErrorText(loaded), "Sorry ! There was an error in loading the picture.\r\n"
                                             "The picture is too large (" +
                                                 std::to_string(c.width) + " x " + std::to_string(c.height) +
                                                 " pixels).");
  }
}

}  // namespace
}  // namespace quarrow::robustness
