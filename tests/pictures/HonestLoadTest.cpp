// Loading tells the truth about a file: a picture whose data ends early is a
// load error in every format, JPEGs that would cost far more than their size
// are refused, SVG is never loaded, pictures of any bit depth load, every
// refusal names its cause, and the decoders say nothing on the terminal.
// Every fixture is made here or by the test kit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "HandMadePictures.h"
#include "LoadErrorTexts.h"
#include "PictureFixtures.h"
#include "pictures/PictureFiles.h"
#include "pictures/PictureSize.h"

namespace quarrow::pictures {
namespace {

using quarrow::testing::FirstDifference;
using quarrow::testing::NoiseImage;
using quarrow::testing::PngLayout;
using quarrow::testing::ReadAll;
using quarrow::testing::WriteBytes;

QByteArray Encode(const QImage& image, const char* format, int quality = -1, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  if (!writer.write(image)) return {};
  return bytes;
}

std::vector<std::uint8_t> NoiseIndexes(int width, int height, int colours, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width) * height);
  // Runs of a few equal pixels among single ones, as pictures have.
  for (std::size_t i = 0; i < indexes.size();) {
    const std::uint8_t value = static_cast<std::uint8_t>(random() % colours);
    const std::size_t run = random() % 3 == 0 ? 1 + random() % 7 : 1;
    for (std::size_t k = 0; k < run && i < indexes.size(); ++k) indexes[i++] = value;
  }
  return indexes;
}

std::vector<QRgb> Palette(int colours, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<QRgb> palette;
  for (int i = 0; i < colours; ++i) palette.push_back(0xFF000000u | (random() & 0xFFFFFFu));
  return palette;
}

QImage FromIndexes(const std::vector<std::uint8_t>& indexes, int width, int height, const std::vector<QRgb>& palette) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, palette[indexes[static_cast<std::size_t>(y) * width + x]]);
  }
  return image;
}

std::string ReasonOf(const LoadedPicture& loaded) {
  const std::string text = LoadErrorText(loaded);
  const std::size_t at = text.find("\r\nReason : ");
  return at == std::string::npos ? std::string() : text.substr(at + 11);
}

class HonestLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QByteArray FileOf(const PngLayout& layout, const quarrow::testing::PngRow& row) {
    const QString path = Path("made.png");
    [&] { ASSERT_TRUE(quarrow::testing::WritePng(path, layout, row)) << path.toStdString(); }();
    return ReadAll(path);
  }

  QTemporaryDir dir_;
};

// --- cut short -----------------------------------------------------------

struct CutCase {
  const char* name;
  const char* file;
  QByteArray bytes;
};

TEST_F(HonestLoadTest, PicturesCutShortAreLoadErrorsInEveryFormat) {
  const QImage noise = NoiseImage(96, 64, 3);
  const std::vector<std::uint8_t> indexes = NoiseIndexes(96, 64, 256, 4);
  const std::vector<std::uint8_t> sixteen = NoiseIndexes(96, 64, 16, 5);
  const std::vector<QRgb> palette = Palette(256, 6);
  QImage mono = noise.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  const std::vector<CutCase> cases = {
      {"png", "a.png", Encode(noise, "png")},
      {"interlaced 16-bit png", "b.png",
       FileOf({96, 64, 16, 6, true},
              [](int y, std::vector<std::uint16_t>& s) {
                for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint16_t>(i * 977 + std::size_t(y) * 31);
              })},
      {"bmp", "a.bmp", Encode(noise, "bmp")},
      {"bmp with the OS/2 header", "os2.bmp", quarrow::testing::Os2Bmp(noise)},
      {"8-bit run-length bmp", "rle8.bmp", quarrow::testing::RunLengthBmp(indexes, 96, 64, palette, false)},
      {"4-bit run-length bmp", "rle4.bmp", quarrow::testing::RunLengthBmp(sixteen, 96, 64, palette, true)},
      {"jpeg", "a.jpg", Encode(noise, "jpeg", 90)},
      {"progressive jpeg", "p.jpg", Encode(noise, "jpeg", 90, true)},
      {"gif", "a.gif", quarrow::testing::LzwGif(indexes, 96, 64, palette)},
      {"interlaced gif", "i.gif", quarrow::testing::LzwGif(indexes, 96, 64, palette, true, true)},
      {"tiff", "a.tif", Encode(noise, "tiff")},
      {"webp", "a.webp", Encode(noise, "webp", 100)},
      {"xbm", "a.xbm", Encode(mono, "xbm")},
      {"ppm", "a.ppm", Encode(noise, "ppm")},
      {"ico", "a.ico", Encode(noise.copy(0, 0, 64, 64), "ico")},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 64) << "could not make the file";
    const QString path = Path(QString::fromLatin1(c.file));
    WriteBytes(path, c.bytes);
    const LoadedPicture whole = LoadPicture(path);
    ASSERT_EQ(whole.error, LoadError::None) << LoadErrorText(whole);
    for (const int percent : {25, 50, 75, 90}) {
      SCOPED_TRACE(std::to_string(percent) + " %");
      WriteBytes(path, c.bytes.left(c.bytes.size() * percent / 100));
      const LoadedPicture cut = LoadPicture(path);
      EXPECT_EQ(cut.error, LoadError::Undecodable);
      EXPECT_TRUE(cut.image.isNull()) << "a cut picture loaded";
      EXPECT_NE(cut.cause.kind, LoadCause::Kind::Unknown) << "no cause given";
    }
  }
}

