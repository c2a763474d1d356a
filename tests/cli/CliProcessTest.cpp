// quarrow-cli run as a whole process: exit statuses, where each text goes,
// and round trips with the window's own picture files and operations.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeServices.h"
#include "LoadErrorTexts.h"
#include "PictureFixtures.h"
#include "ShiftedCodes.h"
#include "cli/Text.h"
#include "operations/ProgramText.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "codec/PasswordShift.h"
#include "operations/NoticeTable.h"
#include "operations/Operations.h"
#include "pictures/LoadPicture.h"
#include "pictures/SavePicture.h"
#include "pictures/QImageSurface.h"
#include "seal/Seal.h"

// Starts the built program as a child process, then checks how it ended, what it printed and which
// files it left behind. RunCli serves ordinary arguments, RunCliWithBytes serves names that are
// not UTF-8 or a ready input descriptor, and OnTerminal gives the child a pseudo terminal for its
// password prompt. The CliProcess fixture gives a test its own temporary folder, and its helpers
// write covers, messages and the password file there before a run. Expected lines are built with
// the text functions linked into the test, and the window's side is played by running the
// operations over a QImage in memory. The expected capacities follow pixels / 3, rounded down,
// minus 22.
extern char** environ;

namespace quarrow::cli {
namespace {

using operations::Notice;

// The spaces at both ends belong to the password. The password files add just a line end, and the
// window's side gets these exact bytes, so a round trip fails if one side trims and the other does
// not.
constexpr char kPassword[] = "  Zq9-unlikely-pass  ";

// The statuses the tests expect are 0 for success, 1 for refused input or no message found, 2 for
// wrong usage and 3 for a file that cannot be read or written.
struct Result {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// Runs the program with its texts in language (an LANG value); English
// unless told, whatever the test's own environment says.
Result RunCli(const QStringList& args, const QByteArray& input = {},
              const QString& language = QStringLiteral("C.UTF-8")) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // These three take precedence over LANG when the message language is chosen, so a value left
  // over from the tester's shell would override the language asked for here.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) environment.remove(QString::fromLatin1(name));
  environment.insert(QStringLiteral("LANG"), language);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(QUARROW_CLI_PATH), args);
  EXPECT_TRUE(process.waitForStarted(10000));
  if (!input.isEmpty()) process.write(input);
  // Sends end of file once the pending input is written. Without it a program that reads its
  // message or password from standard input would wait for more until the time limit below.
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The program with its arguments as bytes: QProcess takes only QString
// arguments, which cannot hold a name that is not UTF-8. Standard input is
// stdin_fd (or nothing); standard output and error are collected in files
// of their own folder.
struct ByteResult {
  // Stays -1 unless the child exits by itself, so a run that ends by a signal cannot be mistaken
  // for one of the program's own statuses.
  int status = -1;
  std::string out;
  std::string err;
};

// Opened in binary so that CR, LF and bytes that are not UTF-8 arrive unchanged. A file that
// cannot be opened gives an empty string.
std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Collecting the two streams in files lets the child write any amount while the parent just waits,
// with no pipe that could fill up and block both. The environment is passed on as it stands, so
// unlike RunCli this does not choose a language. The call returns only after the child has ended.
ByteResult RunCliWithBytes(const std::vector<std::string>& args, int stdin_fd = -1) {
  QTemporaryDir streams;
  EXPECT_TRUE(streams.isValid());
  const std::string out = streams.filePath("out").toStdString();
  const std::string err = streams.filePath("err").toStdString();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_fd >= 0) {
    // The duplicate on descriptor 0 does not carry the close-on-exec flag, so a pipe end opened
    // with O_CLOEXEC still reaches the program as its standard input.
    posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
  } else {
    // An immediate end of file instead of the tester's own terminal, where the program could stop
    // and ask for a password.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all = {QUARROW_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv holds pointers into the strings of all, so all has to be complete before this loop and
  // must stay alive and unchanged until the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ByteResult result;
  EXPECT_EQ(::posix_spawn(&pid, QUARROW_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Both files have to be read before the return, because streams removes its folder when it goes
  // out of scope.
  result.out = ReadWhole(out);
  result.err = ReadWhole(err);
  return result;
}

// The names in a folder, as bytes.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  EXPECT_NE(dir, nullptr);
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  ::closedir(dir);
  return names;
}

// True when every byte is printable text: no control character of C0, DEL
// or C1, and nothing that is not UTF-8 (line breaks allowed).
bool SafeForATerminal(const std::string& text) {
  const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Decoding replaces a malformed sequence with U+FFFD, which encodes to other bytes than it came
  // from. A lone byte FF, for instance, comes back as EF BF BD, so the comparison fails and the
  // text is rejected.
  if (decoded.toUtf8().toStdString() != text) return false;
  for (const QChar c : decoded) {
    if (c == QLatin1Char('\n')) continue;
    // C0 lies below 0x20, DEL is 0x7F and C1 is 0x80 to 0x9F. Characters beyond the basic plane
    // arrive as two surrogates, both far above these ranges, and pass.
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) return false;
  }
  return true;
}

// The shape the tests expect of a message on standard error: the program's name, the text as
// OneLine gives it and one LF. The notices and error texts may contain CR LF, so expected lines go
// through the same function as well.
std::string Line(const std::string& text) { return "quarrow-cli: " + OneLine(text) + "\n"; }
std::string NoticeLine(Notice n, const operations::NoticeDetail& d = {}) {
  return Line(operations::NoticeText(n, d).prompt);
}
std::string Str(const QByteArray& bytes) { return bytes.toStdString(); }

// The command line's own texts in English, spelt here once; the tests below
// compare against these. Its other texts are the notices' and the picture
// files', compared against their text functions.
constexpr const char* kPasswordPrompt = "Password: ";
// UsageLine("unknown command") gives "quarrow-cli: unknown command (see quarrow-cli --help)" and a
// line end.
std::string UsageLine(const std::string& error) { return Line(error + " (see quarrow-cli --help)"); }
// A message that is refused by its size before it is read whole.
std::string AtLeastLine(std::int64_t excess) {
  return Line("Sorry ! The message is at least " + std::to_string(excess) +
              " characters longer than the picture can hold !");
}
// A message or password file that cannot be opened or read (shown: its name
// as the terminal shows it), with the system's reason.
std::string CannotOpenLine(const std::string& shown, const char* what, int code) {
  // strerror runs in the test process here, so this matches only while the child words its system
  // errors in the same language as the test.
  return Line("cannot open '" + shown + "' to read the " + what + ".\r\nReason : " + std::strerror(code) + ".");
}
std::string CannotReadLine(const std::string& shown, const char* what, int code) {
  return Line("cannot read the " + std::string(what) + " from '" + shown + "'.\r\nReason : " + std::strerror(code) +
              ".");
}

// The kit's window services over a picture in memory, for the test's own
// Hide and UnHide runs through the operations.
std::unique_ptr<fakes::FakeServices> ServicesOver(QImage& image, std::string password, std::string message) {
  auto services = std::make_unique<fakes::FakeServices>();
  services->Install(std::make_unique<pictures::QImageSurface>(image));
  services->password = std::move(password);
  services->message = std::move(message);
  return services;
}

// The notices a run showed, in order.
std::vector<Notice> Notices(const fakes::FakeServices& services) {
  std::vector<Notice> notices;
  for (const fakes::NoticeRecord& box : services.Notices()) notices.push_back(box.notice);
  return notices;
}


class CliProcess : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running without a usable folder.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString Path(const QString& name) const { return dir_.filePath(name); }
  QString WriteFile(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The file is closed as this returns, so the bytes are on their way to the system before the
    // caller can start a program that reads them.
    return file.fileName();
  }
  // Without a format QImage chooses the encoder from the name's suffix; the ".tif" cover passes
  // "TIFF" explicitly.
  QString WritePicture(const QString& name, const QImage& image, const char* format = nullptr) const {
    EXPECT_TRUE(image.save(Path(name), format));
    return Path(name);
  }
  // Each call overwrites the same password.txt. A path returned earlier therefore leads to the
  // newest content, and a test that has tried another password must call this again before a run
  // that needs the right one.
  QString PasswordFile(const QByteArray& line = QByteArray(kPassword) + "\n") const {
    return WriteFile("password.txt", line);
  }
  QByteArray ReadBack(const QString& path) const {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  // The message the window's operations find in a saved picture.
  std::string UnhideThroughWindow(const QString& path, const std::string& password) const {
    pictures::LoadedPicture loaded = pictures::LoadPicture(path);
    EXPECT_EQ(loaded.error, pictures::LoadError::None);
    // The preset text would come back as the result if the operation left the message alone, so a
    // run that retrieves nothing cannot look like a success. loaded is declared before services
    // and so outlives the surface built over its image.
    const auto services = ServicesOver(loaded.image, password, "left over");
    operations::Operations(*services).UnhideMessage();
    EXPECT_EQ(Notices(*services), std::vector<Notice>{Notice::Retrieved});
    return services->message;
  }

  QTemporaryDir dir_;
};

TEST_F(CliProcess, HelpAndVersionGoToStandardOutput) {
  const Result help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.startsWith("Usage:\n"));
  EXPECT_TRUE(help.err.isEmpty());
  // The version is printed although a command comes first and its picture is missing, so this
  // option is handled before the command's arguments are checked.
  const Result version = RunCli({"unhide", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(QString::fromUtf8(version.out).contains(QRegularExpression("^quarrow-cli \\d+\\.\\d+\\.\\d+\n$")))
      << Str(version.out);
}

TEST_F(CliProcess, SpeaksTheLanguageOfTheLocale) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(30, 30, 7));
  const QString blank = WriteFile("blank.txt", "   ");
  const QString password = PasswordFile();
  // One expected line for each of three sources: the command line's own text, a notice of the
  // operations and an error of the picture loader. A language that reaches only some of them fails
  // here.
  struct Case {
    const char* language;
    std::string usage, blank_message, load_error;
  };
  // German and French are spelt out in full, because the text functions called in this process
  // supply the English side of the comparison.
  const Case cases[] = {
      {"de_DE.UTF-8", "quarrow-cli: unbekannter Befehl (siehe quarrow-cli --help)\n",
       "quarrow-cli: Bitte füllen Sie zuerst alle Felder aus !\n",
       "quarrow-cli: Leider ist beim Laden des Bildes ein Fehler aufgetreten. "
       "Prüfen Sie noch einmal, ob es eine gültige Bilddatei ist ! Grund : Dieser Typ von Bilddaten wird nicht "
       "unterstützt.\n"},
      {"fr_FR.UTF-8", "quarrow-cli: commande inconnue (voir quarrow-cli --help)\n",
       "quarrow-cli: Veuillez d'abord remplir tous les champs !\n",
       "quarrow-cli: Désolé ! Une erreur s'est produite au chargement de l'image. "
       "Vérifiez qu'il s'agit bien d'un fichier image valide ! Raison : Format d'image non supporté.\n"},
      {"C.UTF-8", UsageLine("unknown command"),
       NoticeLine(Notice::FieldsBlank),
       Line(testing::RefusedByDecoder("Unsupported image format"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const QString language = QString::fromLatin1(c.language);
    EXPECT_EQ(Str(RunCli({"frobnicate"}, {}, language).err), c.usage);
    EXPECT_EQ(Str(RunCli({"hide", cover, Path("out.bmp"), "--message-file", blank, "--password-file", password}, {},
                         language)
                      .err),
              c.blank_message);
    // The blank message file doubles as a file that is no picture: three spaces that the decoder
    // refuses.
    EXPECT_EQ(Str(RunCli({"capacity", blank}, {}, language).err), c.load_error);
  }
  EXPECT_TRUE(RunCli({"--help"}, {}, QStringLiteral("de_DE.UTF-8")).out.startsWith("Aufruf:\n"));
  const QString message = WriteFile("m.txt", "hallo");
  EXPECT_EQ(Str(RunCli({"hide", cover, Path("gespeichert.bmp"), "--message-file", message, "--password-file", password},
                       {}, QStringLiteral("de_DE.UTF-8"))
                    .err),
            "quarrow-cli: Die Nachricht wurde erfolgreich im Bild versteckt !\n"
            "quarrow-cli: Das Bild wurde erfolgreich gespeichert unter " + Path("gespeichert.bmp").toStdString() + " .\n");
}

TEST_F(CliProcess, WrongUsageIsStatus2WithOneLine) {
  const QString picture = WritePicture("p.bmp", testing::NoiseImage(30, 30, 7));
  const QString message = WriteFile("m.txt", "hello");
  const QString password = PasswordFile();
  const std::vector<QStringList> cases = {
      {},
      {"show", picture},
      {"hide", picture},
      {"unhide", picture, "--lf", "extra"},
      {"capacity", picture, "--quiet"},
      {"hide", picture, Path("o"), "--message-file", "-", "--password-file", "-"},
      {"unhide", picture},                                      // no terminal, no password file
      {"hide", picture, Path("o"), "--message-file", message},  // the same
      {"hide", picture, "   ", "--message-file", message, "--password-file", password},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    // Standard input holds a line in these runs, so a program that took it for a missing message
    // or password would get further than a usage error.
    const Result r = RunCli(args, "hello\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.isEmpty());
    // One line end in the whole output means one message, with no usage text printed after it.
    EXPECT_EQ(r.err.count('\n'), 1);
    EXPECT_TRUE(r.err.startsWith("quarrow-cli: ") && r.err.endsWith("\n")) << Str(r.err);
  }
  // OUTPUT "o" would have been saved as "o.bmp", so this shows that the refused hide runs wrote no
  // picture.
  EXPECT_FALSE(QFileInfo::exists(Path("o.bmp")));
}

TEST_F(CliProcess, CapacityOfLoadedPictures) {
  struct Case {
    QString name;
    QImage image;
    const char* format;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"a.png", testing::NoiseImage(640, 480, 7), nullptr, "102378\n"},
      // Too small for any message: none fits, not a negative number.
      {"b.bmp", testing::NoiseImage(1, 1, 7), nullptr, "0\n"},
      {"b2.bmp", testing::NoiseImage(2, 2, 7), nullptr, "0\n"},
      {"c.tif", testing::NoiseImage(31, 10, 7), "TIFF", "81\n"},  // read through an image plugin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const Result r = RunCli({"capacity", WritePicture(c.name, c.image, c.format)});
    EXPECT_EQ(r.status, 0) << Str(r.err);
    EXPECT_EQ(Str(r.out), c.printed);
    EXPECT_TRUE(r.err.isEmpty());
  }
}

// The capacity, and the refusal of a message too long for it, come from
// the header: a PNG whose pixels are cut still has its capacity, and a
// message too long for it is refused before its pixels are decoded; a
// header that the load refuses is refused here with the load's text.
TEST_F(CliProcess, CapacityAndTooLongMessagesAnswerFromTheHeader) {
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(testing::NoiseImage(300, 10, 5).save(&buffer, "PNG"));
  }
  const QString cut = WriteFile("cut.png", png.left(png.size() / 2));
  const pictures::LoadedPicture cut_load = pictures::LoadPicture(cut);
  ASSERT_NE(cut_load.error, pictures::LoadError::None);

  const Result capacity = RunCli({"capacity", cut});
  EXPECT_EQ(capacity.status, 0) << Str(capacity.err);
  EXPECT_EQ(Str(capacity.out), "978\n");

  const QString password = PasswordFile();
  const Result too_long = RunCli({"hide", cut, Path("out"), "--message-file", WriteFile("m.txt", QByteArray(5000, 'x')),
                                  "--password-file", password});
  EXPECT_EQ(too_long.status, 1);
  // Read up to four bytes a character, 3,913 bytes: at least those and a
  // quarter of the 1,087 left (less the three that may end a character).
  EXPECT_EQ(Str(too_long.err), AtLeastLine(3913 + (1087 - 3) / 4 - 978));
  // A message that fits goes on to the load, which refuses the picture.
  const Result fits = RunCli({"hide", cut, Path("out"), "--message-file", WriteFile("m.txt", "short"),
                              "--password-file", password});
  EXPECT_EQ(fits.status, 3);
  EXPECT_EQ(Str(fits.err), Line(pictures::LoadErrorText(cut_load)));
  EXPECT_FALSE(QFileInfo::exists(Path("out.bmp")));

  // The sealed capacity, and a file as payload refused from its size, from
  // the same header; a file that may fit goes on to the load.
  const Result sealed = RunCli({"capacity", cut, "--seal"});
  EXPECT_EQ(sealed.status, 0) << Str(sealed.err);
  EXPECT_EQ(Str(sealed.out), std::to_string(operations::SealedCapacity(3000)) + "\n");
  const std::int64_t file_limit = operations::FileReadLimit(3000, 8);
  {
    QFile big(Path("huge.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(file_limit + 1));  // sparse: its size is known without a byte there
  }
  const Result big_file = RunCli({"hide", cut, Path("out"), "--file", Path("huge.bin"), "--password-file", password});
  EXPECT_EQ(big_file.status, 1);
  EXPECT_EQ(Str(big_file.err),
            NoticeLine(Notice::MessageTooLong,
                       operations::NoticeDetail::WithExcess(file_limit + 1 - operations::FileCapacity(3000, 8))));
  const Result small_file = RunCli({"hide", cut, Path("out"), "--file", WriteFile("tiny.bin", "tiny"),
                                    "--password-file", password});
  EXPECT_EQ(small_file.status, 3);
  EXPECT_EQ(Str(small_file.err), Line(pictures::LoadErrorText(cut_load)));
  EXPECT_FALSE(QFileInfo::exists(Path("out.bmp")));

  const QString huge = WriteFile("huge.png", testing::PngHeaderClaiming(60000, 60000));
  const Result refused = RunCli({"capacity", huge});
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(Str(refused.err), Line(pictures::LoadErrorText(pictures::LoadPicture(huge))));
}

TEST_F(CliProcess, PicturesThatCannotBeReadAreStatus3WithTheLoadError) {
  const QString not_a_picture = WriteFile("notes.png", "this is text, not a picture");
  QDir(dir_.path()).mkdir("folder");
  for (const QString& path : {Path("missing.bmp"), not_a_picture, Path("folder")}) {
    SCOPED_TRACE(path.toStdString());
    // The same file is loaded in this process first, so the expected line carries the very cause
    // the loader reports, be it a missing file, data that is no picture or a folder.
    pictures::LoadedPicture failed = pictures::LoadPicture(path);
    ASSERT_NE(failed.error, pictures::LoadError::None);
    // Both commands load the picture before anything else can fail, so they must give the same
    // line. The password file is valid to keep the picture the only cause.
    for (const QStringList& args : {QStringList{"capacity", path}, QStringList{"unhide", path, "--password-file", PasswordFile()}}) {
      const Result r = RunCli(args);
      EXPECT_EQ(r.status, 3);
      EXPECT_TRUE(r.out.isEmpty());
      EXPECT_EQ(Str(r.err), Line(pictures::LoadErrorText(failed)));
    }
  }
}

TEST_F(CliProcess, WindowHidesCliUnhidesByteForByte) {
  const std::string message = "  Caf\xc3\xa9 \xe2\x82\xac 12\r\nsecond line\r\n\r\nlone\rcr\t#start# ";
  QImage image = testing::NoiseImage(101, 37, 7);  // rows not a multiple of 3: triples cross row ends
  const auto services = ServicesOver(image, kPassword, message);
  operations::Operations(*services).HideMessage();
  ASSERT_EQ(Notices(*services), std::vector<Notice>{Notice::Hidden});
  const QString saved = Path("by window.bmp");
  ASSERT_EQ(pictures::SavePicture(image, saved), pictures::SaveError::None);

  const Result crlf = RunCli({"unhide", saved, "--password-file", PasswordFile()});
  EXPECT_EQ(crlf.status, 0) << Str(crlf.err);
  EXPECT_EQ(Str(crlf.out), message);
  EXPECT_EQ(Str(crlf.err), NoticeLine(Notice::Retrieved));

  const Result lf = RunCli({"unhide", "--lf", "-q", saved, "--password-file", PasswordFile()});
  EXPECT_EQ(lf.status, 0) << Str(lf.err);
  EXPECT_EQ(Str(lf.out), operations::ToLfLineBreaks(message));
  EXPECT_TRUE(lf.err.isEmpty()) << Str(lf.err);
}

TEST_F(CliProcess, CliHidesWindowUnhidesWithProgramLineBreaks) {
  const QString cover = WritePicture("cover.png", testing::NoiseImage(64, 48, 7));
  const QByteArray typed = "first\nsecond\r\nthird \xc3\xbf\xe2\x80\x9c\n";
  const QString output = Path("hidden picture");  // gets ".bmp"
  const Result r = RunCli({"hide", cover, output, "--message-file", WriteFile("m.txt", typed), "--password-file",
                           PasswordFile(QByteArray(kPassword) + "\r\n")});
  ASSERT_EQ(r.status, 0) << Str(r.err);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_EQ(Str(r.err), NoticeLine(Notice::Hidden) + Line(pictures::SavedText(output + ".bmp")));
  EXPECT_EQ(UnhideThroughWindow(output + ".bmp", kPassword), operations::ToProgramLineBreaks(typed.toStdString()));
  // The picture itself is untouched, and only the hidden bits differ.
  EXPECT_EQ(pictures::LoadPicture(cover).image, testing::NoiseImage(64, 48, 7));
}

TEST_F(CliProcess, MessageFromStandardInputAndPasswordFromAPipe) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(50, 50, 7));
  // Without --message-file the message is read from standard input. The suffix is recognised in
  // capitals too, so no second ".bmp" is added.
  const Result hidden = RunCli({"hide", cover, Path("out.BMP"), "--password-file", PasswordFile()}, "piped message\n");
  ASSERT_EQ(hidden.status, 0) << Str(hidden.err);
  ASSERT_TRUE(QFileInfo::exists(Path("out.BMP")));
  EXPECT_FALSE(QFileInfo::exists(Path("out.BMP.bmp")));

  // Only the first line of standard input is the password. Had the CR or the second line been
  // taken in, the message would not be found.
  const Result got = RunCli({"unhide", Path("out.BMP"), "--password-file", "-", "--lf"},
                            QByteArray(kPassword) + "\r\nnot part of the password\n");
  EXPECT_EQ(got.status, 0) << Str(got.err);
  EXPECT_EQ(Str(got.out), "piped message\n");

  const QString m = WriteFile("m.txt", "from a file");
  // The option's value may also be joined with "=", and a password that ends with the input
  // instead of a line end is accepted.
  const Result hidden2 = RunCli({"hide", cover, Path("two"), "--message-file", m, "--password-file=-"}, kPassword);
  ASSERT_EQ(hidden2.status, 0) << Str(hidden2.err);
  EXPECT_EQ(UnhideThroughWindow(Path("two.bmp"), kPassword), "from a file");
}

// OUTPUT ending in ".png" in any case is written as a PNG under that very
// name; any other name is a BMP as before.
TEST_F(CliProcess, HideWritesPngForAPngNameAndBmpOtherwise) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(61, 23, 7));
  const QString message = WriteFile("m.txt", "caf\xc3\xa9 \xe2\x82\xac and a line\n");
  struct Case {
    const char* output;
    const char* written;
    const char* format;  // what Qt's reader finds in the file
  };
  const Case cases[] = {
      {"lower.png", "lower.png", "png"},
      {"UPPER.PNG", "UPPER.PNG", "png"},
      {"mixed.pNg", "mixed.pNg", "png"},
      {"plain", "plain.bmp", "bmp"},
      {"photo.png.bmp", "photo.png.bmp", "bmp"},
      {"photo.jpg", "photo.jpg.bmp", "bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const QString written = Path(QString::fromLatin1(c.written));
    const Result r = RunCli({"hide", cover, Path(QString::fromLatin1(c.output)), "--message-file", message,
                             "--password-file", PasswordFile()});
    ASSERT_EQ(r.status, 0) << Str(r.err);
    EXPECT_EQ(Str(r.err), NoticeLine(Notice::Hidden) + Line(pictures::SavedText(written)));

    // Qt's own reader, not the one the save verified with, gets every pixel:
    // the cover's, with only the hidden bits changed.
    QImageReader reader(written);
    EXPECT_EQ(reader.format(), QByteArray(c.format));
    QImage back;
    ASSERT_TRUE(reader.read(&back)) << reader.errorString().toStdString();
    // Brings the PNG and BMP results to one 32-bit layout, so the pixel comparison does not depend
    // on what each reader chose.
    back.convertTo(QImage::Format_RGB32);
    const QImage original = testing::NoiseImage(61, 23, 7);
    ASSERT_EQ(back.size(), original.size());
    int changed = 0;
    for (int y = 0; y < back.height(); ++y) {
      for (int x = 0; x < back.width(); ++x) {
        // XOR leaves a 1 where the two pixels differ, and the mask drops the alpha byte, which
        // carries no hidden data.
        const QRgb diff = (back.pixel(x, y) ^ original.pixel(x, y)) & 0xFFFFFFu;
        // 0x010101 is the lowest bit of red, green and blue. A change from 0x80 to 0x81 in one
        // channel passes, while 0x80 to 0x82 is reported with its position.
        EXPECT_EQ(diff & ~0x010101u, 0u) << "(" << x << ", " << y << ")";
        changed += diff != 0;
      }
    }
    // Guards the loop above against passing on an output that is merely a copy of the cover.
    EXPECT_GT(changed, 0);

    const Result got = RunCli({"unhide", written, "--password-file", PasswordFile(), "--lf"});
    EXPECT_EQ(got.status, 0) << Str(got.err);
    EXPECT_EQ(Str(got.out), "caf\xc3\xa9 \xe2\x82\xac and a line\n");
  }
}

TEST_F(CliProcess, RefusedInputIsStatus1AndWritesNothing) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(30, 10, 7));  // capacity 78
  const QString password = PasswordFile();
  struct Case {
    QByteArray message;
    QByteArray password_line;
    std::string line;
  };
  operations::NoticeDetail too_long;
  // 83 characters against a capacity of 78 are 5 too many.
  too_long.excess = 5;
  operations::NoticeDetail refused;
  // The message below has three characters but only two different ones; each is reported once, in
  // the order of its first appearance.
  refused.characters = {U'\u65e5', U'\u672c'};
  const std::vector<Case> cases = {
      {"   ", "pw\n", NoticeLine(Notice::FieldsBlank)},
      {"message", "   \n", NoticeLine(Notice::FieldsBlank)},
      {"message", "\n", NoticeLine(Notice::FieldsBlank)},
      {QByteArray(83, 'x'), "pw\n", NoticeLine(Notice::MessageTooLong, too_long)},
      {"\xe6\x97\xa5\xe6\x9c\xac\xe6\x97\xa5", "pw\n", NoticeLine(Notice::Unrepresentable, refused)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Result r = RunCli({"hide", cover, Path("out"), "--message-file", WriteFile("m.txt", c.message),
                             "--password-file", PasswordFile(c.password_line)});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(Str(r.err), c.line);
    EXPECT_FALSE(QFileInfo::exists(Path("out.bmp")));
  }
  // Exactly full fits: 78 characters.
  const Result full = RunCli({"hide", cover, Path("out"), "--message-file", WriteFile("m.txt", QByteArray(78, 'x')),
                              "--password-file", password, "--quiet"});
  EXPECT_EQ(full.status, 0) << Str(full.err);
  EXPECT_TRUE(full.err.isEmpty());
}

TEST_F(CliProcess, NoMessageOrWrongPasswordIsStatus1) {
  const QString plain = WritePicture("plain.bmp", testing::NoiseImage(40, 40, 7));
  ASSERT_EQ(RunCli({"hide", plain, Path("hidden"), "--password-file", PasswordFile()}, "a secret message").status, 0);
  struct Case {
    QString picture;
    QByteArray password_line;
    std::string line;
  };
  const std::vector<Case> cases = {
      {plain, QByteArray(kPassword) + "\n", NoticeLine(Notice::NoHiddenMessage)},
      {Path("hidden.bmp"), "a wrong password\n", NoticeLine(Notice::NoHiddenMessage)},
      {Path("hidden.bmp"), "  \n", NoticeLine(Notice::PasswordBlank)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Result r = RunCli({"unhide", c.picture, "--password-file", PasswordFile(c.password_line)});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty()) << Str(r.out);
    EXPECT_EQ(Str(r.err), c.line);
  }
}

// Another password of the same shift key, so a version 1 frame is found and
// only the seal tells the passwords apart.
std::string SameShiftOtherPassword(const std::string& password) {
  for (char a = '!'; a <= '~'; ++a) {
    for (char b = '!'; b <= '~'; ++b) {
      for (char c = '!'; c <= '~'; ++c) {
        const std::string other{a, b, c};
        if (codec::PasswordKey(other) == codec::PasswordKey(password)) return other;
      }
    }
  }
  return {};
}

// A sealed hide writes a hidden well: any character, a Cyrillic password,
// BMP and PNG; another password and a damaged well are both "no message".
TEST_F(CliProcess, SealedRoundTripsAnyCharacterAndRefusesOtherPasswordsAndDamage) {
  const QImage noise = testing::NoiseImage(128, 96, 7);
  const QString cover = WritePicture("cover.png", noise);
  const QByteArray typed = "Привет 👋\nΓειά σου\n";
  const QByteArray password = "Пароль ключ\n";
  const std::string message = operations::ToProgramLineBreaks(typed.toStdString());
  for (const char* out : {"sealed.bmp", "sealed.png"}) {
    SCOPED_TRACE(out);
    const Result hidden = RunCli({"hide", "--seal", cover, Path(out), "--message-file", WriteFile("m.txt", typed),
                                  "--password-file", PasswordFile(password)});
    ASSERT_EQ(hidden.status, 0) << Str(hidden.err);
    EXPECT_EQ(Str(hidden.err), NoticeLine(Notice::Hidden) + Line(pictures::SavedText(Path(out))));
    const Result opened = RunCli({"unhide", Path(out), "--password-file", PasswordFile(password)});
    EXPECT_EQ(opened.status, 0) << Str(opened.err);
    EXPECT_EQ(Str(opened.out), message);
  }
  EXPECT_EQ(UnhideThroughWindow(Path("sealed.bmp"), "Пароль ключ"), message);

  const Result wrong = RunCli({"unhide", Path("sealed.bmp"), "--password-file", PasswordFile("Пароль ключ!\n")});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_TRUE(wrong.out.isEmpty()) << Str(wrong.out);
  EXPECT_EQ(Str(wrong.err), NoticeLine(Notice::NoHiddenMessage));

  // One changed channel value put back as the cover had it.
  QImage damaged = pictures::LoadPicture(Path("sealed.bmp")).image;
  bool undone = false;
  for (int y = 0; y < damaged.height() && !undone; ++y) {
    for (int x = 0; x < damaged.width() && !undone; ++x) {
      if (damaged.pixel(x, y) != noise.pixel(x, y)) {
        damaged.setPixel(x, y, noise.pixel(x, y));
        undone = true;
      }
    }
  }
  ASSERT_TRUE(undone);
  ASSERT_EQ(pictures::SavePicture(damaged, Path("damaged.bmp")), pictures::SaveError::None);
  const Result refused = RunCli({"unhide", Path("damaged.bmp"), "--password-file", PasswordFile(password)});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.out.isEmpty()) << Str(refused.out);
  EXPECT_EQ(Str(refused.err), NoticeLine(Notice::NoHiddenMessage));
}

