// Loads under attack from outside the file's bytes: no thread can start, the
// address space is tight, the user may not read the file, memory runs out,
// and the file shrinks while it is being read. Each load finishes, with the
// picture or with the load error naming its cause.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include "HandMadePictures.h"
#include "LoadErrorTexts.h"
#include "PictureFixtures.h"
#include "pictures/LoadPicture.h"

namespace quarrow::pictures {
namespace {

using quarrow::testing::NoiseImage;
using quarrow::testing::PngLayout;
using quarrow::testing::WriteBytes;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr uid_t kNobody = 65534;

struct HelperRun {
  bool finished = false;
  int status = -1;
  std::vector<std::string> lines;
};

// Runs the load helper as user with its limits; a helper still busy after
// the bound is killed and reported as not finished. huge_thread_stacks makes
// every thread the helper could start ask for 1 GiB of address space, which
// a tight address space cannot give.
HelperRun LoadAsUser(uid_t user, int threads, int spare_mib, const QStringList& paths,
                     bool huge_thread_stacks = false) {
  QProcess helper;
  helper.setProcessChannelMode(QProcess::SeparateChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The leak checker stops the process with a thread of its own at exit.
  environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  helper.setProcessEnvironment(environment);
  if (huge_thread_stacks) {
    // The C library takes its default thread stack size from this limit
    // when the program starts.
    helper.setChildProcessModifier([] {
      const rlimit stack{rlim_t{1} << 30, rlim_t{1} << 30};
      ::setrlimit(RLIMIT_STACK, &stack);
    });
  }
  QStringList arguments = {QString::number(user), QString::number(threads), QString::number(spare_mib)};
  arguments += paths;
  helper.start(QStringLiteral(QUARROW_LOAD_AS_USER), arguments);
  HelperRun run;
  if (!helper.waitForFinished(60000)) {
    helper.kill();
    helper.waitForFinished();
    return run;
  }
  run.finished = helper.exitStatus() == QProcess::NormalExit;
  run.status = helper.exitCode();
  for (const QString& line :
       QString::fromUtf8(helper.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    run.lines.push_back(line.toStdString());
  }
  return run;
}

// The load error of a file the system refused with errno value code, as the
// load helper prints it: each line break as " | ".
std::string LoadErrorLine(int code) {
  std::string text = quarrow::testing::RefusedBySystem(code);
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.replace(at, 2, " | ");
  }
  return text;
}

QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(format == QByteArray("webp") ? 100 : 90);
  return writer.write(image) ? bytes : QByteArray();
}

class LoadFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The helper may run as another user: it must reach the files.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  void Write(const QString& name, const QByteArray& bytes) {
    WriteBytes(Path(name), bytes);
    ASSERT_EQ(::chmod(QFile::encodeName(Path(name)).constData(), 0644), 0);
  }
  uid_t User() const { return ::getuid() == 0 ? kNobody : ::getuid(); }

  // Pictures big enough (2^20 pixels) that Qt's conversion and painter would
  // hand them to threads, in the formats whose decoders give alpha, grey or
  // palette pixels.
  QStringList MakeThreadHungryPictures() {
    constexpr int kSide = 1024;
    QImage argb = NoiseImage(kSide, kSide, 61).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < kSide; ++y) {
      auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
      for (int x = 0; x < kSide; ++x) row[x] = (row[x] & 0x00FFFFFFu) | (static_cast<QRgb>((x + y) & 0xFF) << 24);
    }
    const QImage grey = NoiseImage(kSide, kSide, 62).convertToFormat(QImage::Format_Grayscale8);
    const QImage palette = NoiseImage(kSide, kSide, 63).convertToFormat(QImage::Format_Indexed8);
    [&] {
      ASSERT_TRUE(quarrow::testing::WritePng(Path("rgba16.png"), PngLayout{kSide, kSide, 16, 6, false},
                                             [](int y, std::vector<std::uint16_t>& s) {
                                               for (std::size_t i = 0; i < s.size(); ++i)
                                                 s[i] = static_cast<std::uint16_t>(i * 40503u + y);
                                             }));
    }();
    ::chmod(QFile::encodeName(Path("rgba16.png")).constData(), 0644);
    const std::pair<const char*, QByteArray> files[] = {
        {"rgba.png", Encode(argb, "png")},       {"grey.png", Encode(grey, "png")},
        {"palette.png", Encode(palette, "png")}, {"rgba.tif", Encode(argb, "tiff")},
        {"rgba.webp", Encode(argb, "webp")},     {"grey.jpg", Encode(grey, "jpeg")},
        {"argb.bmp", Encode(argb, "bmp")},
    };
    QStringList paths = {Path("rgba16.png")};
    for (const auto& [name, bytes] : files) {
      Write(QString::fromLatin1(name), bytes);
      paths.append(Path(QString::fromLatin1(name)));
    }
    return paths;
  }