// A progressive JPEG cut where one scan ends and the next begins decodes
// without a warning: a complete but blurred picture.
TEST_F(HonestLoadTest, ProgressiveJpegCutBetweenItsScansIsALoadError) {
  const QByteArray jpeg = Encode(NoiseImage(64, 48, 9), "jpeg", 90, true);
  std::vector<qsizetype> scan_starts;
  for (qsizetype at = jpeg.indexOf("\xFF\xDA"); at >= 0; at = jpeg.indexOf("\xFF\xDA", at + 2))
    scan_starts.push_back(at);
  ASSERT_GE(scan_starts.size(), 3u) << "Qt's writer made no progressive JPEG";
  const QString path = Path("p.jpg");
  for (std::size_t k = 1; k < scan_starts.size(); ++k) {
    SCOPED_TRACE("cut before scan " + std::to_string(k + 1));
    WriteBytes(path, jpeg.left(scan_starts[k]));
    const LoadedPicture cut = LoadPicture(path);
    EXPECT_EQ(cut.error, LoadError::Undecodable);
    EXPECT_EQ(cut.cause.kind, LoadCause::Kind::CutShort);
  }
}

TEST_F(HonestLoadTest, JpegWhoseDataCannotHoldItsSizeIsALoadError) {
  // 64 x 64 is 64 blocks, 2 bits each at the least: 16 bytes.
  WriteBytes(Path("fits.jpg"), quarrow::testing::SequentialJpeg(64, 64, 16));
  const LoadedPicture fits = LoadPicture(Path("fits.jpg"));
  ASSERT_EQ(fits.error, LoadError::None) << LoadErrorText(fits);
  EXPECT_EQ(fits.image.size(), QSize(64, 64));

  // A 200-byte file that claims 16384 x 16384; decoded, it is a 1 GiB grey
  // picture.
  const QByteArray tiny = quarrow::testing::SequentialJpeg(16384, 16384, 16);
  ASSERT_LT(tiny.size(), 256);
  WriteBytes(Path("tiny.jpg"), tiny);
  const LoadedPicture claimed = LoadPicture(Path("tiny.jpg"));
  EXPECT_EQ(claimed.error, LoadError::Undecodable);
  EXPECT_EQ(claimed.cause.kind, LoadCause::Kind::CutShort);
  EXPECT_TRUE(claimed.image.isNull());
}

// A marker inside a scan: libjpeg warns and fills the rest in grey.
TEST_F(HonestLoadTest, JpegWhoseDecoderFillsInMissingDataIsALoadError) {
  QByteArray jpeg = Encode(NoiseImage(64, 64, 10), "jpeg", 90);
  const qsizetype scan = jpeg.indexOf("\xFF\xDA");
  ASSERT_GT(scan, 0);
  const qsizetype end = jpeg.size() - 2;
  jpeg.remove(scan + (end - scan) / 2, (end - scan) / 4);  // a quarter of the data gone, the end marker kept
  WriteBytes(Path("holed.jpg"), jpeg);
  const LoadedPicture holed = LoadPicture(Path("holed.jpg"));
  EXPECT_EQ(holed.error, LoadError::Undecodable);
  EXPECT_EQ(holed.cause.kind, LoadCause::Kind::Decoder);
  EXPECT_NE(ReasonOf(holed).find("Corrupt JPEG data"), std::string::npos) << ReasonOf(holed);
}