// Pictures sealed before (version 1, a seal inside a frame) still open.
TEST_F(CliProcess, VersionOneSealsStillOpen) {
  const std::string message = "Привет\r\nмир";
  const seal::SealResult made = seal::Seal(message, kPassword);
  ASSERT_TRUE(made.ok());
  QImage picture = testing::NoiseImage(64, 48, 7);
  pictures::QImageSurface surface(picture);
  const std::string framed = codec::FrameMessage(made.bytes);
  for (std::size_t k = 0; k < framed.size(); ++k) {
    codec::EmbedCode(surface, static_cast<std::int64_t>(k),
                     testing::EncodeByte(static_cast<unsigned char>(framed[k]), kPassword));
  }
  const QString path = WritePicture("v1.bmp", picture);
  const Result opened = RunCli({"unhide", path, "--password-file", PasswordFile()});
  EXPECT_EQ(opened.status, 0) << Str(opened.err);
  EXPECT_EQ(Str(opened.out), message);

  const std::string other = SameShiftOtherPassword(kPassword);
  ASSERT_FALSE(other.empty());
  const Result wrong =
      RunCli({"unhide", path, "--password-file", PasswordFile(QByteArray::fromStdString(other) + "\n")});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(Str(wrong.err), NoticeLine(Notice::SealNotOpened));
}

