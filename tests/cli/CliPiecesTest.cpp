// The pieces of quarrow-cli that need no picture: the command line, line
// breaks, the password line, the box-to-outcome map and the progress line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Input.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalServices.h"
#include "cli/Text.h"
#include "operations/ProgramText.h"
#include "operations/NoticeTable.h"
#include "pictures/QImageSurface.h"

// Every block handed back to the allocator is searched for a marker while a
// test watches, to prove that no copy of a password is freed unwiped.
// AddressSanitizer has its own allocator, so the search is left out there.
#if !defined(__SANITIZE_ADDRESS__)
#define QUARROW_WATCHES_FREED_BLOCKS 1
namespace {
std::atomic<bool> g_watching_frees{false};
std::atomic<int> g_freed_with_marker{0};
std::string_view g_marker;

void InspectFreed(void* block) {
  if (block == nullptr || !g_watching_frees.load()) return;
  const std::string_view bytes(static_cast<const char*>(block), malloc_usable_size(block));
  if (bytes.find(g_marker) != std::string_view::npos) ++g_freed_with_marker;
}
}  // namespace

void operator delete(void* block) noexcept {
  InspectFreed(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  InspectFreed(block);
  std::free(block);
}
#endif

namespace quarrow::cli {
namespace {

using operations::BoxIcon;
using operations::Notice;

TEST(CliArguments, AcceptsEachFormWithOptionsAnywhere) {
  struct Case {
    std::vector<std::string> words;
    Verb verb;
    std::string picture, output;
    std::optional<std::string> message_file, password_file;
    bool lf, quiet;
  };
  const std::vector<Case> cases = {
      {{"hide", "in.png", "out"}, Verb::Hide, "in.png", "out", {}, {}, false, false},
      {{"hide", "--message-file", "m.txt", "in.png", "--password-file=-", "out", "-q"},
       Verb::Hide, "in.png", "out", "m.txt", "-", false, true},
      {{"--quiet", "unhide", "a.bmp", "--lf", "--password-file", "pw"}, Verb::Unhide, "a.bmp", "", {}, "pw", true, true},
      {{"capacity", "--", "-odd name.bmp"}, Verb::Capacity, "-odd name.bmp", "", {}, {}, false, false},
      {{"hide", "-", "-"}, Verb::Hide, "-", "-", {}, {}, false, false},
      {{"unhide", "x", "--frobnicate", "--help"}, Verb::Help, "", "", {}, {}, false, false},
      {{"--version"}, Verb::Version, "", "", {}, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const ParsedArguments parsed = ParseArguments(c.words);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const Arguments& a = parsed.arguments;
    EXPECT_EQ(a.verb, c.verb);
    EXPECT_EQ(a.picture, c.picture);
    EXPECT_EQ(a.output, c.output);
    EXPECT_EQ(a.message_file, c.message_file);
    EXPECT_EQ(a.password_file, c.password_file);
    EXPECT_EQ(a.lf, c.lf);
    EXPECT_EQ(a.quiet, c.quiet);
  }
}

TEST(CliArguments, RefusesWrongUsageWithOneLineReason) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", "a"},
      {"hide", "a"},
      {"hide", "a", "b", "c"},
      {"unhide"},
      {"capacity", "a", "b"},
      {"unhide", "a", "--message-file", "m"},
      {"hide", "a", "b", "--lf"},
      {"capacity", "a", "--password-file", "p"},
      {"unhide", "a", "--password-file"},
      {"unhide", "a", "--password-file="},
      {"unhide", "a", "--password-file", "p", "--password-file", "q"},
      {"unhide", "a", "--lf=yes"},
      {"unhide", "a", "--seal"},
      {"hide", "a", "b", "--seal=yes"},
      {"unhide", "a", "--password", "secret"},
      {"unhide", "a", "secret"},
      {"secret", "a"},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    const ParsedArguments parsed = ParseArguments(words);
    EXPECT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
  }
  // A stray word is never repeated: it might be a password typed where it
  // does not belong.
  for (const auto& words : {std::vector<std::string>{"unhide", "a", "--password", "secret"},
                            std::vector<std::string>{"unhide", "a", "--password=secret"},
                            std::vector<std::string>{"unhide", "a", "secret"},
                            std::vector<std::string>{"secret", "a"}}) {
    EXPECT_EQ(ParseArguments(words).error.find("secret"), std::string::npos) << ParseArguments(words).error;
  }
}

TEST(CliArguments, OutputNameKeepsEveryByteAndGetsItsSuffix) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"out", "out.bmp"},
      {"out.bmp", "out.bmp"},
      {"OUT.BmP", "OUT.BmP"},
      {"  spaced  ", "  spaced  .bmp"},
      {" lead.bmp", " lead.bmp"},
      {"trail.bmp ", "trail.bmp .bmp"},
      {"x\xff", "x\xff.bmp"},
      {"x\xfe.bmp", "x\xfe.bmp"},
      {"dir/.bmp", "dir/.bmp"},
      {"bmp", "bmp.bmp"},
      {"e\x1b[31m", "e\x1b[31m.bmp"},
      {"out.png", "out.png"},  // written as a PNG
      {"OUT.PnG", "OUT.PnG"},
      {"x\xff.png", "x\xff.png"},
      {"png", "png.bmp"},
      {"photo.jpg", "photo.jpg.bmp"},
      {"trail.png ", "trail.png .bmp"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& [given, name] : cases) {
    SCOPED_TRACE(testing::PrintToString(given));
    EXPECT_EQ(OutputFileName(given), name);
  }
}

