// The pieces of quarrow-cli that need no picture: the command line, line
// breaks, the password line, the box-to-outcome map and the progress line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Input.h"
#include "cli/Outcome.h"
#include "cli/TerminalServices.h"
#include "cli/Text.h"
#include "operations/Notices.h"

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
  };
  const std::vector<Case> cases = {
      {"a\nb", "a\r\nb", "a\nb", "a b"},
      {"a\r\nb", "a\r\nb", "a\nb", "a b"},
      {"\n\n", "\r\n\r\n", "\n\n", "  "},
      {"a\rb", "a\rb", "a\rb", "a b"},
      {"a\r\r\nb\n", "a\r\r\nb\r\n", "a\r\nb\n", "a  b "},
      {"", "", "", ""},
      {std::string("\0\n", 2), std::string("\0\r\n", 3), std::string("\0\n", 2), std::string("\0 ", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(ToProgramLineBreaks(c.in), c.program);
    EXPECT_EQ(ToLfLineBreaks(c.in), c.lf);
    EXPECT_EQ(OneLine(c.in), c.one_line);
  }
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
    ASSERT_EQ(ReadFirstLine(pipe.fd(), password), ReadError::None);
    EXPECT_EQ(password.value(), c.password);
    EXPECT_EQ(pipe.Rest(), c.left_in_stream);
  }
}

TEST(CliInput, TooLongPasswordLineIsRefusedAndNothingKept) {
  FilledPipe pipe(std::string(100, 'x') + "\n");
  Secret password;
  EXPECT_EQ(ReadFirstLine(pipe.fd(), password, 10), ReadError::TooLarge);
  EXPECT_TRUE(password.value().empty());
}

TEST(CliInput, FilesThatCannotBeRead) {
  std::string out;
  Secret password;
  EXPECT_EQ(ReadWholeFile("/nonexistent/quarrow/message.txt", out), ReadError::CannotOpen);
  EXPECT_EQ(ReadPasswordFile("/nonexistent/quarrow/password.txt", password), ReadError::CannotOpen);
  EXPECT_EQ(ReadWholeFile("/", out), ReadError::CannotRead);
  EXPECT_EQ(ReadPasswordFile("/", password), ReadError::CannotRead);
  EXPECT_EQ(ReadWholeFile("/proc/self/cmdline", out, 2), ReadError::TooLarge);
}

TEST(CliInput, AskingWithoutATerminalAsksNothing) {
  FilledPipe pipe("secret\n");
  int prompt[2];
  ASSERT_EQ(::pipe(prompt), 0);
  Secret password;
  EXPECT_EQ(AskPassword(pipe.fd(), prompt[1], "Password: ", password), ReadError::NoQuietTerminal);
  ::close(prompt[1]);
  char c;
  EXPECT_EQ(::read(prompt[0], &c, 1), 0) << "a prompt was written";
  ::close(prompt[0]);
  EXPECT_EQ(pipe.Rest(), "secret\n");
}

TEST(CliOutcome, OnlyTheTwoSuccessesSucceed) {
  for (const Notice n : {Notice::FieldsBlank, Notice::PasswordBlank, Notice::NoPicture, Notice::Unrepresentable,
                         Notice::PasswordUnrepresentable, Notice::MessageHoldsEndMarker, Notice::MessageTooLong,
                         Notice::NoHiddenMessage, Notice::UnexpectedFailure}) {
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
      {{Notice::UnexpectedFailure}, false, ExitStatus::Refused},
      {{Notice::FieldsBlank, Notice::Hidden}, false, ExitStatus::Refused},
      {{}, false, ExitStatus::Refused},
  };
  for (const Case& c : cases) {
    QImage picture(9, 9, QImage::Format_RGB32);
    CapturedReporter captured(false, c.quiet);
    TerminalServices services(picture, "", captured.reporter(), "hiding");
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
    TerminalServices services(picture, "", captured.reporter(), "hiding");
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
    TerminalServices services(picture, "", captured.reporter(), "hiding");
    services.Progress().max = 1000;
    for (int v : {0, 5, 9, 500, 501, 1000}) {
      services.Progress().value = v;
      services.PumpEvents();
    }
    const operations::NoticeBox hidden = operations::NoticeText(Notice::Hidden);
    services.ShowNotice(Notice::Hidden, {});
    services.ReportSuccesses();
    const std::string line = "quarrow-cli: " + hidden.prompt + "\n";
    EXPECT_EQ(captured.Written(), terminal ? "\rquarrow-cli: hiding 0%\rquarrow-cli: hiding 50%"
                                             "\rquarrow-cli: hiding 100%\r\033[K" + line
                                           : line);
  }
}

}  // namespace
}  // namespace quarrow::cli