TEST_F(CliProcess, CapacitySealedCountsTheSeal) {
  const QString picture = WritePicture("a.png", testing::NoiseImage(640, 480, 7));
  const Result r = RunCli({"capacity", picture, "--seal"});
  EXPECT_EQ(r.status, 0) << Str(r.err);
  EXPECT_EQ(Str(r.out), std::to_string(operations::SealedCapacity(std::int64_t{640} * 480)) + "\n");
  EXPECT_EQ(Str(r.out), "11439\n");  // (3 x 640 x 480 - 5120) / 80 - 17
  // Exactly that much fits sealed, one byte more does not.
  const QString cover = WritePicture("small.bmp", testing::NoiseImage(100, 50, 7));
  EXPECT_EQ(Str(RunCli({"capacity", cover, "--seal"}).out), "106\n");
  const QString tiny = WritePicture("tiny.bmp", testing::NoiseImage(60, 10, 7));
  EXPECT_EQ(Str(RunCli({"capacity", tiny, "--seal"}).out), "0\n");
  struct Case {
    QByteArray message;
    int status;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {QByteArray(106, 'x'), 0, ""},
      // Refused by its size before it is read whole.
      {QByteArray(107, 'x'), 1, AtLeastLine(1)},
      // 102 bytes read, 107 once each LF is the program's CR LF.
      {QByteArray(97, 'x') + QByteArray(5, '\n'), 1,
       NoticeLine(Notice::MessageTooLong, operations::NoticeDetail::WithExcess(1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.size());
    const Result hidden = RunCli({"hide", "--seal", "-q", cover, Path("out"), "--message-file",
                                  WriteFile("m.txt", c.message), "--password-file", PasswordFile()});
    EXPECT_EQ(hidden.status, c.status) << Str(hidden.err);
    EXPECT_EQ(Str(hidden.err), c.refusal);
  }
}

TEST_F(CliProcess, FilesThatCannotBeReadOrWrittenAreStatus3) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(30, 30, 7));
  const QString message = WriteFile("m.txt", "hello");
  const QString password = PasswordFile();
  QDir(dir_.path()).mkdir("folder.bmp");
  // The order matters: the checks further down run entries 3 and 4 again by their index.
  const std::vector<QStringList> cases = {
      {"hide", cover, Path("out"), "--message-file", Path("missing.txt"), "--password-file", password},
      {"hide", cover, Path("out"), "--message-file", message, "--password-file", Path("missing.txt")},
      {"unhide", cover, "--password-file", dir_.path()},
      {"hide", cover, Path("no such folder/out"), "--message-file", message, "--password-file", password},
      {"hide", cover, Path("folder.bmp"), "--message-file", message, "--password-file", password},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.endsWith("\n") && r.err.startsWith("quarrow-cli: ")) << Str(r.err);
  }
  // A message that cannot be written out is a failure, not a success.
  ASSERT_EQ(RunCli({"hide", cover, Path("hidden"), "--message-file", message, "--password-file", password}).status, 0);
  QProcess full;
  // Writing to /dev/full fails for lack of space, which makes the program's output fail after the
  // message has been found.
  full.setStandardOutputFile("/dev/full");
  full.start(QStringLiteral(QUARROW_CLI_PATH), {"unhide", Path("hidden.bmp"), "--password-file", password});
  ASSERT_TRUE(full.waitForFinished(60000));
  EXPECT_EQ(full.exitCode(), 3);
  // One line is the error alone; a notice of success before it would make two.
  EXPECT_EQ(full.readAllStandardError().count('\n'), 1);
  // Removed so that the listing at the end holds only the test's own input files.
  QFile::remove(Path("hidden.bmp"));

  // Each save failure with its cause.
  const Result no_folder = RunCli(cases[3]);
  // The expected text starts with the program's name, so the whole last line is compared, while
  // lines before it are left open.
  EXPECT_TRUE(Str(no_folder.err).ends_with(Line(pictures::SaveErrorText({pictures::SaveError::CannotWrite, ENOENT}))))
      << Str(no_folder.err);
  EXPECT_TRUE(Str(no_folder.err).ends_with(" " + std::string(std::strerror(ENOENT)) + ".\n")) << Str(no_folder.err);
  const Result unwritable = RunCli(cases[4]);
  EXPECT_TRUE(Str(unwritable.err).ends_with(Line(pictures::SaveErrorText({pictures::SaveError::NotARegularFile}))))
      << Str(unwritable.err);
  // The folder standing where the picture should go was not replaced by a file.
  EXPECT_TRUE(QFileInfo(Path("folder.bmp")).isDir());
  // Hidden files are listed as well, so a temporary file left by a failed save would be noticed.
  // The folder folder.bmp is not in the list because only files are asked for.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"cover.bmp", "m.txt", "password.txt"}));
}

