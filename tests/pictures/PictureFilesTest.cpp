// Loading and saving picture files: real files in a temporary folder, every
// fixture picture made here.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "BmpFileMatches.h"
#include "HandMadePictures.h"
#include "LoadErrorTexts.h"
#include "PictureFixtures.h"
#include "SavePrinting.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "pictures/LoadPicture.h"
#include "pictures/SavePicture.h"
#include "pictures/PngWriter.h"

namespace quarrow::pictures {
namespace {

using quarrow::testing::FirstDifference;
using quarrow::testing::LzwGif;
using quarrow::testing::NoiseImage;
using quarrow::testing::PngHeaderClaiming;
using quarrow::testing::ReadAll;
using quarrow::testing::WriteBytes;

QByteArray Encode(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  if (!writer.write(image)) return {};
  return bytes;
}

class PictureFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
  }

  QTemporaryDir dir_;
};

// --- loading -------------------------------------------------------------

struct FormatCase {
  const char* name;
  const char* format;  // the writer's format, or "gif" for the hand-made one
  const char* file;
  std::function<QImage()> picture;
  int tolerance;  // 0: every channel exact
  int quality = -1;
};

QImage GreyImage() {
  QImage image(29, 13, QImage::Format_Grayscale8);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.scanLine(y)[x] = static_cast<uchar>(x * 9 + y * 17);
  return image;
}

QImage SixteenBitImage() {
  QImage noise = NoiseImage(21, 9, 5);
  return noise.convertToFormat(QImage::Format_RGBX64);
}

QImage PaletteImage() {
  QImage image(17, 5, QImage::Format_Indexed8);
  image.setColorTable({qRgb(1, 2, 3), qRgb(250, 128, 7), qRgb(0, 255, 64)});
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.scanLine(y)[x] = static_cast<uchar>((x + y) % 3);
  return image;
}

QImage FlatImage() {
  QImage image(48, 32, QImage::Format_RGB32);
  image.fill(qRgb(40, 160, 220));
  return image;
}

TEST_F(PictureFilesTest, LoadsEachFormatAsRgb32WithItsPixels) {
  const std::vector<FormatCase> cases = {
      {"png", "png", "a.png", [] { return NoiseImage(37, 11, 1); }, 0},
      {"bmp", "bmp", "a.bmp", [] { return NoiseImage(37, 11, 2); }, 0},
      {"tiff", "tiff", "a.tif", [] { return NoiseImage(37, 11, 3); }, 0},
      {"webp lossless", "webp", "a.webp", [] { return NoiseImage(37, 11, 4); }, 0, 100},
      {"jpeg", "jpeg", "a.jpg", FlatImage, 4, 95},
      {"png grey", "png", "grey.png", GreyImage, 0},
      {"png 16-bit", "png", "deep.png", SixteenBitImage, 0},
      {"png palette", "png", "palette.png", PaletteImage, 0},
  };
  const QList<QByteArray> writers = QImageWriter::supportedImageFormats();
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writers.contains(c.format))
        << "no image writer for " << c.format << ": install qt6-image-formats-plugins";
    const QImage picture = c.picture();
    const QByteArray bytes = Encode(picture, c.format, c.quality);
    ASSERT_FALSE(bytes.isEmpty()) << "could not encode " << c.format;
    WriteBytes(Path(c.file), bytes);

    const LoadedPicture loaded = LoadPicture(Path(c.file));
    ASSERT_EQ(loaded.error, LoadError::None)
        << c.format << " did not load; is its image plugin installed (qt6-image-formats-plugins)?";
    EXPECT_EQ(loaded.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(loaded.size, picture.size());
    EXPECT_EQ(FirstDifference(picture.convertToFormat(QImage::Format_RGB32), loaded.image, c.tolerance), "");
  }
}