TEST(CliArguments, SealIsForHideAndCapacity) {
  for (const auto& words : {std::vector<std::string>{"hide", "a", "b", "--seal"},
                            std::vector<std::string>{"--seal", "capacity", "a"}}) {
    const ParsedArguments parsed = ParseArguments(words);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_TRUE(parsed.arguments.seal);
  }
  EXPECT_FALSE(ParseArguments({"hide", "a", "b"}).arguments.seal);
}

TEST(CliArguments, PlansWhereMessageAndPasswordComeFrom) {
  struct Case {
    std::vector<std::string> words;
    bool terminal;
    bool ok;
    bool message_from_stdin;
    PasswordSource password;
  };
  const std::vector<Case> cases = {
      {{"hide", "a", "b", "--message-file", "m", "--password-file", "p"}, false, true, false, PasswordSource::File},
      {{"hide", "a", "b", "--message-file", "m"}, true, true, false, PasswordSource::Terminal},
      {{"hide", "a", "b", "--message-file", "m", "--password-file", "-"}, false, true, false, PasswordSource::StandardInput},
      {{"hide", "a", "b", "--password-file", "p"}, false, true, true, PasswordSource::File},
      {{"hide", "a", "b", "--message-file", "-", "--password-file", "p"}, true, true, true, PasswordSource::File},
      {{"hide", "a", "b", "--message-file", "-", "--password-file", "-"}, false, false, true, PasswordSource::StandardInput},
      {{"hide", "a", "b"}, true, false, true, PasswordSource::Terminal},
      {{"hide", "a", "b", "--message-file", "m"}, false, false, false, PasswordSource::Terminal},
      {{"unhide", "a"}, true, true, false, PasswordSource::Terminal},
      {{"unhide", "a"}, false, false, false, PasswordSource::Terminal},
      {{"unhide", "a", "--password-file", "-"}, false, true, false, PasswordSource::StandardInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words) + (c.terminal ? " on a terminal" : " from a pipe"));
    const ParsedArguments parsed = ParseArguments(c.words);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const InputPlan plan = PlanInputs(parsed.arguments, c.terminal);
    ASSERT_EQ(plan.ok(), c.ok) << plan.error;
    EXPECT_EQ(plan.message_from_standard_input, c.message_from_stdin);
    if (c.ok) {
      EXPECT_EQ(plan.password, c.password);
    }
  }
}

