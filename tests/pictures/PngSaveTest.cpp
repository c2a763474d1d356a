// The PNG a save writes, deflated in stretches on several threads and
// checked as it is written: any reader takes it as the picture, for every
// shape (stretches ending inside a row, at a row's end, a row longer than a
// stretch), the same bytes with threads or without, and a file that no
// longer holds what was written is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "pictures/LoadPicture.h"
#include "pictures/PngWriter.h"
#include "pictures/SavePicture.h"

namespace quarrow::pictures {
namespace {

using quarrow::testing::NoiseImage;

// Soft gradients with a little noise: long runs for the deflate, as in a
// photo, next to the noise that it cannot shrink.
QImage Gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = qRgb((x / 7 + y) & 0xFF, (x * 3 / (y + 1)) & 0xFF, ((x ^ y) % 5) * 50);
  }
  return image;
}

class PngSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // The file's bytes written by a CheckedPngWriter, with threads or without.
  QByteArray Written(const QImage& image, bool threads, const QString& name) {
    const QByteArray path = QFile::encodeName(Path(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    CheckedPngWriter writer(image);
    if (!threads) writer.ForbidThreads();
    EXPECT_TRUE(writer.Write(fd).ok());
    EXPECT_TRUE(writer.RestMatches(fd));
    if (!threads) {
      EXPECT_EQ(writer.ThreadsUsed(), 0);
    }
    ::close(fd);
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  QTemporaryDir dir_;
};

TEST_F(PngSaveTest, EveryReaderTakesTheSavedFileAsThePictureAtEveryShape) {
  struct Case {
    const char* name;
    QImage image;
  };
  // A stretch is 2^20 filtered bytes; a row is 3 bytes a pixel and a filter
  // byte.
  const std::vector<Case> cases = {
      {"one pixel", NoiseImage(1, 1, 1)},
      {"small", NoiseImage(7, 5, 2)},
      {"three stretches of noise", NoiseImage(1000, 700, 3)},
      {"gradient over several stretches", Gradient(1500, 900)},
      {"a row longer than two stretches", NoiseImage(800000, 1, 4)},
      {"stretches ending at a row's end", NoiseImage(1, 524288, 5)},
      {"stretches ending inside a row", NoiseImage(5, 100000, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path(QStringLiteral("saved.png"));
    ASSERT_TRUE(SavePicture(c.image, path, SaveType::Png).ok());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(PngFileMatches(file, c.image)) << "libspng reads it otherwise";
    const LoadedPicture loaded = LoadPicture(path);
    ASSERT_EQ(loaded.error, LoadError::None) << LoadErrorText(loaded);
    EXPECT_TRUE(loaded.image == c.image);
    QImageReader qt(path, "png");
    const QImage read = qt.read().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(read == c.image) << "Qt's reader reads it otherwise: " << qt.errorString().toStdString();

    EXPECT_TRUE(Written(c.image, true, "threads.png") == Written(c.image, false, "inline.png"))
        << "the file depends on the threads";
  }
}

TEST_F(PngSaveTest, TheRestOfTheFileMustReadBackAsWritten) {
  const QImage image = Gradient(300, 200);
  const QByteArray path = QFile::encodeName(Path("rest.png"));
  struct Case {
    const char* name;
    // Changes the written file through its descriptor.
    void (*change)(int fd, off_t size);
  };
  const std::vector<Case> cases = {
      {"the header chunk", [](int fd, off_t) { ASSERT_EQ(::pwrite(fd, "\x02", 1, 19), 1); }},
      {"the checksum chunk", [](int fd, off_t size) { ASSERT_EQ(::pwrite(fd, "\x00", 1, size - 17), 1); }},
      {"the end chunk", [](int fd, off_t size) { ASSERT_EQ(::pwrite(fd, "X", 1, size - 8), 1); }},
      {"a byte after the end", [](int fd, off_t size) { ASSERT_EQ(::pwrite(fd, "", 1, size), 1); }},
      {"cut short", [](int fd, off_t size) { ASSERT_EQ(::ftruncate(fd, size - 1), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    CheckedPngWriter writer(image);
    ASSERT_TRUE(writer.Write(fd).ok());
    ASSERT_TRUE(writer.RestMatches(fd));
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    c.change(fd, st.st_size);
    EXPECT_FALSE(writer.RestMatches(fd));
    ::close(fd);
  }
}

// A stretch that reads back otherwise than it was written fails the save,
// whether its checksum shows it or only its pixels do, with threads and
// without.
TEST_F(PngSaveTest, AStretchThatDoesNotReadBackFailsTheWrite) {
  const QImage image = Gradient(1500, 900);  // four stretches
  struct Case {
    const char* name;
    // Changes the chunk at [at, at + bytes) of the file.
    void (*change)(int fd, std::int64_t at, std::int64_t bytes);
  };
  static const auto flip = [](int fd, std::int64_t at) {
    unsigned char b = 0;
    ASSERT_EQ(::pread(fd, &b, 1, at), 1);
    b ^= 0x10;
    ASSERT_EQ(::pwrite(fd, &b, 1, at), 1);
  };
  // A changed byte with its chunk's checksum made to fit: only the
  // inflated pixels show it.
  static const auto refit = [](int fd, std::int64_t at, std::int64_t bytes) {
    std::vector<unsigned char> chunk(static_cast<std::size_t>(bytes));
    ASSERT_EQ(::pread(fd, chunk.data(), chunk.size(), at), bytes);
    chunk[chunk.size() / 2] ^= 0x01;
    const auto crc = static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 8)));
    for (int k = 0; k < 4; ++k) chunk[chunk.size() - 4 + static_cast<std::size_t>(k)] = static_cast<unsigned char>(crc >> (24 - 8 * k));
    ASSERT_EQ(::pwrite(fd, chunk.data(), chunk.size(), at), bytes);
  };
  const std::vector<Case> cases = {
      {"a data byte", [](int fd, std::int64_t at, std::int64_t bytes) { flip(fd, at + bytes / 2); }},
      {"the checksum", [](int fd, std::int64_t at, std::int64_t bytes) { flip(fd, at + bytes - 1); }},
      {"the length", [](int fd, std::int64_t at, std::int64_t) { flip(fd, at + 2); }},
      {"a pixel, checksum refitted", refit},
  };
  for (const bool threads : {true, false}) {
    for (const Case& c : cases) {
      for (const int target : {0, 2}) {  // the first stretch, with the zlib header, and a later one
        SCOPED_TRACE(std::string(c.name) + (threads ? ", threads" : ", inline") + ", stretch " + std::to_string(target));
        const int fd = ::open(QFile::encodeName(Path("bad.png")).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        CheckedPngWriter writer(image);
        if (!threads) writer.ForbidThreads();
        int seen = 0;
        writer.OnWritten([&seen, target, &c](int to, std::int64_t at, std::int64_t bytes) {
          if (seen++ == target) c.change(to, at, bytes);
        });
        EXPECT_EQ(writer.Write(fd), SaveError::VerifyFailed);
        ::close(fd);
      }
    }
  }
}

TEST_F(PngSaveTest, APictureThatIsNotRgb32IsNotWritten) {
  const int fd = ::open(QFile::encodeName(Path("grey.png")).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const QImage grey = NoiseImage(20, 20, 1).convertToFormat(QImage::Format_Grayscale8);
  CheckedPngWriter writer(grey);
  EXPECT_EQ(writer.Write(fd), SaveError::CannotWrite);
  EXPECT_FALSE(writer.RestMatches(fd));
  ::close(fd);
}

// Where no thread can start, the stretches are deflated, written and read
// back in turn. Root is not held to the process limit, so as root the child
// saves as the unprivileged user nobody.
TEST_F(PngSaveTest, WithoutThreadsTheSaveRunsInline) {
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
  const QImage image = Gradient(1500, 900);
  const QByteArray path = QFile::encodeName(Path("inline.png"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(120);
    const rlimit one{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0) ::_exit(121);
    ::_exit(SavePicture(image, path, SaveType::Png).ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const LoadedPicture loaded = LoadPicture(path);
  ASSERT_EQ(loaded.error, LoadError::None) << LoadErrorText(loaded);
  EXPECT_TRUE(loaded.image == image);
}

}  // namespace
}  // namespace quarrow::pictures