  QTemporaryDir dir_;
};

TEST_F(LoadFaultsTest, LoadingFinishesWhenNoThreadCanStart) {
  const QStringList pictures = MakeThreadHungryPictures();
  if (HasFatalFailure()) return;
  struct Case {
    const char* name;
    int threads;
    int spare_mib;
    bool huge_thread_stacks;
  };
  std::vector<Case> cases = {{"one process for the user", 1, 0, false}};
  // The sanitizers reserve far more address space than any limit allows.
  if (!kSanitized) cases.push_back({"a tight address space", 0, 256, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HelperRun run = LoadAsUser(User(), c.threads, c.spare_mib, pictures, c.huge_thread_stacks);
    ASSERT_TRUE(run.finished) << "the loads hung";
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), static_cast<std::size_t>(pictures.size()));
    for (qsizetype i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(run.lines[static_cast<std::size_t>(i)], "loaded 1024 x 1024") << pictures[i].toStdString();
    }
  }
}

TEST_F(LoadFaultsTest, TheCausesAUserMeetsAreNamed) {
  Write("picture.png", Encode(NoiseImage(16, 16, 64), "png"));
  Write("locked.png", Encode(NoiseImage(16, 16, 65), "png"));
  ASSERT_EQ(::chmod(QFile::encodeName(Path("locked.png")).constData(), 0000), 0);
  ASSERT_TRUE(QDir().mkdir(Path("closed")));
  Write("closed/inside.png", Encode(NoiseImage(16, 16, 66), "png"));
  ASSERT_EQ(::chmod(QFile::encodeName(Path("closed")).constData(), 0700), 0);
  if (::getuid() != 0) {
    ASSERT_EQ(::chmod(QFile::encodeName(Path("closed")).constData(), 0000), 0);
  }
  const HelperRun run = LoadAsUser(User(), 0, 0, {Path("picture.png"), Path("locked.png"), Path("closed/inside.png")});
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_EQ(run.lines[0], "loaded 16 x 16");
  EXPECT_EQ(run.lines[1], LoadErrorLine(EACCES));
  EXPECT_EQ(run.lines[2], LoadErrorLine(EACCES));
  ::chmod(QFile::encodeName(Path("closed")).constData(), 0755);
}

TEST_F(LoadFaultsTest, MemoryThatRunsOutIsNamed) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve far more address space than any limit allows";
  // 8000 x 8000 needs 256 MB as RGB32 (and its BMP 64 MB in the file); the
  // helper may take 96 MB more.
  ASSERT_TRUE(quarrow::testing::WritePng(Path("big.png"), PngLayout{8000, 8000, 8, 0, false},
                                         [](int, std::vector<std::uint16_t>& s) { std::fill(s.begin(), s.end(), 7); }));
  ASSERT_EQ(::chmod(QFile::encodeName(Path("big.png")).constData(), 0644), 0);
  Write("big.jpg", quarrow::testing::SequentialJpeg(8000, 8000, 250000));
  const HelperRun run = LoadAsUser(User(), 0, 96, {Path("big.png"), Path("big.jpg")});
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[0], LoadErrorLine(ENOMEM));
  EXPECT_EQ(run.lines[1], LoadErrorLine(ENOMEM));
}