TEST(CliText, LineBreaksAtTheBoundary) {
  struct Case {
    std::string in, program, lf, one_line;
    std::int64_t characters;  // of the program's form
  };
  const std::vector<Case> cases = {
      {"a\nb", "a\r\nb", "a\nb", "a b", 4},
      {"a\r\nb", "a\r\nb", "a\nb", "a b", 4},
      {"\n\n", "\r\n\r\n", "\n\n", "  ", 4},
      {"a\rb", "a\rb", "a\rb", "a b", 3},
      {"a\r\r\nb\n", "a\r\r\nb\r\n", "a\r\nb\n", "a  b ", 7},
      {"", "", "", "", 0},
      {"\r", "\r", "\r", " ", 1},
      {"\nx\r", "\r\nx\r", "\nx\r", " x ", 4},
      {std::string("\0\n", 2), std::string("\0\r\n", 3), std::string("\0\n", 2), "\\x00 ", 3},
      {"\xe2\x82\xac\n\xc3\xa9", "\xe2\x82\xac\r\n\xc3\xa9", "\xe2\x82\xac\n\xc3\xa9", "\xe2\x82\xac \xc3\xa9", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(operations::ToProgramLineBreaks(c.in), c.program);
    EXPECT_EQ(operations::ToLfLineBreaks(c.in), c.lf);
    EXPECT_EQ(OneLine(c.in), c.one_line);
    EXPECT_EQ(operations::ProgramCharacterCount(c.in), c.characters);
  }
}

TEST(CliText, OneLineEscapesWhatCouldDriveATerminal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Escape sequences (colour, clearing the screen, the window title).
      {"name\x1b[31mred", "name\\x1b[31mred"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"tab\there\x7f", "tab\\x09here\\x7f"},
      // C1 controls in UTF-8: CSI and NEL.
      {"a\xc2\x9b" "2Jb\xc2\x85", "a\\xc2\\x9b2Jb\\xc2\\x85"},
      // Bytes that are not UTF-8: alone, cut short, overlong, a surrogate.
      {"x\xff.bmp", "x\\xff.bmp"},
      {"cut\xe2\x82", "cut\\xe2\\x82"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      // Text stays: no-break space, letters, the euro sign, a far character.
      {"\xc2\xa0" "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 a\\b", "\xc2\xa0" "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 a\\b"},
  };
  for (const auto& [in, shown] : cases) {
    SCOPED_TRACE(testing::PrintToString(in));
    EXPECT_EQ(OneLine(in), shown);
  }
}

// A message on a terminal: the same escapes, but tabs and line breaks (LF,
// CR LF) stay; a lone CR, which would let later text overwrite the line,
// does not.
TEST(CliText, ForTerminalKeepsTabsAndLineBreaksAndEscapesTheRest) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"name\x1b[31mred\x1b]0;title\x07", "name\\x1b[31mred\\x1b]0;title\\x07"},
      {"tab\there\x7f", "tab\there\\x7f"},
      {"a\xc2\x9b" "2Jb\xc2\x85", "a\\xc2\\x9b2Jb\\xc2\\x85"},
      {"x\xff cut\xe2\x82", "x\\xff cut\\xe2\\x82"},
      {"one\r\ntwo\nthree\rover\r", "one\r\ntwo\nthree\\x0dover\\x0d"},
      {"\r\r\n", "\\x0d\r\n"},
      {"\xc2\xa0" "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 a\\b", "\xc2\xa0" "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 a\\b"},
  };
  for (const auto& [in, shown] : cases) {
    SCOPED_TRACE(testing::PrintToString(in));
    EXPECT_EQ(ForTerminal(in), shown);
  }
  // A name's line breaks are escaped before the line is made one line.
  EXPECT_EQ(OneLine(ShownName("two\nlines\r\n\x1b")), "two\\x0alines\\x0d\\x0a\\x1b");
}

// A pipe holding bytes, its write end closed.
class FilledPipe {
 public:
  explicit FilledPipe(const std::string& bytes) {
    EXPECT_EQ(::pipe(fds_), 0);
    EXPECT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds_[1]);
  }
  ~FilledPipe() { ::close(fds_[0]); }
  int fd() const { return fds_[0]; }
  std::string Rest() const {
    std::string rest;
    char c;
    while (::read(fds_[0], &c, 1) == 1) rest.push_back(c);
    return rest;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(CliInput, PasswordIsTheFirstLineWithoutItsLineEnding) {
  struct Case {
    std::string stream, password, left_in_stream;
  };
  const std::vector<Case> cases = {
      {"secret\nmore\n", "secret", "more\n"},
      {"secret\r\nmore", "secret", "more"},
      {"  spaced  \n", "  spaced  ", ""},
      {"no line break", "no line break", ""},
      {"a\rb\n", "a\rb", ""},
      {"cr only\r", "cr only", ""},
      {"\nsecond", "", "second"},
      {"", "", ""},
      {"\xe2\x82\xac\n", "\xe2\x82\xac", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.stream));
    FilledPipe pipe(c.stream);
    Secret password;
    ASSERT_EQ(ReadFirstLine(pipe.fd(), password).error, ReadError::None);
    EXPECT_EQ(password.value(), c.password);
    EXPECT_EQ(pipe.Rest(), c.left_in_stream);
  }
}