// --- cost bounded by the pixels ------------------------------------------

TEST_F(HonestLoadTest, JpegOfMoreScansThanTheCapIsRefusedBeforeDecoding) {
  WriteBytes(Path("at-cap.jpg"), quarrow::testing::ProgressiveJpeg(64, 64, kMaxJpegScans, false));
  const LoadedPicture at_cap = LoadPicture(Path("at-cap.jpg"));
  ASSERT_EQ(at_cap.error, LoadError::None) << LoadErrorText(at_cap);
  EXPECT_EQ(at_cap.image.size(), QSize(64, 64));

  struct Case {
    const char* name;
    QByteArray bytes;
    qint64 scans;
  };
  const Case cases[] = {
      {"one above the cap", quarrow::testing::ProgressiveJpeg(64, 64, kMaxJpegScans + 1, false), kMaxJpegScans + 1},
      // 20 KB that cost a full pass over a 1024 x 1024 picture per scan.
      {"2000 empty scans", quarrow::testing::ProgressiveJpeg(1024, 1024, 2000, true), 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("scans.jpg"), c.bytes);
    const LoadedPicture refused = LoadPicture(Path("scans.jpg"));
    EXPECT_EQ(refused.error, LoadError::Undecodable);
    EXPECT_EQ(refused.cause.kind, LoadCause::Kind::TooManyScans);
    EXPECT_EQ(refused.cause.count, c.scans);
    EXPECT_TRUE(refused.image.isNull());
  }
  WriteBytes(Path("scans.jpg"), quarrow::testing::ProgressiveJpeg(1024, 1024, 2000, true));
  EXPECT_EQ(LoadErrorText(LoadPicture(Path("scans.jpg"))),
            quarrow::testing::RefusedText(quarrow::testing::Cause(LoadCause::Kind::TooManyScans, 0, 2000)));
}

// --- every depth and layout loads with its pixels --------------------------

inline int Round16(int v) { return (v * 255 + 32767) / 65535; }