TEST_F(PictureFilesTest, LoadsAHandMadeGifWithItsPaletteColours) {
  const std::vector<QRgb> palette = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(17, 34, 51), qRgb(250, 251, 252)};
  const int width = 7;
  const int height = 3;
  std::vector<std::uint8_t> indexes;
  QImage expected(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int i = (x * 3 + y) % 4;
      indexes.push_back(static_cast<std::uint8_t>(i));
      expected.setPixel(x, y, palette[static_cast<std::size_t>(i)]);
    }
  }
  WriteBytes(Path("a.gif"), LzwGif(indexes, width, height, palette));

  const LoadedPicture loaded = LoadPicture(Path("a.gif"));
  ASSERT_EQ(loaded.error, LoadError::None) << "the gif reader (qt6 gif plugin) did not load it";
  EXPECT_EQ(FirstDifference(expected, loaded.image), "");
}

// TGA has no signature: only its name tells the reader what it is.
TEST_F(PictureFilesTest, LoadsAHandMadeTgaByItsName) {
  const int width = 4;
  const int height = 2;
  QByteArray tga(18, '\0');
  tga[2] = 2;  // uncompressed true colour
  tga[12] = static_cast<char>(width);
  tga[14] = static_cast<char>(height);
  tga[16] = 24;
  tga[17] = 0x20;  // rows from the top
  QImage expected(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QRgb c = qRgb(x * 60 + 1, y * 90 + 2, x * y + 3);
      expected.setPixel(x, y, c);
      tga.append(static_cast<char>(qBlue(c)));
      tga.append(static_cast<char>(qGreen(c)));
      tga.append(static_cast<char>(qRed(c)));
    }
  }
  tga.append(QByteArray(8, '\0'));
  tga.append("TRUEVISION-XFILE.");
  tga.append('\0');
  WriteBytes(Path("a.tga"), tga);

  const LoadedPicture loaded = LoadPicture(Path("a.tga"));
  ASSERT_EQ(loaded.error, LoadError::None) << "the tga reader (qt6-image-formats-plugins) did not load it";
  EXPECT_EQ(FirstDifference(expected, loaded.image), "");
}

TEST_F(PictureFilesTest, APictureWithTheWrongSuffixLoadsByItsContent) {
  const QImage picture = NoiseImage(8, 8, 21);
  WriteBytes(Path("really-a-png.jpg"), Encode(picture, "png"));
  const LoadedPicture loaded = LoadPicture(Path("really-a-png.jpg"));
  ASSERT_EQ(loaded.error, LoadError::None);
  EXPECT_EQ(FirstDifference(picture, loaded.image), "");
}

TEST_F(PictureFilesTest, TransparentPixelsAreCompositedOverTheBackground) {
  QImage picture(3, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(255, 10, 20, 255));  // opaque: kept exactly
  picture.setPixel(1, 0, qRgba(0, 0, 0, 0));        // clear: the background
  picture.setPixel(2, 0, qRgba(0, 255, 0, 128));    // half: a blend
  WriteBytes(Path("alpha.png"), Encode(picture, "png"));

  const LoadedPicture loaded = LoadPicture(Path("alpha.png"));
  ASSERT_EQ(loaded.error, LoadError::None);
  ASSERT_EQ(loaded.image.format(), QImage::Format_RGB32);
  auto blend = [](int over, int under, int alpha) { return (over * alpha + under * (255 - alpha)) / 255; };
  QImage expected(3, 1, QImage::Format_RGB32);
  expected.setPixel(0, 0, qRgb(255, 10, 20));
  expected.setPixel(1, 0, kBackground);
  expected.setPixel(2, 0, qRgb(blend(0, 192, 128), blend(255, 192, 128), blend(0, 255, 128)));
  EXPECT_EQ(FirstDifference(expected, loaded.image, 1), "");
  EXPECT_EQ(loaded.image.pixel(0, 0), qRgb(255, 10, 20)) << "an opaque pixel changed";
  EXPECT_EQ(loaded.image.pixel(1, 0), kBackground);
}