TEST_F(CliProcess, ThePasswordAppearsInNoOutput) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(30, 30, 7));
  const QByteArray secret = "Zq9-never-shown";
  const QString password = PasswordFile(secret + "\n");
  const QString message = WriteFile("m.txt", "hello");
  // The runs go in order: the first one writes out.bmp, which later ones read. Successes, a failed
  // search and usage errors are all covered, since an error message is the likeliest place for an
  // argument or input to be repeated.
  const std::vector<std::pair<QStringList, QByteArray>> runs = {
      {{"hide", cover, Path("out"), "--message-file", message, "--password-file", password}, {}},
      {{"unhide", Path("out.bmp"), "--password-file", password}, {}},
      {{"unhide", Path("out.bmp"), "--password-file", "-"}, secret},
      {{"unhide", cover, "--password-file", "-"}, secret + "\n"},
      {{"hide", cover, Path("x"), "--message-file", WriteFile("long.txt", QByteArray(400, 'y')), "--password-file", "-"},
       secret},
      {{"unhide", Path("out.bmp"), QString::fromLatin1(secret)}, {}},
      {{"unhide", Path("out.bmp"), "--password=" + QString::fromLatin1(secret)}, {}},
  };
  for (const auto& [args, input] : runs) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const Result r = RunCli(args, input);
    EXPECT_FALSE(r.out.contains(secret)) << Str(r.out);
    EXPECT_FALSE(r.err.contains(secret)) << Str(r.err);
  }
}