// Answers the permission events of reads of one file, and on the n-th read
// cuts the file to `keep` bytes before the read goes on.
class ShrinkOnRead {
 public:
  ShrinkOnRead(const QString& path, int nth_read, off_t keep)
      : path_(QFile::encodeName(path)), nth_(nth_read), keep_(keep) {
    fan_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
    if (fan_ < 0) {
      reason_ = std::strerror(errno);
      return;
    }
    if (::fanotify_mark(fan_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, path_.constData()) != 0) {
      reason_ = std::strerror(errno);
      ::close(fan_);
      fan_ = -1;
      return;
    }
    if (::pipe(stop_) != 0) {
      reason_ = std::strerror(errno);
      return;
    }
    thread_ = std::thread([this] { Answer(); });
  }
  ~ShrinkOnRead() {
    if (thread_.joinable()) {
      const char byte = 0;
      [[maybe_unused]] const ssize_t n = ::write(stop_[1], &byte, 1);
      thread_.join();
    }
    if (fan_ >= 0) ::close(fan_);
    if (stop_[0] >= 0) ::close(stop_[0]);
    if (stop_[1] >= 0) ::close(stop_[1]);
  }
  ShrinkOnRead(const ShrinkOnRead&) = delete;
  ShrinkOnRead& operator=(const ShrinkOnRead&) = delete;

  bool Watching() const { return thread_.joinable(); }
  const std::string& Reason() const { return reason_; }
  bool Shrunk() const { return shrunk_; }

 private:
  void Answer() {
    alignas(fanotify_event_metadata) char buffer[4096];
    for (;;) {
      pollfd fds[2] = {{fan_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if ((fds[1].revents & POLLIN) != 0) return;
      const ssize_t got = ::read(fan_, buffer, sizeof buffer);
      if (got <= 0) continue;
      auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
      for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        if ((event->mask & FAN_ACCESS_PERM) != 0 && ++reads_ == nth_) {
          shrunk_ = ::truncate(path_.constData(), keep_) == 0;
        }
        const fanotify_response response{event->fd, FAN_ALLOW};
        [[maybe_unused]] const ssize_t n = ::write(fan_, &response, sizeof response);
        if (event->fd >= 0) ::close(event->fd);
      }
    }
  }

  QByteArray path_;
  int nth_;
  off_t keep_;
  int fan_ = -1;
  int stop_[2] = {-1, -1};
  int reads_ = 0;
  std::atomic<bool> shrunk_{false};
  std::string reason_;
  std::thread thread_;
};

// A reader that goes back to the file while it decodes gets short reads once
// it has shrunk, and Qt's BMP reader then leaves the rows it lacks as the
// memory held them.
TEST_F(LoadFaultsTest, AFileThatShrinksWhileItIsReadIsNeverMixedIntoThePicture) {
  const QImage picture = NoiseImage(640, 480, 67);  // 900 KB: many reads of a buffered reader
  const QByteArray bmp = Encode(picture, "bmp");
  for (const int nth : {1, 2, 3, 5}) {
    SCOPED_TRACE("cut at read " + std::to_string(nth));
    Write("shrinks.bmp", bmp);
    ShrinkOnRead shrink(Path("shrinks.bmp"), nth, bmp.size() / 3);
    if (!shrink.Watching()) GTEST_SKIP() << "cannot watch reads here (" << shrink.Reason() << ")";
    const LoadedPicture loaded = LoadPicture(Path("shrinks.bmp"));
    if (loaded.error == LoadError::None) {
      // Alpha is left out: a BMP has none.
      EXPECT_TRUE(loaded.image.convertToFormat(QImage::Format_RGB888) == picture.convertToFormat(QImage::Format_RGB888))
          << "rows that the file no longer held came into the picture";
    } else {
      EXPECT_TRUE(shrink.Shrunk());
      EXPECT_EQ(loaded.cause.kind, LoadCause::Kind::CutShort) << LoadErrorText(loaded);
    }
  }
}

}  // namespace
}  // namespace quarrow::pictures
