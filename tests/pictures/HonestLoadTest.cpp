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
#include "pictures/LoadPicture.h"
#include "pictures/PictureSize.h"

namespace quarrow::pictures {
namespace {

using quarrow::testing::FirstDifference;
using quarrow::testing::NoiseImage;
using quarrow::testing::PngLayout;
using quarrow::testing::ReadAll;
using quarrow::testing::WriteBytes;

// Qt's default quality is used when quality stays -1. An empty result means that Qt has no writer
// for the format or could not store the picture; the callers find that out from the size of the
// bytes or from a marker they search for, as nothing is reported here.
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

// Each value is below colours, so a palette of that many entries covers it; colours may be 256 at
// most, or the cast to 8 bits would fold values together. The numbers are taken straight from the
// generator by remainder, not through a distribution, so a seed gives the same picture with every
// standard library.
std::vector<std::uint8_t> NoiseIndexes(int width, int height, int colours, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width) * height);
  // Runs of a few equal pixels among single ones, as pictures have.
  for (std::size_t i = 0; i < indexes.size();) {
    const std::uint8_t value = static_cast<std::uint8_t>(random() % colours);
    // One draw in three starts a run of 1 + (0 to 6), so 1 to 7 equal pixels; the others give a
    // single pixel. The run-length and LZW encoders thus meet both repeats and single values. The
    // inner loop stops at the end of the picture when the last run would pass it.
    const std::size_t run = random() % 3 == 0 ? 1 + random() % 7 : 1;
    for (std::size_t k = 0; k < run && i < indexes.size(); ++k) indexes[i++] = value;
  }
  return indexes;
}

// The top byte is set to FF because an RGB32 pixel reads back with full alpha; the random part
// fills just the 24 colour bits.
std::vector<QRgb> Palette(int colours, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<QRgb> palette;
  for (int i = 0; i < colours; ++i) palette.push_back(0xFF000000u | (random() & 0xFFFFFFu));
  return palette;
}

// Builds the picture that a decoded GIF or BMP is compared with. The indexes run row by row from
// the top, width * height of them, and each must be below the size of the palette, as nothing is
// checked here.
QImage FromIndexes(const std::vector<std::uint8_t>& indexes, int width, int height, const std::vector<QRgb>& palette) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, palette[indexes[static_cast<std::size_t>(y) * width + x]]);
  }
  return image;
}

// The marker is 11 characters long, counting the line break, so the result starts at the first
// character of the reason and keeps the full stop that ends the text. A text without a reason
// gives an empty string.
std::string ReasonOf(const LoadedPicture& loaded) {
  const std::string text = LoadErrorText(loaded);
  const std::size_t at = text.find("\r\nReason : ");
  return at == std::string::npos ? std::string() : text.substr(at + 11);
}

