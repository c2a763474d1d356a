// Installing the build (cmake --install into a fresh prefix) gives the two
// programs, a desktop entry that desktop-file-validate accepts and that opens
// the pictures the window can load with the window program, the icon the
// entry names in the hicolor theme, AppStream metadata that validates, manual
// pages that tell what --help tells, and a bash completion that offers every
// command and option --help lists.

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>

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


// The commands of quarrow-cli's usage lines, each with the options its lines
// list ("" holds the options that stand alone, --help and --version).
QMap<QString, QSet<QString>> UsageOptions(const QString& help) {
  QMap<QString, QSet<QString>> commands;
  const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
  QString command;
  bool in_usage = false;
  for (const QString& line : help.split(u'\n')) {
    if (line.startsWith(QStringLiteral("Usage:"))) {
      in_usage = true;
      continue;
    }
    if (!in_usage) continue;
    if (line.trimmed().isEmpty()) break;
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QStringLiteral("quarrow-cli "))) {
      const QString first = trimmed.section(u' ', 1, 1);
      command = first.startsWith(QStringLiteral("--")) ? QString() : first;
      commands[command];
    }
    for (const QRegularExpressionMatch& match : option.globalMatch(trimmed)) commands[command].insert(match.captured());
  }
  return commands;
}

QSet<QString> AllOptions(const QMap<QString, QSet<QString>>& commands) {
  QSet<QString> all;
  for (const QSet<QString>& options : commands) all.unite(options);
  return all;
}

// A set of names as one line, sorted, for readable failures.
std::string Joined(const QSet<QString>& names) {
  QStringList sorted(names.begin(), names.end());
  sorted.sort();
  return sorted.join(u' ').toStdString();
}

QString ReadAll(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return QString::fromUtf8(file.readAll());
}

TEST_F(DesktopInstall, TheMetadataValidates) {
  const QString validate = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
  ASSERT_FALSE(validate.isEmpty()) << "appstreamcli comes with the Debian package appstream "
                                      "(scripts/install-deps --with-test-tools installs it)";
  const QString metainfo = Installed(QStringLiteral("share/metainfo/example.kestovar.quarrow.metainfo.xml"));
  const ProgramRun run = RunProgram(validate, {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
  EXPECT_EQ(run.exit_code, 0) << run.output.toStdString();
  // It names the desktop entry installed beside it and both programs.
  const QString text = ReadAll(metainfo);
  EXPECT_TRUE(text.contains(QStringLiteral("<launchable type=\"desktop-id\">quarrow.desktop</launchable>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<binary>quarrow-cli</binary>")));
}

TEST_F(DesktopInstall, TheManualPagesTellWhatHelpTells) {
  const ProgramRun help = RunProgram(Installed(QStringLiteral("bin/quarrow-cli")), {QStringLiteral("--help")});
  ASSERT_EQ(help.exit_code, 0) << help.output.toStdString();
  const QMap<QString, QSet<QString>> usage = UsageOptions(help.output);
  ASSERT_TRUE(usage.contains(QStringLiteral("hide"))) << help.output.toStdString();

  // The page as its reader sees the names: roff writes a minus as \-.
  QString page = ReadAll(Installed(QStringLiteral("share/man/man1/quarrow-cli.1")));
  page.replace(QStringLiteral("\\-"), QStringLiteral("-"));
  QSet<QString> in_page;
  const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
  for (const QRegularExpressionMatch& match : option.globalMatch(page)) in_page.insert(match.captured());
  EXPECT_EQ(Joined(in_page), Joined(AllOptions(usage))) << "the options of quarrow-cli(1) and of --help";
  for (const QString& command : usage.keys()) {
    if (command.isEmpty()) continue;
    EXPECT_TRUE(page.contains(QStringLiteral(".B quarrow-cli ") + command)) << command.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral(".B ") + command + u'\n')) << "no section for " << command.toStdString();
  }
  for (const char* section : {".SH EXIT STATUS", ".SH FILES", ".SH EXAMPLES"}) {
    EXPECT_TRUE(page.contains(QString::fromLatin1(section))) << section;
  }

  // Both pages are well-formed roff.
  const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
  ASSERT_FALSE(groff.isEmpty()) << "groff comes with the Debian package groff-base";
  for (const char* name : {"share/man/man1/quarrow.1", "share/man/man1/quarrow-cli.1"}) {
    const ProgramRun run = RunProgram(groff, {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                                              Installed(QString::fromLatin1(name))});
    EXPECT_EQ(run.exit_code, 0) << name;
    EXPECT_TRUE(run.output.trimmed().isEmpty()) << name << ": " << run.output.toStdString();
  }
}

// What bash offers after the words given, through the installed completion.
QStringList Completions(const QString& completion, const QStringList& words) {
  const QString script = QStringLiteral(
      "source /usr/share/bash-completion/bash_completion; source \"$1\"; shift; "
      "COMP_WORDS=(\"$@\"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); "
      "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}; "
      "_quarrow_cli quarrow-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"; "
      "printf '%s\\n' \"${COMPREPLY[@]}\"");
  QStringList arguments{QStringLiteral("-c"), script, QStringLiteral("bash"), completion};
  arguments += words;
  const ProgramRun run = RunProgram(QStringLiteral("bash"), arguments);
  EXPECT_EQ(run.exit_code, 0) << run.output.toStdString();
  return run.output.split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(DesktopInstall, TheCompletionOffersEveryCommandAndOption) {
  ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/share/bash-completion/bash_completion")))
      << "bash's completion functions come with the Debian package bash-completion";
  const QString completion = Installed(QStringLiteral("share/bash-completion/completions/quarrow-cli"));
  ASSERT_TRUE(QFileInfo(completion).isFile());
  const ProgramRun help = RunProgram(Installed(QStringLiteral("bin/quarrow-cli")), {QStringLiteral("--help")});
  const QMap<QString, QSet<QString>> usage = UsageOptions(help.output);

  QSet<QString> first_words(usage[QString()]);
  for (const QString& command : usage.keys()) {
    if (!command.isEmpty()) first_words.insert(command);
  }
  const QStringList offered = Completions(completion, {QStringLiteral("quarrow-cli"), QString()});
  EXPECT_EQ(Joined(QSet<QString>(offered.begin(), offered.end())), Joined(first_words));

  for (const QString& command : usage.keys()) {
    if (command.isEmpty()) continue;
    const QStringList options =
        Completions(completion, {QStringLiteral("quarrow-cli"), command, QStringLiteral("x.png"), QStringLiteral("--")});
    EXPECT_EQ(Joined(QSet<QString>(options.begin(), options.end())), Joined(usage[command])) << command.toStdString();
  }

  // Pictures where a picture is asked for; folders too, to walk into.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const char* name : {"photo.png", "scan.BMP", "notes.txt"}) {
    QFile file(QDir(folder.path()).filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("album")));
  const QString prefix = folder.path() + u'/';
  QStringList pictures = Completions(completion, {QStringLiteral("quarrow-cli"), QStringLiteral("unhide"), prefix});
  pictures.sort();
  EXPECT_EQ(pictures, QStringList({prefix + QStringLiteral("album"), prefix + QStringLiteral("photo.png"),
                                   prefix + QStringLiteral("scan.BMP")}));
}

}  // namespace
}  // namespace quarrow::testing
