// The size from a picture's header agrees with the load: the same size for
// every file that loads, the same refusal (and text) for every file the
// load refuses before decoding, and nothing decoded to tell it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PictureFixtures.h"
#include "pictures/LoadPicture.h"
#include "pictures/PictureFile.h"
#include "pictures/PictureSize.h"

namespace quarrow::pictures {
namespace {

using quarrow::testing::NoiseImage;
using quarrow::testing::PngHeaderClaiming;
using quarrow::testing::WriteBytes;

QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) return {};
  return bytes;
}

class PictureSizeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(PictureSizeTest, AgreesWithTheLoadOnEveryFileItAnswersFor) {
  const QImage wide = NoiseImage(301, 7, 3);
  const QImage tall = NoiseImage(5, 203, 4);
  const QByteArray png = Encode(wide, "png");
  enum class Expect { Size, SizeButLoadFails, Refusal, Unknown };
  struct Case {
    const char* name;
    QString path;
    std::function<void(const QString&)> make;
    Expect expect;
    QSize size;  // for Size and SizeButLoadFails
  };
  const auto bytes = [](QByteArray b) { return [b](const QString& p) { WriteBytes(p, b); }; };
  const std::vector<Case> cases = {
      {"png", Path("wide.png"), bytes(png), Expect::Size, wide.size()},
      {"bmp", Path("tall.bmp"), bytes(Encode(tall, "bmp")), Expect::Size, tall.size()},
      {"jpeg", Path("tall.jpg"), bytes(Encode(tall, "jpeg")), Expect::Size, tall.size()},
      {"tiff", Path("wide.tif"), bytes(Encode(wide, "tiff")), Expect::Size, wide.size()},
      {"ppm without a signature the loader knows", Path("wide.ppm"), bytes(Encode(wide, "ppm")), Expect::Size,
       wide.size()},
      {"png named .bmp", Path("png.bmp"), bytes(png), Expect::Size, wide.size()},
      // The header is whole, the pixels are not: the size is known, the load
      // says what is wrong.
      {"png cut in its pixels", Path("cut.png"), bytes(png.left(png.size() / 2)), Expect::SizeButLoadFails,
       wide.size()},
      {"png of more pixels than the limit", Path("huge.png"), bytes(PngHeaderClaiming(60000, 60000)),
       Expect::Refusal, {}},
      {"png of 2^28 + 1 pixels in one row", Path("row.png"), bytes(PngHeaderClaiming((1u << 28) + 1, 1)),
       Expect::Refusal, {}},
      // Qt's BMP reader takes no header of more than the picture limit.
      {"bmp of more pixels than the limit", Path("huge.bmp"),
       [](const QString& p) {
         QByteArray b = Encode(QImage(2, 2, QImage::Format_RGB32), "bmp");
         qToLittleEndian<qint32>(70000, b.data() + 18);
         qToLittleEndian<qint32>(70000, b.data() + 22);
         WriteBytes(p, b);
       },
       Expect::Unknown, {}},
      {"gif of more pixels than the limit", Path("huge.gif"),
       bytes(QByteArray("GIF89a\xff\xff\xff\xff\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\xff\xff\xff\xff\0\x02\x02\x44\x01\0;", 35)),
       Expect::Refusal, {}},
      {"file larger than the file limit", Path("sparse.bmp"),
       [](const QString& p) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("BM");
         ASSERT_TRUE(f.resize(kMaxPictureFileBytes + 1));
       },
       Expect::Refusal, {}},
      {"empty file", Path("empty.png"), bytes({}), Expect::Refusal, {}},
      {"folder", Path("folder.png"), [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, Expect::Refusal, {}},
      {"named pipe", Path("pipe.png"),
       [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, Expect::Refusal,
       {}},
      {"missing file", Path("missing.png"), [](const QString&) {}, Expect::Refusal, {}},
      {"png cut in its header", Path("head.png"), bytes(png.left(20)), Expect::Unknown, {}},
      {"text", Path("text.png"), bytes("this is not a picture\r\n"), Expect::Unknown, {}},
      {"svg", Path("vector.svg"),
       bytes("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>"),
       Expect::Unknown, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(c.path);
    if (::testing::Test::HasFatalFailure()) return;
    const QByteArray name = QFile::encodeName(c.path);
    const HeaderSize header = PictureSizeFromHeader(name);
    const LoadedPicture loaded = LoadPicture(name);
    switch (c.expect) {
      case Expect::Size:
        EXPECT_EQ(header.failed.error, LoadError::None);
        EXPECT_EQ(header.size, c.size);
        ASSERT_EQ(loaded.error, LoadError::None) << LoadErrorText(loaded);
        EXPECT_EQ(loaded.image.size(), header.size);
        break;
      case Expect::SizeButLoadFails:
        EXPECT_EQ(header.failed.error, LoadError::None);
        EXPECT_EQ(header.size, c.size);
        EXPECT_NE(loaded.error, LoadError::None);
        break;
      case Expect::Refusal:
        ASSERT_NE(header.failed.error, LoadError::None);
        EXPECT_FALSE(header.size.isValid());
        EXPECT_EQ(header.failed.error, loaded.error);
        EXPECT_EQ(LoadErrorText(header.failed), LoadErrorText(loaded));
        break;
      case Expect::Unknown:
        EXPECT_EQ(header.failed.error, LoadError::None);
        EXPECT_FALSE(header.size.isValid());
        EXPECT_NE(loaded.error, LoadError::None);
        break;
    }
  }
}

// A picture file opened once answers both from the file it opened: a
// picture put in its name meanwhile (a PNG or another kind) is not read, and
// the header's size and the load agree with the file that was opened.
TEST_F(PictureSizeTest, APictureFileAnswersFromTheFileItOpened) {
  const QImage opened = NoiseImage(31, 9, 5);
  const QImage other = NoiseImage(12, 40, 6);
  struct Case {
    const char* format;
    const char* name;
  };
  for (const Case c : {Case{"png", "cover.png"}, Case{"bmp", "cover.bmp"}}) {
    SCOPED_TRACE(c.format);
    const QString path = Path(QString::fromLatin1(c.name));
    WriteBytes(path, Encode(opened, c.format));
    PictureFile file(QFile::encodeName(path));
    ASSERT_TRUE(QFile::remove(path));
    WriteBytes(path, Encode(other, c.format));

    const HeaderSize header = file.SizeFromHeader();
    EXPECT_TRUE(header.failed.ok());
    EXPECT_EQ(header.size, opened.size());
    const LoadedPicture loaded = std::move(file).Load();
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.image, opened.convertToFormat(QImage::Format_RGB32));
  }
}

// A name that gives no file to read is refused the same way by both.
TEST_F(PictureSizeTest, APictureFileRefusesAsTheLoadDoes) {
  for (const QString& name : {Path("missing.png"), dir_.path(), QString()}) {
    SCOPED_TRACE(name.toStdString());
    const LoadedPicture expected = LoadPicture(QFile::encodeName(name));
    ASSERT_FALSE(expected.ok());
    PictureFile file(QFile::encodeName(name));
    const HeaderSize header = file.SizeFromHeader();
    EXPECT_EQ(header.failed.error, expected.error);
    EXPECT_EQ(header.failed.cause, expected.cause);
    const LoadedPicture loaded = std::move(file).Load();
    EXPECT_EQ(loaded.error, expected.error);
    EXPECT_EQ(loaded.cause, expected.cause);
  }
}

}  // namespace
}  // namespace quarrow::pictures
