#include "cli/Cli.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Input.h"
#include "cli/Outcome.h"
#include "cli/TerminalServices.h"
#include "cli/Text.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "operations/Operations.h"
#include "pictures/PictureFiles.h"

namespace quarrow::cli {
namespace {

int Code(ExitStatus status) { return static_cast<int>(status); }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

enum class Reading { Message, Password };

// The text of every failure to read the message or the password.
std::string ReadErrorText(ReadError error, Reading what, const std::string& path) {
  const std::string subject = what == Reading::Message ? "the message" : "the password";
  const std::string from = path == "-" ? std::string("standard input") : "'" + path + "'";
  switch (error) {
    case ReadError::CannotOpen: return "cannot open " + from + " to read " + subject;
    case ReadError::CannotRead: return "cannot read " + subject + " from " + from;
    case ReadError::TooLarge: return subject + " in " + from + " is too long to read";
    case ReadError::NoQuietTerminal: return "cannot turn off echo on the terminal to ask for the password";
    case ReadError::None: break;
  }
  return {};
}

// The password from where the plan says; the error is already reported when
// the result is not None.
ReadError TakePassword(const Arguments& a, const InputPlan& plan, Reporter& reporter, Secret& password) {
  const std::string from = plan.password == PasswordSource::File ? *a.password_file : std::string(1, '-');
  const ReadError error = plan.password == PasswordSource::Terminal
                              ? AskPassword(STDIN_FILENO, STDERR_FILENO, "Password: ", password)
                              : ReadPasswordFile(from, password);
  if (error != ReadError::None) reporter.Error(ReadErrorText(error, Reading::Password, from));
  return error;
}

int Run(const std::vector<std::string>& words, char* program) {
  const ParsedArguments parsed = ParseArguments(words);
  const Arguments& a = parsed.arguments;
  Reporter reporter(STDERR_FILENO, ::isatty(STDERR_FILENO) == 1, a.quiet);
  if (!parsed.ok()) {
    reporter.Error(parsed.error + " (see quarrow-cli --help)");
    return Code(ExitStatus::Usage);
  }
  if (a.verb == Verb::Help || a.verb == Verb::Version) {
    const std::string text = a.verb == Verb::Help ? HelpText() : VersionText() + "\n";
    return WriteAll(STDOUT_FILENO, text) ? Code(ExitStatus::Success) : Code(ExitStatus::FileError);
  }
  const InputPlan plan = PlanInputs(a, ::isatty(STDIN_FILENO) == 1);
  if (!plan.ok()) {
    reporter.Error(plan.error + " (see quarrow-cli --help)");
    return Code(ExitStatus::Usage);
  }
  QString output_path;
  if (a.verb == Verb::Hide) {
    output_path = pictures::BmpSavePath(QFile::decodeName(QByteArray::fromStdString(a.output)));
    if (output_path.isEmpty()) {
      reporter.Error("the OUTPUT name is blank (see quarrow-cli --help)");
      return Code(ExitStatus::Usage);
    }
  }

  // Image plugins (TIFF, WebP, ...) are found through the application object.
  int qt_argc = 1;
  char* qt_argv[] = {program, nullptr};
  QCoreApplication application(qt_argc, qt_argv);

  pictures::LoadedPicture loaded = pictures::LoadPicture(QFile::decodeName(QByteArray::fromStdString(a.picture)));
  if (loaded.error != pictures::LoadError::None) {
    reporter.Error(pictures::LoadErrorText(loaded));
    return Code(ExitStatus::FileError);
  }
  QImage picture = std::move(loaded.image);

  if (a.verb == Verb::Capacity) {
    const std::int64_t capacity = codec::Capacity(std::int64_t{picture.width()} * picture.height());
    return WriteAll(STDOUT_FILENO, std::to_string(capacity) + "\n") ? Code(ExitStatus::Success)
                                                                    : Code(ExitStatus::FileError);
  }

  std::string message;
  if (a.verb == Verb::Hide) {
    const std::string from = plan.message_from_standard_input ? std::string("-") : *a.message_file;
    std::string raw;
    if (const ReadError error = ReadWholeFile(from, raw); error != ReadError::None) {
      reporter.Error(ReadErrorText(error, Reading::Message, from));
      return Code(ExitStatus::FileError);
    }
    message = ToProgramLineBreaks(raw);
  }

  TerminalServices services(picture, std::move(message), reporter, a.verb == Verb::Hide ? "hiding" : "unhiding");
  if (TakePassword(a, plan, reporter, services.Password()) != ReadError::None) return Code(ExitStatus::FileError);

  operations::Operations operations(services);
  if (a.verb == Verb::Hide) {
    operations.HideMessage();
  } else {
    operations.UnhideMessage();
  }
  services.Password().Clear();
  if (const ExitStatus status = services.Status(); status != ExitStatus::Success) return Code(status);

  if (a.verb == Verb::Hide) {
    if (pictures::SavePicture(picture, output_path) != pictures::SaveError::None) {
      reporter.Error(pictures::SaveErrorText());
      return Code(ExitStatus::FileError);
    }
    services.ReportSuccesses();
    reporter.Success(pictures::SavedText(output_path));
    return Code(ExitStatus::Success);
  }

  const std::string& found = services.Message();
  if (!WriteAll(STDOUT_FILENO, a.lf ? ToLfLineBreaks(found) : found)) {
    reporter.Error("cannot write the message to standard output");
    return Code(ExitStatus::FileError);
  }
  services.ReportSuccesses();
  return Code(ExitStatus::Success);
}

// A 4000 x 3000 picture is 48 MB as RGB32, and the verified save decodes a
// second copy; in 4 KiB pages each copy costs 12,000 page faults, a third of
// an unhide's time. glibc backs its large blocks with transparent huge pages
// when asked, but reads that choice only from the environment at start-up,
// so the program starts itself once more with it set. Where the kernel has
// huge pages off, the choice is already made (by the user, or by this very
// step), or the restart fails, it carries on as it is.
void PreferHugePages(char** argv) {
  constexpr std::string_view kTunable = "glibc.malloc.hugetlb";
  const char* found = std::getenv("GLIBC_TUNABLES");
  const std::string before = found != nullptr ? found : "";
  if (before.find(kTunable) != std::string::npos) return;
  QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
  if (!mode.open(QIODevice::ReadOnly) || mode.readAll().contains("[never]")) return;
  const std::string value = (before.empty() ? "" : before + ":") + std::string(kTunable) + "=1";
  if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  // Still here: run without huge pages, with the environment as it was.
  if (found == nullptr) {
    ::unsetenv("GLIBC_TUNABLES");
  } else {
    ::setenv("GLIBC_TUNABLES", before.c_str(), 1);
  }
}

}  // namespace

int Main(int argc, char** argv) {
  if (argc > 0) PreferHugePages(argv);
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  static char fallback_name[] = "quarrow-cli";
  try {
    return Run(words, argc > 0 ? argv[0] : fallback_name);
  } catch (const std::bad_alloc&) {
    Reporter(STDERR_FILENO, false, false).Error("not enough memory");
    return Code(ExitStatus::FileError);
  } catch (const std::exception& e) {
    Reporter(STDERR_FILENO, false, false).Error(std::string("unexpected failure: ") + e.what());
    return Code(ExitStatus::Refused);
  }
}

}  // namespace quarrow::cli