TEST_F(HonestLoadTest, PngOfEveryDepthAndLayoutLoadsWithEveryPixel) {
  struct Case {
    const char* name;
    PngLayout layout;
  };
  // Odd sizes, so that every interlace pass has a ragged edge.
  const Case cases[] = {
      {"16-bit RGB", {13, 11, 16, 2, false}},         {"16-bit RGBA", {13, 11, 16, 6, false}},
      {"16-bit grey", {13, 11, 16, 0, false}},        {"16-bit grey and alpha", {13, 11, 16, 4, false}},
      {"8-bit RGBA", {13, 11, 8, 6, false}},          {"8-bit grey", {13, 11, 8, 0, false}},
      {"interlaced 8-bit RGB", {13, 11, 8, 2, true}}, {"interlaced 16-bit RGBA", {29, 17, 16, 6, true}},
      {"interlaced 1 x 1", {1, 1, 8, 2, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PngLayout& layout = c.layout;
    const int channels = quarrow::testing::PngChannels(layout.colour_type);
    const int top = layout.bit_depth == 16 ? 65535 : 255;
    // Opaque pixels, clear ones and a range between.
    auto value = [&](int x, int y, int channel) {
      const int alpha_channel = (layout.colour_type & 4) != 0 ? channels - 1 : -1;
      if (channel == alpha_channel) return (x % 3 == 0) ? top : (x % 3 == 1 ? 0 : (y * 4099 + x * 131) % (top + 1));
      return (x * 7919 + y * 104729 + channel * 15485863) % (top + 1);
    };
    const QString path = Path("depth.png");
    ASSERT_TRUE(quarrow::testing::WritePng(path, layout, [&](int y, std::vector<std::uint16_t>& s) {
      for (int x = 0; x < layout.width; ++x)
        for (int ch = 0; ch < channels; ++ch)
          s[static_cast<std::size_t>(x) * channels + ch] = static_cast<std::uint16_t>(value(x, y, ch));
    }));
    const LoadedPicture loaded = LoadPicture(path);
    ASSERT_EQ(loaded.error, LoadError::None) << LoadErrorText(loaded);
    ASSERT_EQ(loaded.image.format(), QImage::Format_RGB32);
    QImage expected(layout.width, layout.height, QImage::Format_RGB32);
    for (int y = 0; y < layout.height; ++y) {
      for (int x = 0; x < layout.width; ++x) {
        const bool grey = layout.colour_type == 0 || layout.colour_type == 4;
        double rgb[3];
        for (int ch = 0; ch < 3; ++ch) rgb[ch] = value(x, y, grey ? 0 : ch);
        const double alpha = (layout.colour_type & 4) != 0 ? value(x, y, channels - 1) / double(top) : 1.0;
        const int background[3] = {qRed(kBackground), qGreen(kBackground), qBlue(kBackground)};
        int out[3];
        for (int ch = 0; ch < 3; ++ch) {
          const double mixed = rgb[ch] * alpha + background[ch] * (top / 255.0) * (1 - alpha);
          out[ch] = static_cast<int>(top == 255 ? std::lround(mixed) : Round16(static_cast<int>(std::lround(mixed))));
        }
        expected.setPixel(x, y, qRgb(out[0], out[1], out[2]));
      }
    }
    EXPECT_EQ(FirstDifference(expected, loaded.image, 1), "");
    // Opaque pixels keep their values exactly.
    if ((layout.colour_type & 4) != 0) {
      for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; x += 3)
          ASSERT_EQ(loaded.image.pixel(x, y), expected.pixel(x, y)) << x << ", " << y;
    } else {
      EXPECT_EQ(FirstDifference(expected, loaded.image), "");
    }
  }
}

TEST_F(HonestLoadTest, GifOfEveryLzwLayoutLoadsWithEveryPixel) {
  struct Case {
    const char* name;
    int width, height, colours;
    bool clear_when_full, interlaced;
  };
  // 256 colours over 240 x 180 fill the 4096-entry table many times over.
  const Case cases[] = {
      {"256 colours, table cleared when full", 240, 180, 256, true, false},
      {"256 colours, full table kept", 240, 180, 256, false, false},
      {"interlaced", 61, 37, 256, true, true},
      {"4 colours", 77, 33, 4, true, false},
      {"2 colours", 50, 9, 2, false, false},
      {"one pixel", 1, 1, 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> indexes = NoiseIndexes(c.width, c.height, c.colours, 11);
    const std::vector<QRgb> palette = Palette(c.colours, 12);
    WriteBytes(Path("lzw.gif"),
               quarrow::testing::LzwGif(indexes, c.width, c.height, palette, c.clear_when_full, c.interlaced));
    const LoadedPicture loaded = LoadPicture(Path("lzw.gif"));
    ASSERT_EQ(loaded.error, LoadError::None) << LoadErrorText(loaded);
    EXPECT_EQ(FirstDifference(FromIndexes(indexes, c.width, c.height, palette), loaded.image), "");
  }
}

TEST_F(HonestLoadTest, RunLengthAndOldHeaderBmpsLoadWithEveryPixel) {
  const std::vector<QRgb> palette = Palette(256, 13);
  for (const bool four_bits : {false, true}) {
    SCOPED_TRACE(four_bits ? "4-bit" : "8-bit");
    const std::vector<std::uint8_t> indexes = NoiseIndexes(45, 23, four_bits ? 16 : 256, 14);
    WriteBytes(Path("rle.bmp"), quarrow::testing::RunLengthBmp(indexes, 45, 23, palette, four_bits));
    const LoadedPicture loaded = LoadPicture(Path("rle.bmp"));
    ASSERT_EQ(loaded.error, LoadError::None) << LoadErrorText(loaded);
    EXPECT_EQ(FirstDifference(FromIndexes(indexes, 45, 23, palette), loaded.image), "");
  }
  const QImage noise = NoiseImage(33, 17, 15);
  WriteBytes(Path("os2.bmp"), quarrow::testing::Os2Bmp(noise));
  const LoadedPicture os2 = LoadPicture(Path("os2.bmp"));
  ASSERT_EQ(os2.error, LoadError::None) << LoadErrorText(os2);
  EXPECT_EQ(FirstDifference(noise, os2.image), "");
}

// --- vector pictures -------------------------------------------------------

TEST_F(HonestLoadTest, SvgIsNeverLoadedSoItsReferencesAreNeverFollowed) {
  QImage secret(8, 8, QImage::Format_RGB32);
  secret.fill(qRgb(200, 10, 10));
  WriteBytes(Path("secret.png"), Encode(secret, "png"));
  const QByteArray absolute = QFile::encodeName(Path("secret.png"));
  const auto svg = [](const QByteArray& href) {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='8' "
           "height='8'><image x='0' y='0' width='8' height='8' xlink:href='" +
           href + "'/></svg>";
  };
  struct Case {
    const char* name;
    const char* file;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"a local path", "path.svg", svg(absolute)},
      {"a file URL", "url.svg", svg("file://" + absolute)},
      {"a name beside it", "near.svg", svg("secret.png")},
      {"no reference at all", "plain.svg",
       "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8' fill='blue'/></svg>"},
      {"an SVG named .png", "vector.png", svg(absolute)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path(QString::fromLatin1(c.file)), c.bytes);
    const LoadedPicture loaded = LoadPicture(Path(QString::fromLatin1(c.file)));
    EXPECT_EQ(loaded.error, LoadError::Undecodable);
    EXPECT_TRUE(loaded.image.isNull()) << "the SVG was drawn";
    EXPECT_EQ(loaded.cause.kind, LoadCause::Kind::VectorPicture);
    EXPECT_EQ(LoadErrorText(loaded), quarrow::testing::RefusedText(LoadCause::Kind::VectorPicture));
  }
}

// --- the decoders keep quiet -----------------------------------------------

// Everything written to the standard error while it lives.
class StandardErrorCapture {
 public:
  StandardErrorCapture() : file_(std::tmpfile()) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(::fileno(file_), 2);
  }
  ~StandardErrorCapture() { Finish(); }
  std::string Finish() {
    if (saved_ < 0) return text_;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    std::rewind(file_);
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text_.append(buffer, n);
    std::fclose(file_);
    return text_;
  }

 private:
  std::FILE* file_;
  int saved_ = -1;
  std::string text_;
};