// A straight-alpha picture of 16-bit channels (as TIFF keeps them): each
// channel rounds to 8 bits once and is then composited by the formula,
// exactly, for every alpha.
TEST_F(PictureFilesTest, DeepTransparentPixelsBlendByTheFormulaExactly) {
  QImage picture(256, 4, QImage::Format_RGBA64);
  for (int a = 0; a < 256; ++a) {
    for (int y = 0; y < 4; ++y) {
      const quint16 c = static_cast<quint16>((a * 37 + y * 9001) % 65536);
      picture.setPixelColor(a, y, QColor::fromRgba64(c, static_cast<quint16>(65535 - c), static_cast<quint16>(c / 3),
                                                     static_cast<quint16>(a * 257)));
    }
  }
  ASSERT_TRUE(picture.save(Path("deep.tif")));
  const LoadedPicture loaded = LoadPicture(Path("deep.tif"));
  ASSERT_EQ(loaded.error, LoadError::None);
  const auto eight = [](quint16 v) { return (v + 128) / 257; };
  const auto blend = [](int over, int under, int alpha) { return (over * alpha + under * (255 - alpha) + 127) / 255; };
  QImage expected(picture.size(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgba64 p = picture.pixelColor(x, y).rgba64();
      const int alpha = eight(p.alpha());
      expected.setPixel(x, y, qRgb(blend(eight(p.red()), qRed(kBackground), alpha),
                                   blend(eight(p.green()), qGreen(kBackground), alpha),
                                   blend(eight(p.blue()), qBlue(kBackground), alpha)));
    }
  }
  EXPECT_EQ(FirstDifference(expected, loaded.image), "");
}

TEST_F(PictureFilesTest, SizesFromOnePixelUpLoadWithTheirCapacity) {
  struct Case {
    int width, height;
    std::int64_t capacity;
  };
  for (const Case c : {Case{640, 480, 102378}, Case{1, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const QString path = Path(QStringLiteral("size.png"));
    WriteBytes(path, Encode(NoiseImage(c.width, c.height, 9), "png"));
    const LoadedPicture loaded = LoadPicture(path);
    ASSERT_EQ(loaded.error, LoadError::None);
    EXPECT_EQ(loaded.image.size(), QSize(c.width, c.height));
    EXPECT_EQ(codec::Capacity(qint64{loaded.image.width()} * loaded.image.height()), c.capacity);
  }
}

// Releases a reader blocked on opening a pipe, if it ever is: the test then
// fails instead of hanging.
class PipeGuard {
 public:
  explicit PipeGuard(QString path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (!done_cv_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) {
        released_ = true;
        const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
    });
  }
  ~PipeGuard() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    thread_.join();
  }
  bool Released() {
    std::lock_guard lock(mutex_);
    return released_;
  }

 private:
  QString path_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool released_ = false;
  std::thread thread_;
};

TEST_F(PictureFilesTest, BadInputsGiveTheirLoadErrorWithItsCause) {
  // The text of a refused file with cause; the words are pinned in the
  // picture texts' table below.
  using quarrow::testing::RefusedText;
  using Kind = LoadCause::Kind;
  const auto system = quarrow::testing::RefusedBySystem;
  const QByteArray png = Encode(NoiseImage(64, 64, 7), "png");
  const QByteArray bmp = Encode(NoiseImage(64, 64, 8), "bmp");
  const std::string cut = RefusedText(Kind::CutShort);
  struct Case {
    const char* name;
    QString path;
    std::function<void(const QString&)> make;
    LoadError error;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty file", Path("empty.png"), [](const QString& p) { WriteBytes(p, {}); }, LoadError::Undecodable,
       RefusedText(Kind::EmptyFile)},
      {"text named .png", Path("text.png"),
       [](const QString& p) { WriteBytes(p, "this is not a picture\r\n"); }, LoadError::Undecodable,
       quarrow::testing::RefusedByDecoder("Unsupported image format")},
      {"truncated png", Path("cut.png"), [&png](const QString& p) { WriteBytes(p, png.left(png.size() / 2)); },
       LoadError::Undecodable, cut},
      {"truncated bmp", Path("cut.bmp"), [&bmp](const QString& p) { WriteBytes(p, bmp.left(bmp.size() - 1)); },
       LoadError::Undecodable, cut},
      {"png header claiming 60000 x 60000", Path("huge.png"),
       [](const QString& p) { WriteBytes(p, PngHeaderClaiming(60000, 60000)); }, LoadError::TooLarge,
       quarrow::testing::TooLargeText(60000, 60000)},
      {"folder", Path("folder.png"), [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); },
       LoadError::NotARegularFile, system(EISDIR)},
      {"named pipe", Path("pipe.png"),
       [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0) << std::strerror(errno); },
       LoadError::NotARegularFile, RefusedText(Kind::NotAFile)},
      {"device", QStringLiteral("/dev/zero"), [](const QString&) {}, LoadError::NotARegularFile,
       RefusedText(Kind::NotAFile)},
      {"spaces only", QStringLiteral("   "), [](const QString&) {}, LoadError::NotARegularFile,
       system(ENOENT)},
      {"missing file", Path("missing.png"), [](const QString&) {}, LoadError::NotARegularFile,
       system(ENOENT)},
      {"missing folder", Path("no/such/folder.png"), [](const QString&) {}, LoadError::NotARegularFile,
       system(ENOENT)},
      {"a file taken for a folder", Path("empty.png/inside.png"), [](const QString&) {}, LoadError::NotARegularFile,
       system(ENOTDIR)},
      {"empty name", QString(), [](const QString&) {}, LoadError::NotARegularFile, system(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(c.path);
    if (::testing::Test::HasFatalFailure()) return;
    PipeGuard guard(c.path);
    const LoadedPicture loaded = LoadPicture(c.path);
    EXPECT_FALSE(guard.Released()) << "LoadPicture blocked on " << c.name;
    EXPECT_EQ(loaded.error, c.error);
    EXPECT_TRUE(loaded.image.isNull()) << "a failed load handed out a picture";
    EXPECT_EQ(LoadErrorText(loaded), c.text);
  }
}