TEST(CliInput, TooLongPasswordLineIsRefusedAndNothingKept) {
  FilledPipe pipe(std::string(100, 'x') + "\n");
  Secret password;
  EXPECT_EQ(ReadFirstLine(pipe.fd(), password, 10).error, ReadError::TooLarge);
  EXPECT_TRUE(password.value().empty());
}

TEST(CliInput, LongPasswordLeavesNoCopyInFreedMemory) {
#ifndef QUARROW_WATCHES_FREED_BLOCKS
  GTEST_SKIP() << "the allocator is the sanitizer's";
#else
  // Long enough that the line is read into several ever larger buffers.
  const std::string marker = std::string("Zq9-") + "freed-marker";
  FilledPipe pipe(marker + std::string(5000, 'x') + "\n");
  g_marker = marker;
  g_freed_with_marker = 0;
  std::size_t length = 0;
  g_watching_frees = true;
  {
    Secret password;
    ReadFirstLine(pipe.fd(), password);
    length = password.value().size();
  }
  g_watching_frees = false;
  EXPECT_EQ(length, marker.size() + 5000);
  EXPECT_EQ(g_freed_with_marker.load(), 0) << "freed blocks still held the password";
#endif
}

TEST(CliInput, FilesThatCannotBeReadTellWhy) {
  std::string out;
  Secret password;
  const ReadResult missing = ReadWholeFile("/nonexistent/quarrow/message.txt", out, 100);
  EXPECT_EQ(missing.error, ReadError::CannotOpen);
  EXPECT_EQ(missing.cause, ENOENT);
  const ReadResult missing_password = ReadPasswordFile("/nonexistent/quarrow/password.txt", password, STDERR_FILENO, "Password: ");
  EXPECT_EQ(missing_password.error, ReadError::CannotOpen);
  EXPECT_EQ(missing_password.cause, ENOENT);
  const ReadResult folder = ReadWholeFile("/", out, 100);
  EXPECT_EQ(folder.error, ReadError::CannotRead);
  EXPECT_EQ(folder.cause, EISDIR);
  EXPECT_EQ(ReadPasswordFile("/", password, STDERR_FILENO, "Password: ").error, ReadError::CannotRead);
}