// An uncompressed TIFF of one strip: width x height, `samples` samples of
// `bits` bits a pixel (grey for one, RGB for three), its data zero bytes
// (data_bytes of them, what the size needs or fewer), and a tag libtiff
// does not know when unknown_tag.
QByteArray Tiff(quint32 width, quint32 height, quint16 bits, quint16 samples, quint32 data_bytes, bool unknown_tag) {
  QByteArray out("II*\0\x08\0\0\0", 8);
  struct Entry {
    quint16 tag, type;
    quint32 count, value;
  };
  const quint16 count = unknown_tag ? 10 : 9;
  const quint32 data_at = 8 + 2 + count * 12 + 4;
  const quint32 strip_bytes = width * height * samples * (bits / 8);
  std::vector<Entry> entries = {{256, 4, 1, width},
                                {257, 4, 1, height},
                                {258, 3, 1, bits},
                                {259, 3, 1, 1},
                                {262, 3, 1, samples == 3 ? 2u : 1u},
                                {273, 4, 1, data_at},
                                {277, 3, 1, samples},
                                {278, 4, 1, height},
                                {279, 4, 1, strip_bytes}};
  if (unknown_tag) entries.push_back({65000, 3, 1, 7});
  auto put = [&out](quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(count, 2);
  for (const Entry& e : entries) {
    put(e.tag, 2);
    put(e.type, 2);
    put(e.count, 4);
    // Values of 16 bits sit in the entry's first two bytes.
    put(e.value, 4);
  }
  put(0, 4);
  out.append(QByteArray(static_cast<qsizetype>(data_bytes), '\x40'));
  return out;
}

QByteArray TiffWithAnUnknownTag() { return Tiff(4, 2, 8, 1, 8, true); }

// Qt's TIFF reader decodes 16-bit colour at 8 bytes a pixel, into a buffer
// of at most 1088 MiB: 142,606,336 pixels.
TEST_F(HonestLoadTest, DeepTiffAboveWhatItsDecoderCanHoldIsTooLarge) {
  WriteBytes(Path("deep.tif"), Tiff(12000, 12000, 16, 3, 16, false));
  const LoadedPicture refused = LoadPicture(Path("deep.tif"));
  EXPECT_EQ(refused.error, LoadError::TooLarge);
  EXPECT_EQ(LoadErrorText(refused), quarrow::testing::TooLargeText(12000, 12000));

  WriteBytes(Path("small.tif"), Tiff(40, 30, 16, 3, 40 * 30 * 6, false));
  const LoadedPicture small = LoadPicture(Path("small.tif"));
  ASSERT_EQ(small.error, LoadError::None) << LoadErrorText(small);
  EXPECT_EQ(small.image.pixel(39, 29), qRgb(64, 64, 64));  // 0x4040 rounds to 0x40
}

TEST_F(HonestLoadTest, DecodersSayNothingOnTheTerminalWhetherTheLoadSucceedsOrNot) {
  QByteArray jpeg = Encode(NoiseImage(32, 32, 16), "jpeg", 90);
  jpeg.insert(jpeg.size() - 2, QByteArray("\x01\x02\x03", 3));  // stray bytes before the end marker
  QByteArray png = Encode(NoiseImage(32, 32, 17), "png");
  // A text chunk whose checksum is wrong, after the header.
  png.insert(33, QByteArray("\x00\x00\x00\x04tEXtabc\x00\xDE\xAD\xBE\xEF", 16));
  struct Case {
    const char* name;
    const char* file;
    QByteArray bytes;
    bool loads;
  };
  const Case cases[] = {
      {"tiff with an unknown tag", "tag.tif", TiffWithAnUnknownTag(), true},
      {"jpeg with stray bytes", "stray.jpg", jpeg, true},
      {"png with a damaged text chunk", "text.png", png, true},
      {"tiff cut short", "cut.tif", TiffWithAnUnknownTag().left(60), false},
      {"jpeg cut short", "cut.jpg", jpeg.left(jpeg.size() / 2) + "\xFF\xD9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path(QString::fromLatin1(c.file)), c.bytes);
    StandardErrorCapture capture;
    const LoadedPicture loaded = LoadPicture(Path(QString::fromLatin1(c.file)));
    const std::string said = capture.Finish();
    EXPECT_EQ(loaded.error == LoadError::None, c.loads) << LoadErrorText(loaded);
    EXPECT_EQ(said, "") << "the decoders spoke on the terminal";
    StandardErrorCapture header_capture;
    PictureSizeFromHeader(QFile::encodeName(Path(QString::fromLatin1(c.file))));
    EXPECT_EQ(header_capture.Finish(), "") << "the readers of the header spoke on the terminal";
    if (!c.loads) {
      EXPECT_NE(loaded.cause.kind, LoadCause::Kind::Unknown);
    }
  }
}

TEST_F(HonestLoadTest, TheDecodersReasonIsTheCause) {
  QByteArray png = Encode(NoiseImage(16, 16, 18), "png");
  const qsizetype idat = png.indexOf("IDAT");
  ASSERT_GT(idat, 4);
  const qsizetype crc_at = idat + 4 + qFromBigEndian<quint32>(png.constData() + idat - 4);
  png[crc_at] = static_cast<char>(png[crc_at] ^ 0x40);  // the data no longer matches its checksum
  WriteBytes(Path("crc.png"), png);
  const LoadedPicture damaged = LoadPicture(Path("crc.png"));
  EXPECT_EQ(damaged.error, LoadError::Undecodable);
  EXPECT_EQ(damaged.cause.kind, LoadCause::Kind::Decoder);
  EXPECT_EQ(ReasonOf(damaged), "Invalid chunk checksum.");

  WriteBytes(Path("cut.tif"), TiffWithAnUnknownTag().left(60));
  const LoadedPicture tiff = LoadPicture(Path("cut.tif"));
  EXPECT_EQ(tiff.error, LoadError::Undecodable);
  EXPECT_EQ(tiff.cause.kind, LoadCause::Kind::Decoder);
  EXPECT_FALSE(ReasonOf(tiff).empty());
}

}  // namespace
}  // namespace quarrow::pictures