// A test gets a folder of its own, removed with the fixture, so its files can reuse names that
// other tests use.
class HonestLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Goes through a real file, since the PNG writer of the test kit takes a path. The name is the
  // same on each call, so a call overwrites the file of the one before; the bytes returned are
  // what counts.
  QByteArray FileOf(const PngLayout& layout, const quarrow::testing::PngRow& row) {
    const QString path = Path("made.png");
    // ASSERT_TRUE leaves its function with a plain return, which does not compile in one that
    // returns a QByteArray, so it sits in a lambda of its own. A failed write is recorded as a
    // fatal failure, but FileOf itself goes on to read the path.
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
      {"cur", "a.cur", Encode(noise.copy(0, 0, 32, 32), "cur")},
      {"icns (PNG inside)", "a.icns", Encode(noise.copy(0, 0, 32, 32), "icns")},
      {"wbmp", "a.wbmp", Encode(mono, "wbmp")},
      {"pbm", "a.pbm", Encode(mono, "pbm")},
      {"pgm", "a.pgm", Encode(noise.convertToFormat(QImage::Format_Grayscale8), "pgm")},
      {"xpm", "a.xpm", Encode(noise.convertToFormat(QImage::Format_Indexed8), "xpm")},
      {"tga", "a.tga", quarrow::testing::TgaWithFooter(noise)},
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
  // The last argument asks for progressive scans; a sequential file would have too few scans to
  // cut between.
  const QByteArray jpeg = Encode(NoiseImage(64, 48, 9), "jpeg", 90, true);
  std::vector<qsizetype> scan_starts;
  // FF DA is the marker that starts a scan. In compressed scan data a byte FF is followed by 00 or
  // by a restart marker, so the search does not stop inside the data. Going on from at + 2 steps
  // over the marker just found.
  for (qsizetype at = jpeg.indexOf("\xFF\xDA"); at >= 0; at = jpeg.indexOf("\xFF\xDA", at + 2))
    scan_starts.push_back(at);
  // With three scans or more, the loop below has at least two places to cut.
  ASSERT_GE(scan_starts.size(), 3u) << "Qt's writer made no progressive JPEG";
  const QString path = Path("p.jpg");
  // Starts at the second scan, since a cut before the first would leave no picture data at all.
  // The name in the trace counts from one: k = 1 is the cut before scan 2, with scan 1 complete.
  for (std::size_t k = 1; k < scan_starts.size(); ++k) {
    SCOPED_TRACE("cut before scan " + std::to_string(k + 1));
    // The marker of scan k and everything behind it go, the end marker of the file among them,
    // while the scans before it stay complete.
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
  // The smallest amount of data that is still possible must be accepted; this pins the lower limit
  // from the side where files load.
  ASSERT_EQ(fits.error, LoadError::None) << LoadErrorText(fits);
  EXPECT_EQ(fits.image.size(), QSize(64, 64));

  // A 200-byte file that claims 16384 x 16384; decoded, it is a 1 GiB grey
  // picture.
  const QByteArray tiny = quarrow::testing::SequentialJpeg(16384, 16384, 16);
  // 16384 pixels are 2048 blocks a side, 4,194,304 blocks in all. At 2 bits each they need
  // 1,048,576 bytes of scan data, and the whole file stays under 256.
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
  // Leaves out the two bytes of the end marker, so that the removal works on what lies between the
  // scan marker and the end.
  const qsizetype end = jpeg.size() - 2;
  // With scan at 600 and end at 5000, 1100 bytes are removed from 2800 on, and the last 1100
  // before the end marker close up behind the first half.
  jpeg.remove(scan + (end - scan) / 2, (end - scan) / 4);  // a quarter of the data gone, the end marker kept
  WriteBytes(Path("holed.jpg"), jpeg);
  const LoadedPicture holed = LoadPicture(Path("holed.jpg"));
  EXPECT_EQ(holed.error, LoadError::Undecodable);
  // The file still ends as a JPEG should, so the cause is not CutShort: the damage becomes known
  // through the warning of the decoder, whose words must reach the user as the reason.
  EXPECT_EQ(holed.cause.kind, LoadCause::Kind::Decoder);
  EXPECT_NE(ReasonOf(holed).find("Corrupt JPEG data"), std::string::npos) << ReasonOf(holed);
}

// --- cost bounded by the pixels ------------------------------------------

TEST_F(HonestLoadTest, JpegOfMoreScansThanTheCapIsRefusedBeforeDecoding) {
  // The cap itself is still allowed; the first case below, with one scan more, is the smallest
  // number refused.
  WriteBytes(Path("at-cap.jpg"), quarrow::testing::ProgressiveJpeg(64, 64, kMaxJpegScans, false));
  const LoadedPicture at_cap = LoadPicture(Path("at-cap.jpg"));
  ASSERT_EQ(at_cap.error, LoadError::None) << LoadErrorText(at_cap);
  EXPECT_EQ(at_cap.image.size(), QSize(64, 64));

  struct Case {
    const char* name;
    QByteArray bytes;
    // The number of scans the file really has, which the cause must report.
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
    // For the second case this is 2000 and not the first number above the cap, so the count has to
    // run on to the end of the file although the refusal is certain long before.
    EXPECT_EQ(refused.cause.count, c.scans);
    EXPECT_TRUE(refused.image.isNull());
  }
  WriteBytes(Path("scans.jpg"), quarrow::testing::ProgressiveJpeg(1024, 1024, 2000, true));
  // Compares the complete text, to show that the count in the cause also reaches the words the
  // user reads.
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
      {"1-bit grey", {13, 11, 1, 0, false}},          {"2-bit grey", {13, 11, 2, 0, false}},
      {"4-bit grey", {13, 11, 4, 0, false}},          {"interlaced 1-bit grey", {29, 17, 1, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PngLayout& layout = c.layout;
    const int channels = quarrow::testing::PngChannels(layout.colour_type);
    const int top = (1 << layout.bit_depth) - 1;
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
          // Samples of fewer bits scale to 8 as a PNG decoder scales them.
          out[ch] = static_cast<int>(top == 65535 ? Round16(static_cast<int>(std::lround(mixed)))
                                                  : std::lround(mixed * 255.0 / top));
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
    // A GIF encoder whose table is full may send a clear code and start again, or go on with the
    // codes it has. Decoders must follow both, so both are made.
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
    // The seeds are fixed, so a failing case fails again with the same picture.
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
  // Both depths use this palette; the 4-bit indexes stay below 16, so only its first 16 colours
  // matter there.
  const std::vector<QRgb> palette = Palette(256, 13);
  for (const bool four_bits : {false, true}) {
    SCOPED_TRACE(four_bits ? "4-bit" : "8-bit");
    // The width is odd, so a 4-bit row of 45 pixels ends in half a byte, which the reader must not
    // take for another pixel.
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
  // A picture that does load is put where the references point, so a loader that followed them
  // would find it and draw it; a missing target could hide that.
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
    // The cause is the same for the SVG without a reference and for the one named .png, so the
    // refusal depends on what the file is, not on its suffix or on what it refers to.
    EXPECT_EQ(loaded.cause.kind, LoadCause::Kind::VectorPicture);
    EXPECT_EQ(LoadErrorText(loaded), quarrow::testing::RefusedText(LoadCause::Kind::VectorPicture));
  }
}

// --- the decoders keep quiet -----------------------------------------------

// Everything written to the standard error while it lives.
class StandardErrorCapture {
 public:
  // Descriptor 2 itself is redirected, so that output is caught whether it comes through stdio or
  // straight from a write. Text still buffered from before is flushed first, or it would land in
  // the capture.
  StandardErrorCapture() : file_(std::tmpfile()) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(::fileno(file_), 2);
  }
  // Gives the terminal back even when a failed assertion leaves the test before Finish is called.
  ~StandardErrorCapture() { Finish(); }
  // May be called again: saved_ is -1 after the first call, and the text already read is returned.
  // The destructor depends on this, as the file is closed by then.
  std::string Finish() {
    if (saved_ < 0) return text_;
    // Must come before the descriptor is put back, otherwise text still in the buffer would go to
    // the terminal and be missing from the result.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    // Descriptor 2 and file_ shared one file position, which now stands behind the last byte
    // written.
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
  // The length is given because the text holds zero bytes. The number 8 in it is the offset of the
  // directory, which follows directly.
  QByteArray out("II*\0\x08\0\0\0", 8);
  struct Entry {
    quint16 tag, type;
    quint32 count, value;
  };
  const quint16 count = unknown_tag ? 10 : 9;
  // The header, the entry count, 12 bytes an entry and the closing offset: 8 + 2 + 108 + 4 = 122
  // for nine entries, 134 for ten.
  const quint32 data_at = 8 + 2 + count * 12 + 4;
  // The size that the picture needs, written into the file even when data_bytes is smaller. The
  // product must stay below 2^32; 12000 x 12000 with three 16-bit samples gives 864,000,000.
  const quint32 strip_bytes = width * height * samples * (bits / 8);
  // TIFF wants its entries in rising order of their tags, which is why the unknown tag, the
  // highest, is added last.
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
  // Writes the lowest byte first, as the header announces: 259 in two bytes becomes 03 01.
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
  // An offset of zero says that no further directory follows.
  put(0, 4);
  // With each byte 0x40, a 16-bit sample reads 0x4040 in either byte order.
  out.append(QByteArray(static_cast<qsizetype>(data_bytes), '\x40'));
  return out;
}

// Its 8 bytes of data are all that 4 x 2 grey pixels need, so the file of 134 + 8 = 142 bytes is
// complete. The tests that keep 60 bytes of it cut two bytes into the fifth directory entry, which
// starts at 10 + 4 * 12 = 58.
QByteArray TiffWithAnUnknownTag() { return Tiff(4, 2, 8, 1, 8, true); }

// Qt's TIFF reader decodes 16-bit colour at 8 bytes a pixel, into a buffer
// of at most 1088 MiB: 142,606,336 pixels.
TEST_F(HonestLoadTest, DeepTiffAboveWhatItsDecoderCanHoldIsTooLarge) {
  // 144,000,000 pixels are just above the limit. The file has only 16 bytes of data, so the answer
  // TooLarge also shows that the size is judged before the missing data is.
  WriteBytes(Path("deep.tif"), Tiff(12000, 12000, 16, 3, 16, false));
  const LoadedPicture refused = LoadPicture(Path("deep.tif"));
  EXPECT_EQ(refused.error, LoadError::TooLarge);
  EXPECT_EQ(LoadErrorText(refused), quarrow::testing::TooLargeText(12000, 12000));

  WriteBytes(Path("small.tif"), Tiff(40, 30, 16, 3, 40 * 30 * 6, false));
  const LoadedPicture small = LoadPicture(Path("small.tif"));
  ASSERT_EQ(small.error, LoadError::None) << LoadErrorText(small);
  // The last pixel of the last row shows that the decoding reached the end.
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
  // Stops when the chunk was not found (-1), and makes sure that the four length bytes read next
  // lie inside the file.
  ASSERT_GT(idat, 4);
  // The length stands in the four bytes before the type, highest byte first, and the checksum
  // follows the data. With the type at 100 and 500 bytes of data, the checksum is at 100 + 4 + 500
  // = 604.
  const qsizetype crc_at = idat + 4 + qFromBigEndian<quint32>(png.constData() + idat - 4);
  png[crc_at] = static_cast<char>(png[crc_at] ^ 0x40);  // the data no longer matches its checksum
  WriteBytes(Path("crc.png"), png);
  const LoadedPicture damaged = LoadPicture(Path("crc.png"));
  EXPECT_EQ(damaged.error, LoadError::Undecodable);
  EXPECT_EQ(damaged.cause.kind, LoadCause::Kind::Decoder);
  // The full stop at the end belongs to the error text.
  EXPECT_EQ(ReasonOf(damaged), "Invalid chunk checksum.");

  WriteBytes(Path("cut.tif"), TiffWithAnUnknownTag().left(60));
  const LoadedPicture tiff = LoadPicture(Path("cut.tif"));
  EXPECT_EQ(tiff.error, LoadError::Undecodable);
  EXPECT_EQ(tiff.cause.kind, LoadCause::Kind::Decoder);
  // Only the presence of a reason is checked, so other wording from the TIFF decoder does not
  // break the test.
  EXPECT_FALSE(ReasonOf(tiff).empty());
}

// --- hostile files, second round -------------------------------------------

// An MNG's loop chunk can ask for 2^31 rounds over nothing: its decoder then
// never finishes (before: 100 % of a core, without end, under any name).
TEST_F(HonestLoadTest, MngAndJngAreRefusedWhateverTheirName) {
  QByteArray jng = quarrow::testing::LoopingMng(0x7fffffff);
  jng.replace(0, 4, "\x8bJNG");
  struct Case {
    const char* name;
    const char* file;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"a loop of 2^31 - 1 rounds", "loop.mng", quarrow::testing::LoopingMng(0x7fffffff)},
      {"a loop of 2^31 - 2 rounds", "loop2.mng", quarrow::testing::LoopingMng(0x7ffffffe)},
      {"named as a PNG", "loop.png", quarrow::testing::LoopingMng(0x7fffffff)},
      {"without a suffix", "loop", quarrow::testing::LoopingMng(0x7fffffff)},
      {"a JNG", "loop.jng", jng},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(quarrow::testing::LoopingMng(1).size(), 78);
    WriteBytes(Path(QString::fromLatin1(c.file)), c.bytes);
    const LoadedPicture refused = LoadPicture(Path(QString::fromLatin1(c.file)));
    EXPECT_EQ(refused.error, LoadError::Undecodable);
    EXPECT_EQ(refused.cause.kind, LoadCause::Kind::MngPicture);
    EXPECT_EQ(LoadErrorText(refused), quarrow::testing::RefusedText(LoadCause::Kind::MngPicture));
  }
}

// An arithmetic code holds a block in a fraction of a bit: a 156-byte file
// claiming 16384 x 16384 decoded in 1.8 s and 1.3 GB into a grey picture.
// Refused whatever its size, as no count of bytes tells a whole one.
TEST_F(HonestLoadTest, ArithmeticCodedJpegIsRefusedWhateverItsSize) {
  for (const int side : {16384, 64, 8}) {
    SCOPED_TRACE(side);
    WriteBytes(Path("arithmetic.jpg"), quarrow::testing::JpegOfProcess(0xC9, side, side, 16));
    const LoadedPicture refused = LoadPicture(Path("arithmetic.jpg"));
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_EQ(LoadErrorText(refused), quarrow::testing::RefusedText(LoadCause::Kind::ArithmeticJpeg));
  }
}

// Every JPEG process, claiming 16384 x 16384 in 16 bytes of data: none is
// decoded into a picture.
TEST_F(HonestLoadTest, EveryJpegProcessClaimingMoreThanItsDataIsRefused) {
  const struct {
    int frame;
    LoadCause::Kind kind;
  } processes[] = {
      {0xC0, LoadCause::Kind::CutShort},       {0xC1, LoadCause::Kind::CutShort},
      {0xC2, LoadCause::Kind::CutShort},       {0xC3, LoadCause::Kind::Decoder},
      {0xC5, LoadCause::Kind::Decoder},        {0xC6, LoadCause::Kind::Decoder},
      {0xC7, LoadCause::Kind::Decoder},        {0xC9, LoadCause::Kind::ArithmeticJpeg},
      {0xCA, LoadCause::Kind::ArithmeticJpeg}, {0xCB, LoadCause::Kind::ArithmeticJpeg},
      {0xCD, LoadCause::Kind::ArithmeticJpeg}, {0xCE, LoadCause::Kind::ArithmeticJpeg},
      {0xCF, LoadCause::Kind::ArithmeticJpeg},
  };
  for (const auto& p : processes) {
    SCOPED_TRACE("frame marker " + std::to_string(p.frame));
    WriteBytes(Path("claim.jpg"), quarrow::testing::JpegOfProcess(p.frame, 16384, 16384, 16));
    const LoadedPicture refused = LoadPicture(Path("claim.jpg"));
    EXPECT_EQ(refused.error, LoadError::Undecodable);
    EXPECT_EQ(refused.cause.kind, p.kind) << LoadErrorText(refused);
    EXPECT_TRUE(refused.image.isNull());
  }
}

// A progressive JPEG codes each block's DC difference in a first scan, a bit
// a block at the least; and its decoder holds all the coefficients at once.
TEST_F(HonestLoadTest, ProgressiveJpegIsBoundedByItsDataAndItsCoefficients) {
  // 64 x 64: 64 blocks, 8 bytes at the least.
  WriteBytes(Path("fits.jpg"), quarrow::testing::ProgressiveJpeg(64, 64, 2, false));
  const LoadedPicture fits = LoadPicture(Path("fits.jpg"));
  ASSERT_EQ(fits.error, LoadError::None) << LoadErrorText(fits);

  // Claims of 16384 x 16384 in a few bytes: before, 1.1 s and 800 MB.
  WriteBytes(Path("claim.jpg"), quarrow::testing::JpegOfProcess(0xC2, 16384, 16384, 16));
  const LoadedPicture claim = LoadPicture(Path("claim.jpg"));
  EXPECT_EQ(claim.error, LoadError::Undecodable);
  EXPECT_EQ(claim.cause.kind, LoadCause::Kind::CutShort);

  // Three components of 2^22 blocks at 128 bytes: 1.5 GiB of coefficients.
  const qint64 blocks = qint64{2048} * 2048 * 3;
  WriteBytes(Path("colour.jpg"), quarrow::testing::ProgressiveJpegFrame(16384, 16384, 3, blocks / 8));
  const LoadedPicture colour = LoadPicture(Path("colour.jpg"));
  EXPECT_EQ(colour.error, LoadError::Undecodable);
  EXPECT_EQ(LoadErrorText(colour), quarrow::testing::RefusedText(quarrow::testing::Cause(
                                       LoadCause::Kind::DecoderMemory, 0, blocks * 128)));
}

// Qt's TIFF reader decodes a layout of many samples a strip at a time into
// a buffer of the whole strip: 64 samples in one strip of 16384 x 16384 is
// 16 GiB (before: 35 s and 16.8 GB, then a decoding error).
TEST_F(HonestLoadTest, TiffWhoseStripCostsFarMoreThanThePictureIsRefused) {
  struct Case {
    const char* name;
    int side;
    qint64 strip;
  };
  const Case cases[] = {
      {"16 GiB beside 1 GiB", 16384, qint64{16384} * 16384 * 64},
      // Before: 296 MB at the peak, against 50 MB for 4 samples a pixel.
      {"256 MiB beside 16 MiB", 2048, qint64{2048} * 2048 * 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray claim = quarrow::testing::ManySampleTiff(static_cast<std::uint32_t>(c.side),
                                                              static_cast<std::uint32_t>(c.side), 64,
                                                              static_cast<std::uint32_t>(c.side), 1200);
    ASSERT_LT(claim.size(), 2048);
    WriteBytes(Path("claim.tif"), claim);
    const LoadedPicture refused = LoadPicture(Path("claim.tif"));
    EXPECT_EQ(refused.error, LoadError::Undecodable);
    EXPECT_EQ(refused.cause.kind, LoadCause::Kind::DecoderMemory);
    EXPECT_EQ(refused.cause.count, c.strip);
    EXPECT_TRUE(refused.image.isNull());
  }

  // The same samples in strips of a few rows need a small buffer.
  WriteBytes(Path("strips.tif"), quarrow::testing::ManySampleTiff(96, 64, 64, 8));
  const LoadedPicture strips = LoadPicture(Path("strips.tif"));
  ASSERT_EQ(strips.error, LoadError::None) << LoadErrorText(strips);
  EXPECT_EQ(strips.image.size(), QSize(96, 64));
}

// Qt's TGA reader reads what the file lacks as zero bytes: a cut picture
// with its footer put back loaded, its missing rows transparent.
TEST_F(HonestLoadTest, TgaCutShortIsALoadErrorWithOrWithoutItsFooter) {
  const QImage noise = NoiseImage(64, 48, 21);
  const QByteArray tga = quarrow::testing::TgaWithFooter(noise);
  WriteBytes(Path("whole.tga"), tga);
  const LoadedPicture whole = LoadPicture(Path("whole.tga"));
  ASSERT_EQ(whole.error, LoadError::None) << LoadErrorText(whole);
  EXPECT_EQ(FirstDifference(noise, whole.image), "");

  const QByteArray pixels = tga.left(tga.size() - quarrow::testing::TgaFooter().size());
  for (const int percent : {25, 50, 99}) {
    SCOPED_TRACE(std::to_string(percent) + " %");
    const QByteArray cut = pixels.left(pixels.size() * percent / 100);
    for (const bool footer : {true, false}) {
      SCOPED_TRACE(footer ? "footer put back" : "no footer");
      WriteBytes(Path("cut.tga"), footer ? cut + quarrow::testing::TgaFooter() : cut);
      const LoadedPicture loaded = LoadPicture(Path("cut.tga"));
      EXPECT_EQ(loaded.error, LoadError::Undecodable);
      // Without a footer Qt's reader refuses the file itself, in its words.
      if (footer) {
        EXPECT_EQ(loaded.cause.kind, LoadCause::Kind::CutShort);
      }
      EXPECT_NE(loaded.cause.kind, LoadCause::Kind::Unknown);
      EXPECT_TRUE(loaded.image.isNull());
    }
  }
}

// Qt's PNG reader, which the icon readers use for the pictures they hold,
// leaves libpng's errors to libpng, which prints them.
TEST_F(HonestLoadTest, IconHoldingACutPngIsALoadErrorAndSaysNothingOnTheTerminal) {
  struct Case {
    const char* name;
    const char* file;
    int side;
    std::function<QByteArray(const QByteArray&)> wrap;
  };
  const Case cases[] = {
      {"ico", "icon.ico", 48, [](const QByteArray& png) { return quarrow::testing::IcoOfPng(png, 48, 48); }},
      {"icns", "icon.icns", 128, [](const QByteArray& png) { return quarrow::testing::IcnsOfPng(png); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage noise = NoiseImage(c.side, c.side, 22);
    const QByteArray png = Encode(noise, "png");
    const QString path = Path(QString::fromLatin1(c.file));
    WriteBytes(path, c.wrap(png));
    const LoadedPicture whole = LoadPicture(path);
    ASSERT_EQ(whole.error, LoadError::None) << LoadErrorText(whole);
    EXPECT_EQ(FirstDifference(noise, whole.image), "");

    for (const int percent : {30, 60, 90}) {
      SCOPED_TRACE(std::to_string(percent) + " %");
      WriteBytes(path, c.wrap(png.left(png.size() * percent / 100)));
      StandardErrorCapture capture;
      const LoadedPicture cut = LoadPicture(path);
      const std::string said = capture.Finish();
      EXPECT_EQ(cut.error, LoadError::Undecodable);
      EXPECT_EQ(cut.cause.kind, LoadCause::Kind::CutShort);
      EXPECT_EQ(said, "") << "a decoder spoke on the terminal";
    }
  }
}

// A picture within the pixel limit that the decoders cannot hold is refused
// as too large, never with a false cause.
TEST_F(HonestLoadTest, PicturesTheDecodersCannotHoldAreTooLargeWithTheirSize) {
  // A row of 2^28 RGB32 pixels counts 2^33 bits, more than QImage can:
  // before, "Cannot allocate memory".
  WriteBytes(Path("wide.png"), quarrow::testing::PngHeaderOnly(1u << 28, 1));
  const LoadedPicture wide = LoadPicture(Path("wide.png"));
  EXPECT_EQ(wide.error, LoadError::TooLarge);
  EXPECT_EQ(LoadErrorText(wide), quarrow::testing::TooLargeText(1 << 28, 1));
  WriteBytes(Path("wide.png"), quarrow::testing::PngHeaderOnly(static_cast<std::uint32_t>(kMaxPictureWidth) + 1, 2));
  EXPECT_EQ(LoadPicture(Path("wide.png")).error, LoadError::TooLarge);

  // Each row costs a decoder about what four pixels cost: 2^28 rows of one
  // pixel took 13 s (PNG) and 18 s (TIFF, with 2.1 GB) against 3.4 s for
  // 16384 x 16384.
  WriteBytes(Path("tall.png"), quarrow::testing::PngHeaderOnly(1, 1u << 28));
  const LoadedPicture tall = LoadPicture(Path("tall.png"));
  EXPECT_EQ(tall.error, LoadError::TooLarge);
  EXPECT_EQ(LoadErrorText(tall), quarrow::testing::TooLargeText(1, 1 << 28));
  WriteBytes(Path("tall.tif"), Tiff(1, 1u << 28, 8, 1, 16, false));
  EXPECT_EQ(LoadErrorText(LoadPicture(Path("tall.tif"))), quarrow::testing::TooLargeText(1, 1 << 28));
  // At the row limit the header passes; this one then has no pixel data.
  WriteBytes(Path("tall.png"), quarrow::testing::PngHeaderOnly(16, static_cast<std::uint32_t>(kMaxPictureHeight)));
  const LoadedPicture at_limit = LoadPicture(Path("tall.png"));
  EXPECT_EQ(at_limit.error, LoadError::Undecodable);
  EXPECT_EQ(at_limit.cause.kind, LoadCause::Kind::CutShort);

  // Qt's GIF reader decodes fewer than 2^28 pixels and fails on more
  // without a word: before, "Unable to read image data".
  QByteArray gif("GIF89a");
  quarrow::testing::Put16(gif, 16384);
  quarrow::testing::Put16(gif, 16384);
  gif.append("\x80\0\0", 3);
  gif.append(QByteArray("\0\0\0\xff\xff\xff", 6));
  gif.append(',');
  for (const std::uint32_t v : {0u, 0u, 16384u, 16384u}) quarrow::testing::Put16(gif, v);
  gif.append(QByteArray("\0\x02\x02\x4c\x01\0;", 7));
  WriteBytes(Path("large.gif"), gif);
  const LoadedPicture large = LoadPicture(Path("large.gif"));
  EXPECT_EQ(large.error, LoadError::TooLarge);
  EXPECT_EQ(LoadErrorText(large), quarrow::testing::TooLargeText(16384, 16384));
}

// A PNG is decoded from its file, not read into memory, yet the file size
// limit holds for it too (before: "Invalid IHDR chunk size" for 3 GiB).
TEST_F(HonestLoadTest, PngFileAboveTheFileLimitIsRefusedByItsSize) {
  const QString path = Path("huge.png");
  WriteBytes(path, quarrow::testing::PngHeaderOnly(64, 64));
  // Sparse: no disk space for the 3 GiB.
  ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t{3} << 30), 0);
  const LoadedPicture refused = LoadPicture(path);
  EXPECT_EQ(refused.error, LoadError::Undecodable);
  EXPECT_EQ(refused.cause.kind, LoadCause::Kind::FileTooLarge);
  EXPECT_EQ(refused.cause.count, qint64{3} << 30);
}

}  // namespace
}  // namespace quarrow::pictures