TEST(CliInput, MessageIsReadOnlyOneBytePastTheLimit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A sparse file of 1 GiB: its size is known without reading it.
  const std::string sparse = dir.filePath("sparse").toStdString();
  {
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);
  }
  const std::string small = dir.filePath("small").toStdString();
  {
    const int fd = ::open(small.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    ::close(fd);
  }
  struct Case {
    std::string path;
    std::size_t limit;
    ReadError error;
    std::string read;
    std::uint64_t unread;
  };
  const std::vector<Case> cases = {
      {small, 10, ReadError::None, "0123456789", 0},
      {small, 4, ReadError::TooLarge, "01234", 5},
      {small, 0, ReadError::TooLarge, "0", 9},
      {sparse, 7, ReadError::TooLarge, std::string(8, '\0'), (std::uint64_t{1} << 30) - 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
    std::string out;
    const ReadResult result = ReadWholeFile(c.path, out, c.limit);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(out, c.read);
    EXPECT_EQ(result.unread_bytes, c.unread);
  }
  // Streams of unknown length: one that never ends, and a file whose size
  // says nothing.
  for (const char* stream : {"/dev/zero", "/proc/self/cmdline"}) {
    SCOPED_TRACE(stream);
    std::string out;
    const ReadResult result = ReadWholeFile(stream, out, 2);
    EXPECT_EQ(result.error, ReadError::TooLarge);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(result.unread_bytes, 0u);
  }
}

// A message is read no further than what shows it too long: the count of
// its characters (line breaks as the program counts them, also where a CR
// LF or a character lies across two reads) passes the room and more
// follows. A message that ends first is read whole.
TEST(CliInput, MessageIsReadUntilItHoldsMoreCharactersThanTheRoom) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  constexpr std::size_t kRead = std::size_t{1} << 16;  // the bytes of one read
  const auto file = [&dir](const std::string& name, const std::string& bytes) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return path;
  };
  const std::string ascii(std::size_t{1} << 22, 'x');
  // A CR LF, a lone LF and a three-byte character across the first reads'
  // ends.
  std::string breaks(3 * kRead, 'y');
  breaks.replace(kRead - 1, 2, "\r\n");
  breaks[2 * kRead - 1] = '\n';
  breaks.replace(3 * kRead - 2, 3, "\xE2\x82\xAC");
  breaks += std::string(kRead, 'z');
  struct Case {
    std::string name;
    std::string bytes;
    std::int64_t room;
    ReadError error;
  };
  const std::vector<Case> cases = {
      {"ascii", ascii, 1000, ReadError::TooLarge},
      {"ascii, room for all", ascii, std::int64_t{1} << 22, ReadError::None},
      {"ends within four bytes a character", std::string(3000, 'x'), 1000, ReadError::None},
      {"breaks", breaks, static_cast<std::int64_t>(kRead), ReadError::TooLarge},
      {"breaks", breaks, static_cast<std::int64_t>(2 * kRead), ReadError::TooLarge},
      {"breaks", breaks, static_cast<std::int64_t>(3 * kRead), ReadError::TooLarge},
      {"lone line breaks", std::string(3 * kRead, '\n'), static_cast<std::int64_t>(kRead), ReadError::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " room " + std::to_string(c.room));
    std::string out;
    const ReadResult result = ReadMessageFile(file("m", c.bytes), out, c.room);
    EXPECT_EQ(result.error, c.error);
    if (c.error == ReadError::None) {
      EXPECT_TRUE(out == c.bytes);
      continue;
    }
    EXPECT_EQ(result.characters, operations::ProgramCharacterCount(out));
    EXPECT_GT(result.characters, c.room);
    EXPECT_EQ(c.bytes.compare(0, out.size(), out), 0);
    EXPECT_EQ(result.unread_bytes, c.bytes.size() - out.size());
    // No further than the read that passed the room and one more.
    EXPECT_LE(out.size(), static_cast<std::size_t>(c.room) + 2 * kRead);
  }
}

TEST(CliInput, AskingWithoutATerminalAsksNothing) {
  FilledPipe pipe("secret\n");
  int prompt[2];
  ASSERT_EQ(::pipe(prompt), 0);
  Secret password;
  const ReadResult asked = AskPassword(pipe.fd(), prompt[1], "Password: ", password);
  EXPECT_EQ(asked.error, ReadError::NoQuietTerminal);
  EXPECT_EQ(asked.cause, ENOTTY);
  ::close(prompt[1]);
  char c;
  EXPECT_EQ(::read(prompt[0], &c, 1), 0) << "a prompt was written";
  ::close(prompt[0]);
  EXPECT_EQ(pipe.Rest(), "secret\n");
}

TEST(CliExitStatus, OnlyTheTwoSuccessesSucceed) {
  for (const Notice n : {Notice::FieldsBlank, Notice::PasswordBlank, Notice::NoPicture, Notice::Unrepresentable,
                         Notice::PasswordUnrepresentable, Notice::MessageHoldsEndMarker, Notice::MessageTooLong,
                         Notice::NoHiddenMessage, Notice::SealNotOpened, Notice::SealTooNew,
                         Notice::UnexpectedFailure}) {
    EXPECT_EQ(StatusOf(n), ExitStatus::Refused);
  }
  EXPECT_EQ(StatusOf(Notice::Hidden), ExitStatus::Success);
  EXPECT_EQ(StatusOf(Notice::Retrieved), ExitStatus::Success);
}

// What a Reporter wrote, through a pipe.
class CapturedReporter {
 public:
  CapturedReporter(bool terminal, bool quiet) {
    EXPECT_EQ(::pipe(fds_), 0);
    reporter_.emplace(fds_[1], terminal, quiet);
  }
  ~CapturedReporter() { ::close(fds_[0]); }
  Reporter& reporter() { return *reporter_; }
  std::string Written() {
    ::close(fds_[1]);
    std::string all;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
    return all;
  }