// --- saving --------------------------------------------------------------

QString BmpSavePath(const QString& dialog_name) { return SavePath(dialog_name, SaveType::Bmp); }

TEST(BmpSavePathTest, TrimsSpacesAndMakesTheNameEndInBmp) {
  struct Case {
    const char* dialog;
    const char* path;
  };
  const Case cases[] = {
      {"/tmp/picture", "/tmp/picture.bmp"},
      {"/tmp/photo.jpg", "/tmp/photo.jpg.bmp"},
      {"/tmp/PHOTO.BMP", "/tmp/PHOTO.BMP"},
      {"/tmp/Mixed.bMp", "/tmp/Mixed.bMp"},
      {"  /tmp/spaced.bmp   ", "/tmp/spaced.bmp"},
      {"/tmp/name   ", "/tmp/name.bmp"},
      {"bmp", "bmp.bmp"},
      {".bm", ".bm.bmp"},
      {"a", "a.bmp"},
      {".bmp", ".bmp"},
      {"\t/tmp/tab\t", "\t/tmp/tab\t.bmp"},  // only spaces are trimmed
      {"", ""},
      {"     ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BmpSavePath(QString::fromUtf8(c.dialog)).toStdString(), c.path) << '"' << c.dialog << '"';
  }
}

TEST(SavePathTest, PngNamesEndInPngAndAGivenNameComesBackUnchanged) {
  struct Case {
    const char* dialog;
    const char* path;
  };
  const Case cases[] = {
      {"/tmp/picture", "/tmp/picture.png"},
      {"/tmp/photo.bmp", "/tmp/photo.bmp.png"},
      {"/tmp/PHOTO.PNG", "/tmp/PHOTO.PNG"},
      {"/tmp/Mixed.pNg", "/tmp/Mixed.pNg"},
      {"  /tmp/spaced.png   ", "/tmp/spaced.png"},
      {"png", "png.png"},
      {".png", ".png"},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SavePath(QString::fromUtf8(c.dialog), SaveType::Png).toStdString(), c.path) << '"' << c.dialog << '"';
  }
  // The window asks about the name it will write, then writes that name.
  for (const char* typed : {"/tmp/picture", "  a.bmp ", "b.PNG", "c.jpg  ", ".bm", "\tx\t", " "}) {
    for (const SaveType type : {SaveType::Bmp, SaveType::Png}) {
      const QString once = SavePath(QString::fromUtf8(typed), type);
      EXPECT_EQ(SavePath(once, type), once) << '"' << typed << '"';
    }
  }
}