// Reads what the pseudo terminal's other side shows until it holds
// `wanted` or the child has gone quiet for a while.
std::string ReadTerminalUntil(int master, const std::string& wanted, std::string shown = {}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (shown.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    // Waits at most 200 ms at a time so that the deadline is checked again even when nothing
    // arrives.
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  return shown;
}

// The program with a pseudo terminal as standard input and standard error,
// standard output to a file.
class OnTerminal {
 public:
  // prefix: a command that runs the program (prlimit, setpriv), or empty.
  OnTerminal(const std::vector<std::string>& args, const QString& stdout_path,
             const std::vector<std::string>& prefix = {}) {
    // The test keeps its own descriptor of the slave side. The terminal thus stays in being after
    // the child exits, and its echo setting can still be read.
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave_, 0);
    posix_spawn_file_actions_adddup2(&actions, slave_, 2);
    posix_spawn_file_actions_addopen(&actions, 1, QFile::encodeName(stdout_path).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The command in front comes first and the program's path becomes one of its arguments.
    // prlimit, setpriv and env replace themselves with the program they start, so pid_ is then the
    // program's own process.
    std::vector<std::string> all = prefix;
    all.push_back(QUARROW_CLI_PATH);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The first entry is started by its path without a search through PATH, which is why the
    // prefixes are given as absolute paths.
    EXPECT_EQ(::posix_spawn(&pid_, all[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  // A failed assertion leaves the test early, with the child perhaps still waiting at its prompt.
  // It is then killed and reaped here; after a normal Wait() pid_ is -1 and only the descriptors
  // are closed.
  ~OnTerminal() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    ::close(master_);
    ::close(slave_);
  }
  int master() const { return master_; }
  // The setting belongs to the terminal and not to a process, so the test sees what the program
  // has set, and whether it was put back.
  bool EchoOn() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(slave_, &t), 0);
    return (t.c_lflag & ECHO) != 0;
  }
  // Writing to the master side acts as the keyboard. The text needs a "\n" at its end, since a
  // terminal in line mode hands input on only by whole lines.
  void Type(const std::string& text) const {
    EXPECT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Returns the raw status for the WIFEXITED and WIFSIGNALED macros. Call it once only: clearing
  // pid_ tells the destructor that nothing is left to kill.
  int Wait() {
    int status = 0;
    EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    return status;
  }
  // Only for use before Wait(). Afterwards pid_ is -1, which kill takes to mean all processes the
  // caller may signal.
  void Signal(int number) const { ::kill(pid_, number); }
  pid_t pid() const { return pid_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
};

TEST_F(CliProcess, PasswordAskedOnTheTerminalWithoutEcho) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(40, 40, 7));
  const QString message = WriteFile("m.txt", "typed at a terminal");
  const std::string secret = "Zq9-typed-secret";
  {
    OnTerminal run({"hide", cover.toStdString(), Path("out").toStdString(), "--message-file", message.toStdString()},
                   Path("stdout.txt"));
    std::string shown = ReadTerminalUntil(run.master(), kPasswordPrompt);
    // Typing has to wait for the prompt. Input that arrives while echo is still on would be shown
    // by the terminal itself, and the search for the secret below would find it.
    ASSERT_NE(shown.find(kPasswordPrompt), std::string::npos) << shown;
    EXPECT_FALSE(run.EchoOn());
    run.Type(secret + "\n");
    // Continues the transcript until the last line of a successful hide, so that the search for
    // the secret covers everything from the prompt to the save.
    shown = ReadTerminalUntil(run.master(), "saved", shown);
    const int status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
    EXPECT_TRUE(run.EchoOn());
  }
  // Shows that the password was read exactly as typed, without its line end: the window finds the
  // message with the bare secret.
  EXPECT_EQ(UnhideThroughWindow(Path("out.bmp"), secret), "typed at a terminal");
  {
    OnTerminal run({"unhide", Path("out.bmp").toStdString()}, Path("stdout.txt"));
    ASSERT_NE(ReadTerminalUntil(run.master(), kPasswordPrompt).find(kPasswordPrompt), std::string::npos);
    run.Type(secret + "\n");
    const int status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Standard output holds the message alone, with no prompt, notice or added line end, so it can
    // be redirected to a file.
    EXPECT_EQ(ReadBack(Path("stdout.txt")), "typed at a terminal");
  }
}

// A sealed hide takes a few tenths of a second: on a terminal its progress
// is a bar on standard error, wiped before the success line; --quiet leaves
// it out.
TEST_F(CliProcess, SealedHideShowsAProgressBarOnATerminal) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(100, 80, 7));
  const QString message = WriteFile("m.txt", "Привет");
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    std::vector<std::string> args = {"hide", "--seal", cover.toStdString(), Path("out").toStdString(),
                                     "--message-file", message.toStdString(), "--password-file",
                                     PasswordFile().toStdString()};
    if (quiet) args.emplace_back("--quiet");
    OnTerminal run(args, Path("stdout.txt"));
    // Quiet, nothing at all is written: wait for the end, then take what
    // there is.
    std::string shown = quiet ? std::string() : ReadTerminalUntil(run.master(), "saved");
    const int status = run.Wait();
    for (pollfd p{run.master(), POLLIN, 0}; ::poll(&p, 1, 0) > 0;) {
      char buffer[512];
      const ssize_t n = ::read(run.master(), buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_EQ(shown.find("quarrow-cli: hiding [") != std::string::npos, !quiet) << shown;
    EXPECT_EQ(shown.find('%') != std::string::npos, !quiet) << shown;
  }
}

TEST_F(CliProcess, InterruptedPromptGivesTheTerminalBack) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(40, 40, 7));
  for (const int number : {SIGINT, SIGTERM}) {
    OnTerminal run({"unhide", cover.toStdString()}, Path("stdout.txt"));
    ASSERT_NE(ReadTerminalUntil(run.master(), kPasswordPrompt).find(kPasswordPrompt), std::string::npos);
    // The echo has to be off before the signal goes out, or finding it on at the end would prove
    // nothing.
    ASSERT_FALSE(run.EchoOn());
    run.Signal(number);
    const int status = run.Wait();
    // The program must end by the signal itself and not by an exit status, so that a calling shell
    // sees the interruption. Together with the echo check this needs the terminal restored first
    // and the signal taken afterwards.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
    EXPECT_TRUE(run.EchoOn());
  }
}