 private:
  int fds_[2] = {-1, -1};
  std::optional<Reporter> reporter_;
};

TEST(CliServices, NoticesBecomeLinesAndDecideTheStatus) {
  struct Case {
    std::vector<Notice> shown;
    bool quiet;
    ExitStatus status;
  };
  const std::vector<Case> cases = {
      {{Notice::Hidden}, false, ExitStatus::Success},
      {{Notice::Retrieved}, true, ExitStatus::Success},
      {{Notice::NoHiddenMessage}, true, ExitStatus::Refused},
      {{Notice::SealNotOpened}, true, ExitStatus::Refused},
      {{Notice::SealTooNew}, true, ExitStatus::Refused},
      {{Notice::UnexpectedFailure}, false, ExitStatus::Refused},
      {{Notice::FieldsBlank, Notice::Hidden}, false, ExitStatus::Refused},
      {{}, false, ExitStatus::Refused},
  };
  for (const Case& c : cases) {
    QImage picture(9, 9, QImage::Format_RGB32);
    CapturedReporter captured(false, c.quiet);
    pictures::QImageSurface surface(picture);
    TerminalServices services(surface, "", false, captured.reporter(), "hiding");
    std::string expected;
    for (const Notice n : c.shown) {
      const operations::NoticeBox box = operations::NoticeText(n);
      services.ShowNotice(n, {});
      if (!(c.quiet && StatusOf(n) == ExitStatus::Success)) expected += "quarrow-cli: " + OneLine(box.prompt) + "\n";
    }
    EXPECT_EQ(services.Status(), c.status);
    services.ReportSuccesses();
    EXPECT_EQ(captured.Written(), expected);
  }
}

TEST(CliServices, ClosingTheWindowOrAskingForACommandFailsTheRun) {
  QImage picture(9, 9, QImage::Format_RGB32);
  const operations::NoticeBox hidden = operations::NoticeText(Notice::Hidden);
  for (int way = 0; way < 3; ++way) {
    CapturedReporter captured(false, false);
    pictures::QImageSurface surface(picture);
    TerminalServices services(surface, "", false, captured.reporter(), "hiding");
    services.ShowNotice(Notice::Hidden, {});
    if (way == 0) services.RunCommand(operations::Command::LoadPicture);
    if (way == 1) services.CloseWindow();
    if (way == 2) services.EndProgram();
    EXPECT_EQ(services.Status(), ExitStatus::Refused) << way;
  }
}

TEST(CliServices, ProgressLineOnlyOnATerminalAndOnlyWhenThePercentChanges) {
  QImage picture(9, 9, QImage::Format_RGB32);
  for (const bool terminal : {false, true}) {
    CapturedReporter captured(terminal, false);
    pictures::QImageSurface surface(picture);
    TerminalServices services(surface, "", false, captured.reporter(), "hiding");
    services.Progress().max = 1000;
    for (int v : {0, 5, 9, 500, 501, 1000}) {
      services.Progress().value = v;
      services.PumpEvents();
    }
    const operations::NoticeBox hidden = operations::NoticeText(Notice::Hidden);
    services.ShowNotice(Notice::Hidden, {});
    services.ReportSuccesses();
    const std::string line = "quarrow-cli: " + hidden.prompt + "\n";
    EXPECT_EQ(captured.Written(), terminal ? "\rquarrow-cli: hiding [....................] 0%"
                                             "\rquarrow-cli: hiding [##########..........] 50%"
                                             "\rquarrow-cli: hiding [####################] 100%\r\033[K" + line
                                           : line);
  }
}

TEST(CliServices, NoProgressLineWhenQuiet) {
  QImage picture(9, 9, QImage::Format_RGB32);
  CapturedReporter captured(true, true);
  pictures::QImageSurface surface(picture);
  TerminalServices services(surface, "", false, captured.reporter(), "hiding");
  services.Progress().max = 10;
  services.Progress().value = 5;
  services.PumpEvents();
  services.ShowNotice(Notice::NoHiddenMessage, {});
  EXPECT_EQ(captured.Written(), "quarrow-cli: " + OneLine(operations::NoticeText(Notice::NoHiddenMessage).prompt) + "\n");
}

}  // namespace
}  // namespace quarrow::cli
