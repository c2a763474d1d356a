// quarrow-cli on BMP covers worked on in their own bytes, against the same
// covers through the decoding path and through the window: the same
// messages, the same lines, the same pixels; and which image plugins a run
// loads.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "FakeServices.h"
#include "FormTestSupport.h"
#include "PictureFixtures.h"
#include "cli/Text.h"
#include "operations/ProgramText.h"
#include "operations/NoticeTable.h"
#include "operations/Operations.h"
#include "pictures/BmpCarrier.h"
#include "pictures/LoadPicture.h"
#include "pictures/SavePicture.h"
#include "pictures/QImageSurface.h"

namespace quarrow::cli {
namespace {

using quarrow::testing::BmpBytes;
using quarrow::testing::BmpShape;
using quarrow::testing::NoiseImage;
using quarrow::testing::ReadAll;
using quarrow::testing::ShapeOf;
using quarrow::testing::WriteBytes;

constexpr char kPassword[] = "pass word";

struct Result {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

Result RunCli(const QStringList& args, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(QUARROW_CLI_PATH), args);
  EXPECT_TRUE(process.waitForStarted(10000));
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(120000));
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

struct Cover {
  const char* name;
  int width;
  int height;
  BmpShape shape;
};

const std::vector<Cover>& Covers() {
  static const std::vector<Cover> covers = {
      {"24-bit from the bottom", 101, 37, ShapeOf(24, false)},
      {"24-bit from the top", 64, 31, ShapeOf(24, true)},
      {"32-bit from the bottom", 33, 50, ShapeOf(32, false)},
      {"32-bit with bit fields from the top", 47, 29, ShapeOf(32, true, 124, 3)},
  };
  return covers;
}

// The message the window's operations find in a picture loaded as the
// window loads it.
std::string UnhideDecoded(const QString& path) {
  pictures::LoadedPicture loaded = pictures::LoadPicture(path);
  EXPECT_EQ(loaded.error, pictures::LoadError::None) << path.toStdString();
  fakes::FakeServices services;
  services.Install(std::make_unique<pictures::QImageSurface>(loaded.image));
  services.password = kPassword;
  operations::Operations(services).UnhideMessage();
  EXPECT_EQ(services.Kinds(), std::vector<fakes::CallKind>{fakes::CallKind::Notice});
  EXPECT_EQ(services.Notices().front().notice, operations::Notice::Retrieved);
  return services.message;
}

std::string Line(const std::string& text) { return "quarrow-cli: " + OneLine(text) + "\n"; }

class CliInPlaceBmp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  QString Write(const QString& name, const QByteArray& bytes) const {
    WriteBytes(Path(name), bytes);
    return Path(name);
  }

  QTemporaryDir dir_;
};

TEST_F(CliInPlaceBmp, BmpCoversGiveWhatTheDecodingPathGives) {
  const QString password = Write("password.txt", QByteArray(kPassword) + "\n");
  const QByteArray typed = "first line\nsecond \xc3\xa9 \xe2\x82\xac\n";
  const std::string kept = operations::ToProgramLineBreaks(typed.toStdString());
  const QString message = Write("message.txt", typed);
  for (const Cover& c : Covers()) {
    SCOPED_TRACE(c.name);
    const QImage image = NoiseImage(c.width, c.height, static_cast<unsigned>(c.width));
    const QString bmp = Write("cover.bmp", BmpBytes(image, c.shape));
    ASSERT_NE(pictures::BmpCarrier::Open(QFile::encodeName(bmp).toStdString()), nullptr);
    const QString png = Path("cover.png");  // the same pixels, which only the decoding path reads
    ASSERT_TRUE(image.save(png));

    const Result capacity = RunCli({"capacity", bmp});
    EXPECT_EQ(capacity.status, 0);
    EXPECT_EQ(capacity.out, RunCli({"capacity", png}).out);

    const Result in_place = RunCli({"hide", bmp, Path("in place"), "--message-file", message, "--password-file", password});
    const Result decoded = RunCli({"hide", png, Path("decoded"), "--message-file", message, "--password-file", password});
    ASSERT_EQ(in_place.status, 0) << in_place.err.toStdString();
    ASSERT_EQ(decoded.status, 0) << decoded.err.toStdString();
    EXPECT_EQ(in_place.err.toStdString(), Line(operations::NoticeText(operations::Notice::Hidden).prompt) +
                                              Line(pictures::SavedText(Path("in place.bmp"))));
    EXPECT_EQ(QString(in_place.err).replace("in place", "decoded"), QString(decoded.err));
    const QImage from_file = pictures::LoadPicture(Path("in place.bmp")).image;
    EXPECT_FALSE(from_file.isNull());
    EXPECT_EQ(from_file, pictures::LoadPicture(Path("decoded.bmp")).image);

    for (const char* saved : {"in place.bmp", "decoded.bmp"}) {
      const Result found = RunCli({"unhide", Path(saved), "--password-file", password});
      EXPECT_EQ(found.status, 0) << saved;
      EXPECT_EQ(found.out.toStdString(), kept) << saved;
      EXPECT_EQ(UnhideDecoded(Path(saved)), kept) << saved;
    }
    // The cover itself carries no message for the password.
    const Result none = RunCli({"unhide", bmp, "--password-file", password});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err.toStdString(), Line(operations::NoticeText(operations::Notice::NoHiddenMessage).prompt));
    EXPECT_EQ(ReadAll(bmp), BmpBytes(image, c.shape)) << "the cover changed";
  }
}