TEST_F(CliProcess, NamesAreKeptByteForByte) {
  const std::string folder = QFile::encodeName(dir_.path()).toStdString() + "/";
  const std::string cover = "cover.png";
  WritePicture("cover.png", testing::NoiseImage(60, 40, 7));
  const std::string message = WriteFile("m.txt", "kept exactly").toStdString();
  const std::string password = PasswordFile().toStdString();

  // A picture whose name is not UTF-8 loads.
  const std::string odd = "c\xff\xfe over.png";
  ASSERT_EQ(::link((folder + cover).c_str(), (folder + odd).c_str()), 0);
  const ByteResult capacity = RunCliWithBytes({"capacity", folder + odd});
  EXPECT_EQ(capacity.status, 0) << capacity.err;
  EXPECT_EQ(capacity.out, "778\n");
  ASSERT_EQ(::unlink((folder + odd).c_str()), 0);

  struct Case {
    std::string output, saved, shown;
  };
  const std::vector<Case> cases = {
      {"x\xff", "x\xff.bmp", "x\\xff.bmp"},
      {"x\xfe", "x\xfe.bmp", "x\\xfe.bmp"},  // once both became x\xef\xbf\xbd.bmp
      {"  spaced  ", "  spaced  .bmp", "  spaced  .bmp"},
      {" lead.BMP", " lead.BMP", " lead.BMP"},
      {"e\x1b]0;owned\x07\x1b[2J", "e\x1b]0;owned\x07\x1b[2J.bmp", "e\\x1b]0;owned\\x07\\x1b[2J.bmp"},
      // A line break in a name is no line break of the text.
      {"two\nlines\r", "two\nlines\r.bmp", "two\\x0alines\\x0d.bmp"},
  };
  std::set<std::string> expected = {cover, "m.txt", "password.txt"};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.output));
    const ByteResult r =
        RunCliWithBytes({"hide", folder + cover, folder + c.output, "--message-file", message, "--password-file", password});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              NoticeLine(Notice::Hidden) + Line(pictures::SavedText(QByteArray::fromStdString(folder + c.shown))));
    EXPECT_TRUE(SafeForATerminal(r.err)) << r.err;
    expected.insert(c.saved);
    EXPECT_EQ(NamesIn(folder), expected);

    const ByteResult back = RunCliWithBytes({"unhide", folder + c.saved, "--password-file", password});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, "kept exactly");
  }
}