// The command line's rule, on the name's bytes as they are.
TEST(SaveTypeForNameTest, PngOnlyForANameEndingInPng) {
  struct Case {
    const char* name;
    SaveType type;
  };
  const Case cases[] = {
      {"out.png", SaveType::Png},   {"OUT.PNG", SaveType::Png},     {"x.Png  ", SaveType::Bmp},
      {".png", SaveType::Png},      {"x.png.bmp", SaveType::Bmp},   {"x.bmp.png", SaveType::Png},
      {"png", SaveType::Bmp},       {"x.pngx", SaveType::Bmp},      {"x", SaveType::Bmp},
      {"x.jpg", SaveType::Bmp},     {"x.png\t", SaveType::Bmp},    {"\xff.PnG", SaveType::Png},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaveTypeForName(QByteArray(c.name)), c.type) << '"' << c.name << '"';
  }
}

// The one table of the picture files' texts in English, as the user reads
// them; every other test compares against these functions.
TEST(PictureTextsTest, EachTextAsTheUserReadsIt) {
  const std::string invalid =
      "Sorry ! There was an error in loading the picture.\r\nCheck again that it is a valid picture file !";
  const std::string error = "Sorry ! There was an error in saving the picture.";
  const auto system = [](int code) { return std::string(std::strerror(code)); };
  const auto because = [&error](const std::string& reason) { return error + "\r\nReason : " + reason + "."; };
  using quarrow::testing::Cause;
  using quarrow::testing::Failed;
  const auto refused = [](LoadCause cause) { return LoadErrorText(Failed(LoadError::Undecodable, {}, cause)); };
  const auto invalid_because = [&invalid](const std::string& reason) {
    return invalid + "\r\nReason : " + reason + ".";
  };
  using Kind = LoadCause::Kind;
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"not a regular file", LoadErrorText(Failed(LoadError::NotARegularFile)), invalid},
      {"undecodable", LoadErrorText(Failed(LoadError::Undecodable)), invalid},
      {"missing", refused(Cause(Kind::System, ENOENT)), invalid_because(system(ENOENT))},
      {"a folder", refused(Cause(Kind::System, EISDIR)), invalid_because(system(EISDIR))},
      {"a pipe or a device", refused(Cause(Kind::NotAFile)), invalid_because("It is not a regular file")},
      {"empty file", refused(Cause(Kind::EmptyFile)), invalid_because("The file is empty")},
      {"cut short", refused(Cause(Kind::CutShort)),
       invalid_because("The picture data ends early: the file is cut short")},
      {"too many scans", refused(Cause(Kind::TooManyScans, 0, 2000)),
       invalid_because("The JPEG has 2000 scans, more than the 100 that are decoded")},
      {"file too large", refused(Cause(Kind::FileTooLarge, 0, qint64{5} << 30)),
       invalid_because("The file is larger than 2 GiB")},
      {"vector picture", refused(Cause(Kind::VectorPicture)),
       invalid_because("SVG pictures are not loaded, as they can pull in other files")},
      {"MNG", refused(Cause(Kind::MngPicture)),
       invalid_because("MNG and JNG pictures are not loaded, as their decoder's work has no bound")},
      {"arithmetic-coded JPEG", refused(Cause(Kind::ArithmeticJpeg)),
       invalid_because("Arithmetic-coded JPEG pictures are not loaded")},
      {"decoder memory", refused(Cause(Kind::DecoderMemory, 0, (qint64{16} << 30) + 1)),
       invalid_because("Decoding this picture would take 16385 MiB of memory beside it")},
      {"the decoder's words, as they are", refused(Cause(Kind::Decoder, 0, 0, "Unsupported image format")),
       invalid_because("Unsupported image format")},
      {"the decoder's words, capitalised, without full stops", refused(Cause(Kind::Decoder, 0, 0, " bad crc.. ")),
       invalid_because("Bad crc")},
      {"too large", LoadErrorText(Failed(LoadError::TooLarge, QSize(60000, 60000))),
       "Sorry ! There was an error in loading the picture.\r\nThe picture is too large (60000 x 60000 pixels)."},
      {"saved", SavedText(QStringLiteral("/tmp/d\u00e9j\u00e0/x.bmp")),
       "The picture has been saved successfully to /tmp/d\xc3\xa9j\xc3\xa0/x.bmp ."},
      {"saved, as bytes", SavedText(QByteArray("/tmp/d\xe9j\xe0/x.bmp")),
       "The picture has been saved successfully to /tmp/d\xe9j\xe0/x.bmp ."},
      {"cannot write", SaveErrorText({SaveError::CannotWrite}), error},
      {"disk full", SaveErrorText({SaveError::CannotWrite, ENOSPC}), because(system(ENOSPC))},
      {"no access", SaveErrorText({SaveError::CannotWrite, EACCES}), because(system(EACCES))},
      {"read-only", SaveErrorText({SaveError::CannotWrite, EROFS}), because(system(EROFS))},
      {"not a regular file", SaveErrorText({SaveError::NotARegularFile}), because("The name is not a regular file")},
      {"unsafe link", SaveErrorText({SaveError::UnsafeLink}),
       because("The name is a link that another user made in a shared folder")},
      {"verify failed", SaveErrorText({SaveError::VerifyFailed}),
       because("The file written does not read back as the picture")},
      {"verify failed on EIO", SaveErrorText({SaveError::VerifyFailed, EIO}), because(system(EIO))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, c.expected) << c.what;
  }
  EXPECT_EQ(system(ENOSPC), "No space left on device") << "the test runs in the C locale";
}