TEST_F(CliInPlaceBmp, SealedMessagesGoInAndOutOfTheFilesBytes) {
  const QString password = Write("password.txt", QByteArray(kPassword) + "\n");
  const QByteArray typed = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xf0\x9f\x91\x8b\nline two\n";
  const std::string kept = operations::ToProgramLineBreaks(typed.toStdString());
  const Cover& c = Covers().back();  // 32-bit with bit fields, from the top
  const QImage image = NoiseImage(150, 90, 9);  // large enough for a hidden well
  const QString bmp = Write("cover.bmp", BmpBytes(image, c.shape));
  ASSERT_TRUE(image.save(Path("cover.png")));
  EXPECT_EQ(RunCli({"capacity", "--seal", bmp}).out, RunCli({"capacity", "--seal", Path("cover.png")}).out);

  const Result hidden = RunCli({"hide", "--seal", bmp, Path("sealed"), "--message-file", Write("m.txt", typed),
                                "--password-file", password});
  ASSERT_EQ(hidden.status, 0) << hidden.err.toStdString();
  ASSERT_NE(pictures::BmpCarrier::Open(QFile::encodeName(Path("sealed.bmp")).toStdString()), nullptr);
  const Result opened = RunCli({"unhide", Path("sealed.bmp"), "--password-file", password});
  EXPECT_EQ(opened.status, 0) << opened.err.toStdString();
  EXPECT_EQ(opened.out.toStdString(), kept);
  EXPECT_EQ(UnhideDecoded(Path("sealed.bmp")), kept);
}