TEST_F(CliProcess, ReadFailuresTellTheirCauseWithTheNameEscaped) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(30, 30, 7));
  const std::string folder = QFile::encodeName(dir_.path()).toStdString();
  const std::string crafted = folder + "/note\x1b[2J\xff\n.txt";
  const std::string shown = folder + "/note\\x1b[2J\\xff\\x0a.txt";
  const std::string password = PasswordFile().toStdString();
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"hide", cover.toStdString(), folder + "/out", "--message-file", crafted, "--password-file", password},
       CannotOpenLine(shown, "message", ENOENT)},
      {{"unhide", cover.toStdString(), "--password-file", crafted},
       CannotOpenLine(shown, "password", ENOENT)},
      {{"hide", cover.toStdString(), folder + "/out", "--message-file", folder, "--password-file", password},
       CannotReadLine(folder, "message", EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ByteResult r = RunCliWithBytes(c.args);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, c.line);
    EXPECT_TRUE(SafeForATerminal(r.err));
  }
}

TEST_F(CliProcess, LargeMessageIsRefusedBySizeFirst) {
  // 200 x 100 carries 6,644 characters; no message of more than four bytes a
  // character fits, so 26,576 bytes are read at most.
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(200, 100, 7));
  const QString password = PasswordFile();

  const QString sparse = Path("sparse.txt");
  {
    QFile file(sparse);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Gives the file a size of 1 GiB without writing any data, which is enough to test a refusal
    // that goes by the size.
    ASSERT_TRUE(file.resize(qint64{1} << 30));
  }
  operations::NoticeDetail exact;
  // 20,000 pixels give 6,666 characters in all. The message and the 22 of overhead need 26,598,
  // which is 19,932 too many.
  exact.excess = 26576 + 22 - 6666;
  struct Case {
    QString message;
    std::string line;
  };
  const std::vector<Case> cases = {
      // The most bytes that might fit are read whole and counted exactly.
      {WriteFile("limit.txt", QByteArray(26576, 'x')), NoticeLine(Notice::MessageTooLong, exact)},
      // One more: what was read, 26,577 characters, plus a quarter of what
      // the file's size says is left.
      {WriteFile("past.txt", QByteArray(26577, 'x')), AtLeastLine(19933)},
      // 1 GiB: 26,577 + (1,073,741,824 - 26,577 - 3) / 4 characters at least.
      {sparse, AtLeastLine(268448744)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Result r = RunCli({"hide", cover, Path("out"), "--message-file", c.message, "--password-file", password});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Str(r.err), c.line);
    EXPECT_FALSE(QFileInfo::exists(Path("out.bmp")));
  }

  // A pipe that never ends: "y" and LF, each LF hidden as CR LF.
  int fds[2];
  // Close-on-exec keeps the child from inheriting the write end. If it held that end itself, it
  // would not see an end of file even after the writer had closed its own.
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // Writing to a pipe without a reader would otherwise end the test process by a signal. Ignored,
  // it becomes a failed write, which stops the writer's loop.
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  // A thread of its own is needed because the pipe soon fills up and the write blocks, while this
  // thread waits for the child inside RunCliWithBytes.
  std::thread writer([fd = fds[1]] {
    const std::string chunk = [] {
      std::string yes;
      for (int i = 0; i < 32768; ++i) yes += "y\n";
      return yes;
    }();
    // Bounded, so that a program that reads on and on still ends.
    for (std::int64_t written = 0; written < (std::int64_t{4} << 30);) {
      const ssize_t n = ::write(fd, chunk.data(), chunk.size());
      if (n <= 0) break;
      written += n;
    }
    ::close(fd);
  });
  const ByteResult piped = RunCliWithBytes(
      {"hide", cover.toStdString(), Path("out").toStdString(), "--password-file", password.toStdString()}, fds[0]);
  ::close(fds[0]);
  // Joined only after the read end is closed. With that end still open here, a writer blocked on
  // the full pipe would not get its error, and the join would wait without end. The old signal
  // setting returns once no write can follow.
  writer.join();
  ::signal(SIGPIPE, previous);
  // 26,577 bytes read: 13,289 "y" and 13,288 LF, which count twice.
  EXPECT_EQ(piped.status, 1);
  // 13,289 + 2 x 13,288 = 39,865 characters, less the 6,644 that fit. A pipe has no size to
  // estimate from, so only what was read is counted.
  EXPECT_EQ(piped.err, AtLeastLine(33221));
  EXPECT_FALSE(QFileInfo::exists(Path("out.bmp")));
}

TEST_F(CliProcess, PasswordFromStandardInputOnATerminalIsNotEchoed) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(40, 40, 7));
  const std::string secret = "Zq9-dash-secret";
  ASSERT_EQ(RunCli({"hide", cover, Path("out"), "--message-file", WriteFile("m.txt", "through the dash"),
                    "--password-file", PasswordFile(QByteArray::fromStdString(secret) + "\n")})
                .status,
            0);
  // With "-" on a terminal the program must still prompt and switch the echo off, as it does
  // without a password file, instead of reading the line as ordinary input.
  OnTerminal run({"unhide", Path("out.bmp").toStdString(), "--password-file", "-"}, Path("stdout.txt"));
  std::string shown = ReadTerminalUntil(run.master(), kPasswordPrompt);
  ASSERT_NE(shown.find(kPasswordPrompt), std::string::npos) << shown;
  EXPECT_FALSE(run.EchoOn());
  run.Type(secret + "\n");
  // The word is from the notice of success, so the transcript searched below runs up to the end of
  // the retrieval.
  shown = ReadTerminalUntil(run.master(), "retrieved", shown);
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
  EXPECT_TRUE(run.EchoOn());
  EXPECT_EQ(ReadBack(Path("stdout.txt")), "through the dash");
}

// The prompt on a terminal is the locale's, however the password is asked for.
TEST_F(CliProcess, ThePasswordPromptSpeaksTheLanguageOfTheLocale) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(40, 40, 7));
  for (const std::vector<std::string>& how :
       {std::vector<std::string>{"unhide", cover.toStdString()},
        std::vector<std::string>{"unhide", cover.toStdString(), "--password-file", "-"}}) {
    SCOPED_TRACE(how.size() > 2 ? "--password-file -" : "no password file");
    OnTerminal run(how, Path("stdout.txt"),
                   {"/usr/bin/env", "-u", "LANGUAGE", "-u", "LC_ALL", "-u", "LC_MESSAGES", "LANG=de_DE.UTF-8"});
    const std::string shown = ReadTerminalUntil(run.master(), "Passwort: ");
    EXPECT_NE(shown.find("Passwort: "), std::string::npos) << shown;
    EXPECT_FALSE(run.EchoOn());
    // Any line will do: it lets the program leave its prompt and end, and how it ends is not
    // checked here.
    run.Type("x\n");
    run.Wait();
  }
}

// The value of a line of /proc/PID/limits, such as "Max core file size".
std::string SoftLimit(pid_t pid, const std::string& name) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (line.starts_with(name)) {
      std::istringstream fields(line.substr(name.size()));
      std::string soft;
      fields >> soft;
      return soft;
    }
  }
  return "";
}