TEST_F(PictureFilesTest, SavedBmpReadsBackEveryChannelExactly) {
  const QImage picture = NoiseImage(123, 77, 11);  // odd width: rows are padded in the file
  const QString path = Path("round.bmp");
  ASSERT_EQ(SavePicture(picture, path), SaveError::None);

  const QByteArray bytes = ReadAll(path);
  ASSERT_GE(bytes.size(), 30);
  EXPECT_EQ(bytes.left(2), QByteArray("BM"));
  EXPECT_EQ(static_cast<int>(static_cast<uchar>(bytes[28])), 24) << "not a 24-bit BMP";

  const LoadedPicture loaded = LoadPicture(path);
  ASSERT_EQ(loaded.error, LoadError::None);
  EXPECT_EQ(FirstDifference(picture, loaded.image), "");
  EXPECT_EQ(Entries(), QStringList{"round.bmp"});
}

// The read-back check of a save: Qt's own BMP of the picture matches, and
// any damage to it, or a file of another picture, does not.
TEST(BmpFileMatchesTest, AcceptsOnlyTheExactPicture) {
  const QImage picture = NoiseImage(37, 9, 21);  // rows padded by 1 byte
  const QByteArray good = Encode(picture, "bmp");
  ASSERT_FALSE(good.isEmpty());
  const auto matches = [&picture](QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return BmpFileMatches(buffer, picture);
  };
  EXPECT_TRUE(matches(good));

  const int pixels_at = static_cast<int>(qFromLittleEndian<quint32>(good.constData() + 10));
  const std::vector<std::pair<const char*, std::function<void(QByteArray&)>>> damage = {
      {"lowest bit of the first blue", [&](QByteArray& b) { b[pixels_at] = static_cast<char>(b[pixels_at] ^ 1); }},
      {"last byte of the last pixel", [&](QByteArray& b) { b[b.size() - 2] = static_cast<char>(b[b.size() - 2] ^ 0x80); }},
      {"cut short", [](QByteArray& b) { b.chop(1); }},
      {"empty", [](QByteArray& b) { b.clear(); }},
      {"not a BMP", [](QByteArray& b) { b[0] = 'X'; }},
      {"32 bits a pixel", [](QByteArray& b) { b[28] = 32; }},
      {"another width", [](QByteArray& b) { b[18] = 36; }},
  };
  for (const auto& [what, spoil] : damage) {
    QByteArray bytes = good;
    spoil(bytes);
    EXPECT_FALSE(matches(bytes)) << what;
  }
  EXPECT_FALSE(matches(Encode(NoiseImage(37, 9, 22), "bmp"))) << "another picture of the same size";
}

