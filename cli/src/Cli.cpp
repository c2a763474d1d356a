#include "cli/Cli.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "InPlaceBmp.h"
#include "CoverRun.h"
#include "cli/Arguments.h"
#include "cli/ExitStatus.h"
#include "cli/Input.h"
#include "cli/TerminalServices.h"
#include "cli/Text.h"
#include "pictures/LoadPicture.h"
#include "pictures/SavePicture.h"
#include "pictures/PictureFile.h"
#include "pictures/PictureSize.h"
#include "pictures/QImageSurface.h"
#include "texts/Translations.h"

namespace quarrow::cli {

namespace {

// The part of --help about what a terminal is shown.
std::string TerminalHelpText() {
  return CliText("quarrow-cli",
                 "\n"
                 "On a terminal, unhide shows each control character of the message other\n"
                 "than tab and line breaks as \\xHH, one for each of its bytes, so that a\n"
                 "message cannot drive the terminal; into a pipe or a file the message is\n"
                 "written byte for byte. Names in messages are shown the same way.\n");
}

int Run(const std::vector<std::string>& words) {
  const ParsedArguments parsed = ParseArguments(words);
  const Arguments& a = parsed.arguments;
  Reporter reporter(STDERR_FILENO, ::isatty(STDERR_FILENO) == 1, a.quiet);
  if (!parsed.ok()) {
    reporter.Error(parsed.error + CliText("quarrow-cli", " (see quarrow-cli --help)"));
    return Code(ExitStatus::Usage);
  }
  if (a.verb == Verb::Help || a.verb == Verb::Version) {
    const std::string text = a.verb == Verb::Help ? HelpText() + TerminalHelpText() : VersionText() + "\n";
    return WriteAll(STDOUT_FILENO, text) ? Code(ExitStatus::Success) : Code(ExitStatus::FileError);
  }
  const InputPlan plan = PlanInputs(a, ::isatty(STDIN_FILENO) == 1);
  if (!plan.ok()) {
    reporter.Error(plan.error + CliText("quarrow-cli", " (see quarrow-cli --help)"));
    return Code(ExitStatus::Usage);
  }
  // Names stay the bytes they were given as, up to the system calls: a
  // QString would turn what is not UTF-8 into U+FFFD.
  QByteArray output_path;
  if (a.verb == Verb::Hide) {
    output_path = QByteArray::fromStdString(OutputFileName(a.output));
    if (output_path.isEmpty()) {
      reporter.Error(CliText("quarrow-cli", "the OUTPUT name is blank") + CliText("quarrow-cli", " (see quarrow-cli --help)"));
      return Code(ExitStatus::Usage);
    }
  }

  // An uncompressed BMP cover, saved as BMP, is worked on in its own bytes.
  if (const std::optional<int> status = RunInPlaceBmp(a, plan, reporter, output_path)) return *status;

  // The cover is opened once, for its header and then its pixels.
  pictures::PictureFile cover(QByteArray::fromStdString(a.picture));
  // The capacity, and a message too long for it, need only the size that
  // the picture's header gives: answered before any pixel is decoded.
  CoverSteps steps;
  if (a.verb == Verb::Capacity || a.verb == Verb::Hide) {
    const pictures::HeaderSize header = cover.SizeFromHeader();
    if (header.failed.error != pictures::LoadError::None) {
      reporter.Error(pictures::LoadErrorText(header.failed));
      return Code(ExitStatus::FileError);
    }
    if (header.size.isValid()) {
      const std::int64_t pixels = std::int64_t{header.size.width()} * header.size.height();
      const std::int64_t capacity = CapacityFor(a, pixels);
      if (a.verb == Verb::Capacity) {
        return WriteAll(STDOUT_FILENO, std::to_string(capacity) + "\n") ? Code(ExitStatus::Success)
                                                                        : Code(ExitStatus::FileError);
      }
      if (a.payload_file) {
        int code = 0;
        steps.payload = TakePayloadFile(a, pixels, reporter, code);
        if (!steps.payload) return code;
      } else {
        ExitStatus failure = ExitStatus::Success;
        steps.message = TakeMessage(a, plan, reporter, capacity, failure);
        if (!steps.message) return Code(failure);
      }
    }
  }

  pictures::LoadedPicture loaded = std::move(cover).Load();
  if (!loaded.ok()) {
    reporter.Error(pictures::LoadErrorText(loaded));
    return Code(ExitStatus::FileError);
  }
  QImage picture = std::move(loaded.image);
  pictures::QImageSurface surface(picture);
  steps.save = [&picture](const QByteArray& path) {
    return pictures::SavePicture(picture, path, pictures::SaveTypeForName(path));
  };
  return RunOnCover(a, plan, reporter, surface, output_path, steps);
}

}  // namespace

int Main(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  static char fallback_name[] = "quarrow-cli";
  // Image plugins (TIFF, WebP, ...) are found through the application
  // object, and the translations are installed on it, before any text.
  int qt_argc = 1;
  char* qt_argv[] = {argc > 0 ? argv[0] : fallback_name, nullptr};
  QCoreApplication application(qt_argc, qt_argv);
  const texts::Translations translations;
  try {
    return Run(words);
  } catch (const std::bad_alloc&) {
    Reporter(STDERR_FILENO, false, false).Error(MemoryErrorText());
    return Code(ExitStatus::FileError);
  } catch (const std::exception& e) {
    Reporter(STDERR_FILENO, false, false).Error(Fill(CliText("quarrow-cli", "unexpected failure: %1"), e.what()));
    return Code(ExitStatus::Refused);
  }
}

}  // namespace quarrow::cli
