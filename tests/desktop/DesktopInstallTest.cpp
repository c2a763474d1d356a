// Installing the build (cmake --install into a fresh prefix) gives the two
// programs, a desktop entry that desktop-file-validate accepts and that opens
// the pictures the window can load with the window program, and the icon the
// entry names in the hicolor theme.

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace quarrow::testing {
namespace {

const QString kBuildDir = QStringLiteral(QUARROW_BUILD_DIR);
const QString kSourceDir = QStringLiteral(QUARROW_SOURCE_DIR);
const QString kCMake = QStringLiteral(QUARROW_CMAKE_COMMAND);

struct ProgramRun {
  int exit_code = -1;
  QString output;  // standard output and error together
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  ProgramRun run;
  if (!process.waitForStarted() || !process.waitForFinished(180000)) {
    run.output = program + QStringLiteral(": ") + process.errorString();
    return run;
  }
  run.output = QString::fromLocal8Bit(process.readAll());
  run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

// One installation for every test of this binary.
class DesktopInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new QTemporaryDir();
    install_ = new ProgramRun(RunProgram(kCMake, {QStringLiteral("--install"), kBuildDir, QStringLiteral("--prefix"),
                                           prefix_->path()}));
  }
  static void TearDownTestSuite() {
    delete install_;
    delete prefix_;
  }
  void SetUp() override {
    ASSERT_TRUE(prefix_->isValid());
    ASSERT_EQ(install_->exit_code, 0) << install_->output.toStdString();
  }
  static QString Installed(const QString& relative) { return QDir(prefix_->path()).filePath(relative); }

  // The keys of the entry's [Desktop Entry] group.
  static QMap<QString, QString> EntryKeys() {
    QFile file(Installed(QStringLiteral("share/applications/quarrow.desktop")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> keys;
    bool in_group = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
      if (line.startsWith(u'[')) {
        in_group = line == QStringLiteral("[Desktop Entry]");
      } else if (in_group && line.contains(u'=') && !line.startsWith(u'#')) {
        const qsizetype equals = line.indexOf(u'=');
        keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
      }
    }
    return keys;
  }

  static QTemporaryDir* prefix_;
  static ProgramRun* install_;
};

QTemporaryDir* DesktopInstall::prefix_ = nullptr;
ProgramRun* DesktopInstall::install_ = nullptr;

TEST_F(DesktopInstall, PutsBothProgramsInBin) {
  for (const char* program : {"bin/quarrow", "bin/quarrow-cli"}) {
    const QFileInfo info(Installed(QString::fromLatin1(program)));
    EXPECT_TRUE(info.isFile()) << program;
    EXPECT_TRUE(info.isExecutable()) << program;
  }
}

TEST_F(DesktopInstall, PutsTheWindowIconInTheHicolorTheme) {
  QFile installed(Installed(QStringLiteral("share/icons/hicolor/scalable/apps/quarrow.svg")));
  QFile source(kSourceDir + QStringLiteral("/window/art/icon.svg"));
  ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray bytes = installed.readAll();
  EXPECT_EQ(bytes, source.readAll()) << "the icon the window shows";
  EXPECT_TRUE(bytes.contains("<svg"));
}

TEST_F(DesktopInstall, TheEntryValidates) {
  const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  ASSERT_FALSE(validate.isEmpty())
      << "desktop-file-validate is not installed: it comes with the Debian package desktop-file-utils "
         "(scripts/install-deps --with-test-tools installs it)";
  const ProgramRun run = RunProgram(validate, {Installed(QStringLiteral("share/applications/quarrow.desktop"))});
  EXPECT_EQ(run.exit_code, 0) << run.output.toStdString();
  // Not even a hint.
  EXPECT_TRUE(run.output.trimmed().isEmpty()) << run.output.toStdString();
}

TEST_F(DesktopInstall, TheEntryOpensPicturesWithTheWindowProgram) {
  const QMap<QString, QString> keys = EntryKeys();
  EXPECT_EQ(keys.value(QStringLiteral("Type")), "Application");
  EXPECT_EQ(keys.value(QStringLiteral("Name")), "Quarrow");
  EXPECT_FALSE(keys.value(QStringLiteral("Comment")).isEmpty());
  EXPECT_TRUE(keys.value(QStringLiteral("Categories")).split(u';').contains(QStringLiteral("Graphics")));
  // The program of bin/, given one file.
  EXPECT_EQ(keys.value(QStringLiteral("Exec")), "quarrow %f");
  // The icon installed above, by its theme name.
  EXPECT_EQ(keys.value(QStringLiteral("Icon")), "quarrow");

  // Only types the window's loader reads, and the common ones among them.
  const QStringList types = keys.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
  const QByteArrayList readable = QImageReader::supportedMimeTypes();
  for (const QString& type : types) EXPECT_TRUE(readable.contains(type.toLatin1())) << type.toStdString();
  for (const char* common : {"image/png", "image/jpeg", "image/bmp", "image/gif", "image/tiff", "image/webp"}) {
    EXPECT_TRUE(types.contains(QString::fromLatin1(common))) << common;
  }
}

}  // namespace
}  // namespace quarrow::testing