TEST_F(PictureFilesTest, SavedPngIsEightBitRgbAndQtsReaderGetsEveryChannelBack) {
  struct Case {
    const char* name;
    QImage picture;
  };
  QImage translucent = NoiseImage(31, 17, 24).convertToFormat(QImage::Format_ARGB32);
  translucent.setPixel(3, 4, qRgba(10, 20, 30, 0));  // saved as its colour, alpha dropped
  const Case cases[] = {
      {"noise, odd width", NoiseImage(123, 77, 23)},
      {"one pixel", NoiseImage(1, 1, 25)},
      {"a wide strip", NoiseImage(3000, 2, 26)},
      {"flat colour", FlatImage()},
      {"any format is saved as RGB", translucent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path("round.png");
    ASSERT_EQ(SavePicture(c.picture, path, SaveType::Png), SaveError::None);
    const QByteArray bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 33);
    EXPECT_EQ(bytes.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.mid(12, 4), QByteArray("IHDR"));
    EXPECT_EQ(static_cast<int>(bytes[24]), 8) << "bit depth";
    EXPECT_EQ(static_cast<int>(bytes[25]), 2) << "colour type: RGB, no alpha";
    EXPECT_EQ(static_cast<int>(bytes[28]), 0) << "interlace";

    QImageReader reader(path, "png");
    QImage back;
    ASSERT_TRUE(reader.read(&back)) << reader.errorString().toStdString();
    EXPECT_FALSE(back.hasAlphaChannel());
    EXPECT_EQ(FirstDifference(c.picture, back), "");
    const LoadedPicture loaded = LoadPicture(path);
    ASSERT_EQ(loaded.error, LoadError::None);
    EXPECT_EQ(FirstDifference(c.picture, loaded.image), "");
    EXPECT_EQ(Entries(), QStringList{"round.png"});
  }
}

// The read-back check of a PNG save: the writer's PNG and Qt's of the same
// pixels match; any damage, another layout or another picture does not.
TEST(PngFileMatchesTest, AcceptsOnlyTheExactPicture) {
  const QImage picture = NoiseImage(37, 9, 27);
  QByteArray good;
  {
    QBuffer buffer(&good);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WritePng(picture, buffer));
  }
  const auto matches = [&picture](QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return PngFileMatches(buffer, picture);
  };
  EXPECT_TRUE(matches(good));
  EXPECT_TRUE(matches(Encode(picture, "png"))) << "Qt's PNG of the same pixels";

  const qsizetype data = good.indexOf("IDAT") + 4;
  const std::vector<std::pair<const char*, std::function<void(QByteArray&)>>> damage = {
      {"one bit of the image data", [&](QByteArray& b) { b[data + 5] = static_cast<char>(b[data + 5] ^ 1); }},
      {"one bit of a checksum", [](QByteArray& b) { b[29] = static_cast<char>(b[29] ^ 1); }},
      {"cut before the end chunk", [](QByteArray& b) { b.chop(12); }},
      {"cut inside the end chunk", [](QByteArray& b) { b.chop(1); }},
      {"a byte after the end chunk", [](QByteArray& b) { b.append('\0'); }},
      {"empty", [](QByteArray& b) { b.clear(); }},
      {"not a PNG", [](QByteArray& b) { b[1] = 'X'; }},
  };
  for (const auto& [what, spoil] : damage) {
    QByteArray bytes = good;
    spoil(bytes);
    EXPECT_FALSE(matches(bytes)) << what;
  }
  EXPECT_FALSE(matches(Encode(NoiseImage(37, 9, 28), "png"))) << "another picture of the same size";
  EXPECT_FALSE(matches(Encode(NoiseImage(36, 9, 27), "png"))) << "another width";
  EXPECT_FALSE(matches(Encode(picture.convertToFormat(QImage::Format_ARGB32), "png"))) << "RGBA";
  EXPECT_FALSE(matches(Encode(picture.convertToFormat(QImage::Format_RGBX64), "png"))) << "16 bits a channel";
}