TEST_F(CliInPlaceBmp, TheWindowReadsWhatTheCliHidesAndTheOtherWayRound) {
  using quarrow::testing::FormUnderTest;
  using quarrow::testing::RawMessage;
  using quarrow::testing::ScriptedDialogs;
  const QString password = Write("password.txt", QByteArray(kPassword) + "\n");
  for (const Cover& c : Covers()) {
    SCOPED_TRACE(c.name);
    const QString cover = Write("cover.bmp", BmpBytes(NoiseImage(c.width, c.height, 5), c.shape));

    // The command line hides in the cover's bytes; the window loads the
    // result and reads it.
    const Result hidden =
        RunCli({"hide", cover, Path("by cli"), "--message-file", Write("m.txt", "from the cli"), "--password-file", password});
    ASSERT_EQ(hidden.status, 0) << hidden.err.toStdString();
    auto record = std::make_shared<ScriptedDialogs::Record>();
    FormUnderTest t(record);
    record->open_answers = {Path("by cli.bmp"), cover};
    t.ClickStrip(2);
    t.Type("txtPassword", QString::fromLatin1(kPassword));
    t.ClickStrip(1);
    ASSERT_EQ(record->boxes.size(), 1u);
    EXPECT_EQ(record->boxes[0].prompt.toStdString(), operations::NoticeText(operations::Notice::Retrieved).prompt);
    EXPECT_EQ(RawMessage(t.form()), QStringLiteral("from the cli"));

    // The window hides in the same cover and saves; the command line reads it.
    t.ClickStrip(2);
    t.ClickStrip(6);
    t.Type("txtPassword", QString::fromLatin1(kPassword));
    t.Type("txtMessage", QStringLiteral("from the window\nline two"));
    t.ClickStrip(0);
    record->save_answers = {Path("by window")};
    t.ClickStrip(3);
    ASSERT_EQ(record->boxes.size(), 3u);
    EXPECT_EQ(record->boxes[2].prompt, QString::fromStdString(pictures::SavedText(Path("by window.bmp"))));
    const Result found = RunCli({"unhide", Path("by window.bmp"), "--password-file", password, "--lf"});
    EXPECT_EQ(found.status, 0) << found.err.toStdString();
    EXPECT_EQ(found.out, "from the window\nline two");
    // Both hid into the same pixels: what the window saved and what the
    // command line saved differ only where the messages do.
    const QImage by_cli = pictures::LoadPicture(Path("by cli.bmp")).image;
    const QImage by_window = pictures::LoadPicture(Path("by window.bmp")).image;
    ASSERT_EQ(by_cli.size(), by_window.size());
    const int frame_pixels = 3 * (25 + 22);  // the longer message's frame
    for (int p = frame_pixels; p < c.width * c.height; ++p) {
      ASSERT_EQ(by_cli.pixel(p % c.width, p / c.width), by_window.pixel(p % c.width, p / c.width)) << p;
    }
  }
}

TEST_F(CliInPlaceBmp, WithoutThreadsTheSaveIsFlushedAndCheckedInTurn) {
  // No second thread can start: the flush and the read-back run one after
  // the other. Root is not held to the limit, so as root the program runs as
  // the unprivileged user nobody.
  const bool root = ::getuid() == 0;
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
  const QString password = Write("password.txt", QByteArray(kPassword) + "\n");
  const QString message = Write("m.txt", "no threads");
  const QString cover = Write("cover.bmp", BmpBytes(NoiseImage(300, 200, 4)));
  for (const QString& path : {password, message, cover}) ASSERT_TRUE(QFile(path).setPermissions(QFile::ReadOwner | QFile::ReadOther));
  QProcess process;
  // The leak checker of a sanitized build needs a thread of its own at exit.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString asan = environment.value("ASAN_OPTIONS");
  environment.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
  process.setProcessEnvironment(environment);
  process.setChildProcessModifier([root] {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(120);
    const rlimit one{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0) ::_exit(121);
  });
  process.start(QStringLiteral(QUARROW_CLI_PATH),
                {"hide", cover, Path("out"), "--message-file", message, "--password-file", password, "--quiet"});
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  EXPECT_EQ(RunCli({"unhide", Path("out.bmp"), "--password-file", password}).out, "no threads");
}

TEST_F(CliInPlaceBmp, ARunLoadsOnlyTheImagePluginItsPictureNeeds) {
  // The dynamic loader names every library a process starts.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LD_DEBUG", "files");
  const QImage image = NoiseImage(40, 30, 6);
  const QString bmp = Write("p.bmp", BmpBytes(image));
  ASSERT_TRUE(image.save(Path("p.png")));
  ASSERT_TRUE(image.save(Path("p.jpg")));
  ASSERT_TRUE(image.save(Path("p.tif")));
  struct Case {
    QString picture;
    QStringList plugins;
  };
  const std::vector<Case> cases = {
      {bmp, {}},
      {Path("p.png"), {}},  // Qt GUI's own reader
      {Path("p.jpg"), {"libqjpeg.so"}},
      {Path("p.tif"), {"libqtiff.so"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.toStdString());
    const Result r = RunCli({"capacity", c.picture}, environment);
    EXPECT_EQ(r.status, 0);
    QStringList loaded;
    for (const QByteArray& line : r.err.split('\n')) {
      const qsizetype at = line.indexOf("/imageformats/");
      if (at < 0 || !line.contains("calling init: ")) continue;
      loaded << QString::fromLatin1(line.mid(at + 14).trimmed());
    }
    EXPECT_EQ(loaded, c.plugins);
  }
}

}  // namespace
}  // namespace quarrow::cli