TEST_F(CliProcess, NoCoreDumpWhileThePasswordIsHeld) {
  // Core files allowed as far as they can be. A process that is not
  // dumpable has its /proc files owned by root, which shows only when it
  // runs as another user: as root, the program runs as nobody.
  rlimit core {};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  // The soft limit is raised to the hard one. A tester's shell often has it at 0 already, and the
  // check below would then pass without the program doing anything.
  const std::string most = core.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(core.rlim_max);
  std::vector<std::string> prefix = {"/usr/bin/prlimit", "--core=" + most, "--"};
  if (::getuid() == 0) {
    prefix.insert(prefix.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    // A temporary folder is open only to its owner. The program running as another user needs to
    // enter it, and the cover below is made readable for the same reason.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
  }
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(40, 40, 7));
  ASSERT_EQ(::chmod(QFile::encodeName(cover).constData(), 0644), 0);
  OnTerminal run({"unhide", cover.toStdString()}, Path("stdout.txt"), prefix);
  // The prompt shows that the program has started up and is about to take the password, which is
  // the moment the two protections have to be in place.
  ASSERT_NE(ReadTerminalUntil(run.master(), kPasswordPrompt).find(kPasswordPrompt), std::string::npos);
  struct stat proc {};
  ASSERT_EQ(::stat(("/proc/" + std::to_string(run.pid()) + "/status").c_str(), &proc), 0);
  // The program's user is not root, so root as the owner of this entry can only come from the
  // process being marked as not dumpable.
  EXPECT_EQ(proc.st_uid, 0u) << "the process is dumpable";
  EXPECT_EQ(SoftLimit(run.pid(), "Max core file size"), "0");
  run.Type("any password\n");
  const int status = run.Wait();
  // The cover carries no message, so status 1 is the ordinary end and shows that the program still
  // works with these limits.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// Unhide with standard output on a pseudo terminal (output processing off,
// so the bytes arrive as written) and standard error to a file: what the
// terminal was given.
std::string UnhideOntoATerminal(const std::vector<std::string>& args, int& status) {
  int master = -1;
  int slave = -1;
  EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  EXPECT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  EXPECT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, slave, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> all = {QUARROW_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawn(&pid, QUARROW_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  std::string shown;
  for (;;) {
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program has closed the terminal
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return shown;
}

// A hidden message may hold escape sequences (here: set the window title,
// clear the screen, a C1 CSI, a lone CR that would overwrite the line): a
// terminal is shown them escaped, a file or a pipe gets every byte.
TEST_F(CliProcess, UnhideShowsAMessagesControlCharactersEscapedOnATerminalOnly) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(120, 120, 7));
  const std::string message = "title\x1b]0;owned\x07 clear\x1b[2J tab\tend\r\nline\nC1\xc2\x9b over\rwrite";
  const QString password = PasswordFile();
  // Sealed, as a C1 control is no character of the code page.
  ASSERT_EQ(RunCli({"hide", cover, Path("out"), "--seal", "--message-file",
                    WriteFile("m.txt", QByteArray::fromStdString(message)), "--password-file", password})
                .status,
            0);
  const std::string hidden = "title\x1b]0;owned\x07 clear\x1b[2J tab\tend\r\nline\r\nC1\xc2\x9b over\rwrite";
  const Result piped = RunCli({"unhide", Path("out.bmp"), "--password-file", password});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(Str(piped.out), hidden);

  int status = 0;
  const std::string shown =
      UnhideOntoATerminal({"unhide", Path("out.bmp").toStdString(), "--password-file", password.toStdString()}, status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(shown, "title\\x1b]0;owned\\x07 clear\\x1b[2J tab\tend\r\nline\r\nC1\\xc2\\x9b over\\x0dwrite");
  const std::string lf = UnhideOntoATerminal(
      {"unhide", Path("out.bmp").toStdString(), "--password-file", password.toStdString(), "--lf"}, status);
  EXPECT_EQ(lf, "title\\x1b]0;owned\\x07 clear\\x1b[2J tab\tend\nline\nC1\\xc2\\x9b over\\x0dwrite");
  EXPECT_NE(Str(RunCli({"--help"}).out).find("\\xHH"), std::string::npos) << "--help does not tell it";
}

// "--" ends the options: a picture whose name begins with "-" is named
// after it.
TEST_F(CliProcess, DoubleDashEndsTheOptions) {
  WritePicture("-cover.bmp", testing::NoiseImage(30, 30, 7));
  const QString old = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  const Result r = RunCli({"capacity", "--", "-cover.bmp"});
  const Result without = RunCli({"capacity", "-cover.bmp"});
  ASSERT_TRUE(QDir::setCurrent(old));
  EXPECT_EQ(r.status, 0) << Str(r.err);
  EXPECT_EQ(Str(r.out), "278\n");
  EXPECT_EQ(without.status, 2);
}

// Editors that mark a file as UTF-8 put a byte-order mark first: it is no
// part of the password.
TEST_F(CliProcess, APasswordFileLosesItsByteOrderMark) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(40, 40, 7));
  const QString marked = WriteFile("marked.txt", QByteArray("\xEF\xBB\xBF") + kPassword + "\r\n");
  ASSERT_EQ(RunCli({"hide", cover, Path("out"), "--message-file", WriteFile("m.txt", "marked"), "--password-file",
                    marked})
                .status,
            0);
  EXPECT_EQ(UnhideThroughWindow(Path("out.bmp"), kPassword), "marked");
  const Result back = RunCli({"unhide", Path("out.bmp"), "--password-file", marked});
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(Str(back.out), "marked");
}

// Runs the program with a resource limit set in the child alone.
Result RunCliLimited(const QStringList& args, int resource, rlim_t value) {
  QProcess process;
  process.setChildProcessModifier([resource, value] {
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
  });
  process.start(QStringLiteral(QUARROW_CLI_PATH), args);
  EXPECT_TRUE(process.waitForStarted(10000));
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the program died of a signal";
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// ulimit -f: the save error with its cause, not a death by SIGXFSZ; on both
// ways a cover is worked on (a BMP in its own bytes, a PNG decoded).
TEST_F(CliProcess, AFileSizeLimitGivesTheSaveErrorFileTooLarge) {
  const QString password = PasswordFile();
  const QString message = WriteFile("m.txt", "limited");
  for (const char* name : {"cover.bmp", "cover.png"}) {
    SCOPED_TRACE(name);
    const QString cover = WritePicture(name, testing::NoiseImage(200, 100, 7));
    const Result r = RunCliLimited({"hide", cover, Path("out.bmp"), "--message-file", message, "--password-file", password},
                                   RLIMIT_FSIZE, 4096);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(Str(r.err), Line(pictures::SaveErrorText({pictures::SaveError::CannotWrite, EFBIG})));
    EXPECT_NE(Str(r.err).find("Reason : File too large."), std::string::npos) << Str(r.err);
    EXPECT_FALSE(QFileInfo::exists(Path("out.bmp")));
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// hide --seal under a memory limit that lets the program start but leaves
// the key derivation (64 MiB) no room: the memory error with its cause.
TEST_F(CliProcess, SealingWithoutTheMemoryForItsKeyGivesTheMemoryError) {
  const QString cover = WritePicture("cover.bmp", testing::NoiseImage(100, 100, 7));
  const QString password = PasswordFile();
  const QString message = WriteFile("m.txt", "sealed");
  // The least address space the program runs in here, found by trying.
  rlim_t least = 0;
  for (rlim_t mib = 32; mib <= 1024 && least == 0; mib += 8) {
    if (RunCliLimited({"capacity", cover}, RLIMIT_AS, mib << 20).status == 0) least = mib << 20;
  }
  ASSERT_NE(least, 0u) << "the program does not start under any limit tried";
  const Result r = RunCliLimited({"hide", cover, Path("out.bmp"), "--seal", "--message-file", message, "--password-file",
                                  password},
                                 RLIMIT_AS, least + (16 << 20));
  EXPECT_EQ(r.status, 3) << Str(r.err);
  EXPECT_EQ(Str(r.err), Line(MemoryErrorText()));
  EXPECT_NE(Str(r.err).find("Reason : Cannot allocate memory."), std::string::npos) << Str(r.err);
  EXPECT_FALSE(QFileInfo::exists(Path("out.bmp")));
}
#endif

}  // namespace
}  // namespace quarrow::cli