TEST_F(PictureFilesTest, SavingOverAFileReplacesIt) {
  const QString path = Path("over.bmp");
  WriteBytes(path, "old contents");
  const QImage picture = NoiseImage(5, 3, 12);
  ASSERT_EQ(SavePicture(picture, path), SaveError::None);
  EXPECT_EQ(FirstDifference(picture, LoadPicture(path).image), "");
  EXPECT_EQ(Entries(), QStringList{"over.bmp"});
}

TEST_F(PictureFilesTest, SaveThatCannotWriteLeavesTheFolderAsItWas) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("x.bmp"));
  WriteBytes(Path("keep.bmp"), "keep me");
  const QStringList before = Entries();
  struct Case {
    const char* name;
    QString path;
    SaveResult expected;
  };
  const Case cases[] = {
      {"missing folder", Path("no/such/folder/p.bmp"), {SaveError::CannotWrite, ENOENT}},
      {"name is a folder", Path("x.bmp"), {SaveError::NotARegularFile}},
      {"name inside a file", Path("keep.bmp/p.bmp"), {SaveError::CannotWrite, ENOTDIR}},
      {"empty name", QString(), {SaveError::CannotWrite, ENOENT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SavePicture(NoiseImage(9, 9, 13), c.path), c.expected);
    EXPECT_EQ(Entries(), before) << "a file was left behind";
    EXPECT_TRUE(QFileInfo(Path("x.bmp")).isDir());
    EXPECT_EQ(ReadAll(Path("keep.bmp")), QByteArray("keep me"));
  }
}

// A tmpfs of 64 KiB mounted over a folder for the test's life.
class SmallDisk {
 public:
  explicit SmallDisk(const QString& path) : path_(QFile::encodeName(path)) {
    if (::mount("tmpfs", path_.constData(), "tmpfs", 0, "size=64k") == 0) {
      mounted_ = true;
    } else {
      reason_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }

 private:
  QByteArray path_;
  bool mounted_ = false;
  std::string reason_;
};

// Fills the disk to the last byte.
void FillUp(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::vector<char> block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

TEST_F(PictureFilesTest, SaveOnAFullDiskKeepsTheOldFileAndLeavesNoTemporary) {
  struct Case {
    const char* name;
    QImage picture;
    bool fill_first;  // nothing free at all: the whole BMP would sit in the write buffer
  };
  const Case cases[] = {
      {"picture larger than the disk", NoiseImage(200, 200, 14), false},
      {"small picture on a full disk", NoiseImage(20, 20, 15), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = Path(QString::fromLatin1(c.name).replace(' ', '_'));
    ASSERT_TRUE(QDir().mkpath(folder));
    SmallDisk disk(folder);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.Reason() << ")";

    const QString target = folder + "/old.bmp";
    ASSERT_EQ(SavePicture(NoiseImage(10, 10, 16), target), SaveError::None);
    const QByteArray old_bytes = ReadAll(target);
    QStringList expected_entries = {"old.bmp"};
    if (c.fill_first) {
      FillUp(folder + "/filler");
      expected_entries.append("filler");
      expected_entries.sort();
    }

    for (const SaveType type : {SaveType::Bmp, SaveType::Png}) {
      SCOPED_TRACE(type == SaveType::Png ? "PNG" : "BMP");
      EXPECT_EQ(SavePicture(c.picture, target, type), (SaveResult{SaveError::CannotWrite, ENOSPC}));
      EXPECT_EQ(ReadAll(target), old_bytes) << "the file that was there changed";
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name),
                expected_entries);
    }
  }
}

TEST_F(PictureFilesTest, AnyFormatSavesAsRgbAndVerifies) {
  QImage argb = NoiseImage(6, 4, 17).convertToFormat(QImage::Format_ARGB32);
  const QString path = Path("argb.bmp");
  ASSERT_EQ(SavePicture(argb, path), SaveError::None);
  EXPECT_EQ(FirstDifference(argb, LoadPicture(path).image), "");
  EXPECT_EQ(SavePicture(QImage(), Path("null.bmp")), SaveError::CannotWrite);
}

}  // namespace
}  // namespace quarrow::pictures
