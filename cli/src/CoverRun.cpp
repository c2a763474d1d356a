#include "CoverRun.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "FilePayload.h"
#include "cli/Arguments.h"
#include "cli/ExitStatus.h"
#include "cli/Input.h"
#include "cli/TerminalServices.h"
#include "cli/Text.h"
#include "operations/Operations.h"
#include "operations/ProgramText.h"
#include "pictures/SavePicture.h"
#include "texts/TranslatedNotices.h"

namespace quarrow::cli {

// The text of every failure to read the message or the password, with the
// system's reason as its last line when there is one.
std::string ReadErrorText(const ReadResult& result, Reading what, const std::string& path) {
  const bool message = what == Reading::Message;
  const bool standard_input = path == "-";
  const std::string from = "'" + ShownName(path) + "'";
  std::string text;
  switch (result.error) {
    case ReadError::CannotOpen:
      if (standard_input) {
        text = message ? CliText("quarrow-cli", "cannot open standard input to read the message")
                       : CliText("quarrow-cli", "cannot open standard input to read the password");
      } else {
        text = Fill(message ? CliText("quarrow-cli", "cannot open %1 to read the message")
                            : CliText("quarrow-cli", "cannot open %1 to read the password"),
                    from);
      }
      break;
    case ReadError::CannotRead:
      if (standard_input) {
        text = message ? CliText("quarrow-cli", "cannot read the message from standard input")
                       : CliText("quarrow-cli", "cannot read the password from standard input");
      } else {
        text = Fill(message ? CliText("quarrow-cli", "cannot read the message from %1")
                            : CliText("quarrow-cli", "cannot read the password from %1"),
                    from);
      }
      break;
    case ReadError::TooLarge:
      if (standard_input) {
        text = message ? CliText("quarrow-cli", "the message in standard input is too long to read")
                       : CliText("quarrow-cli", "the password in standard input is too long to read");
      } else {
        text = Fill(message ? CliText("quarrow-cli", "the message in %1 is too long to read")
                            : CliText("quarrow-cli", "the password in %1 is too long to read"),
                    from);
      }
      break;
    case ReadError::NoQuietTerminal:
      text = CliText("quarrow-cli", "cannot turn off echo on the terminal to ask for the password");
      break;
    case ReadError::None: break;
  }
  return WithReason(std::move(text), result.cause);
}

namespace {

// The refusal of a message that was not read to its end, because more than
// room characters had been read (ReadMessageFile). Its excess is not known
// exactly, only a lower bound: the read_characters of what was read, and, when a regular file's size tells how many bytes
// follow, at least one character for every four of them (the first three
// may end a character already counted), less room.
std::string MessageTooLongText(std::int64_t read_characters, std::uint64_t unread_bytes, std::int64_t room) {
  const std::uint64_t rest = unread_bytes > 3 ? (unread_bytes - 3) / 4 : 0;
  const std::int64_t characters = read_characters + static_cast<std::int64_t>(rest);
  // Bytes that are no UTF-8 at all may count for fewer characters; the
  // message is still too long to read, so never less than one.
  const std::int64_t excess = std::max<std::int64_t>(1, characters - room);
  return Fill(CliText("quarrow-cli", "Sorry ! The message is at least %1 characters longer than the picture can hold !"),
              std::to_string(excess));
}

// The same for a sealed message, whose room is in UTF-8 bytes (with CR LF
// line breaks), and which is read no further than room bytes: the bytes of
// what was read and of what follows, less room.
std::string SealedTooLongText(std::string_view read, std::uint64_t unread_bytes, std::int64_t room) {
  const std::int64_t bytes =
      static_cast<std::int64_t>(operations::ToProgramLineBreaks(read).size()) + static_cast<std::int64_t>(unread_bytes);
  const std::int64_t excess = std::max<std::int64_t>(1, bytes - room);
  return Fill(CliText("quarrow-cli", "Sorry ! The message is at least %1 characters longer than the picture can hold !"),
              std::to_string(excess));
}

}  // namespace

// The password from where the plan says; the error is already reported when
// the result is not None.
ReadError TakePassword(const Arguments& a, const InputPlan& plan, Reporter& reporter, Secret& password) {
  // Standard input, whether the plan asks on the terminal or reads a pipe
  // there: a terminal is asked without echo either way.
  const std::string from = plan.password == PasswordSource::File ? *a.password_file : std::string(1, '-');
  const ReadResult result =
      ReadPasswordFile(from, password, STDERR_FILENO, CliText("quarrow-cli", "Password: ").c_str());
  if (!result.ok()) reporter.Error(ReadErrorText(result, Reading::Password, from));
  return result.error;
}

std::int64_t CapacityFor(const Arguments& a, std::int64_t pixels) {
  return operations::MessageCapacity(pixels, a.seal);
}

std::optional<std::string> TakeMessage(const Arguments& a, const InputPlan& plan, Reporter& reporter,
                                       std::int64_t room, ExitStatus& failure) {
  const std::string from = plan.message_from_standard_input ? std::string("-") : *a.message_file;
  std::string raw;
  const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(room, 0));
  const ReadResult read = a.seal ? ReadWholeFile(from, raw, limit) : ReadMessageFile(from, raw, room);
  if (read.error == ReadError::TooLarge) {
    reporter.Error(a.seal ? SealedTooLongText(raw, read.unread_bytes, room)
                          : MessageTooLongText(read.characters, read.unread_bytes, room));
    failure = ExitStatus::Refused;
    return std::nullopt;
  }
  if (!read.ok()) {
    reporter.Error(ReadErrorText(read, Reading::Message, from));
    failure = ExitStatus::FileError;
    return std::nullopt;
  }
  return operations::ToProgramLineBreaks(raw);
}

std::unique_ptr<PayloadFile> TakePayloadFile(const Arguments& a, std::int64_t pixels, Reporter& reporter, int& code) {
  auto payload = std::make_unique<PayloadFile>();
  if (!payload->Open(*a.payload_file, reporter)) {
    code = Code(ExitStatus::FileError);
    return nullptr;
  }
  // Before the password is asked for, and before any of it is read.
  const operations::ChosenFile& chosen = payload->Chosen();
  if (const std::int64_t excess = operations::FileExcessBeforeRead(pixels, chosen); excess > 0) {
    reporter.Error(
        texts::NoticePrompt(operations::Notice::MessageTooLong, operations::NoticeDetail::WithExcess(excess)).toStdString());
    code = Code(ExitStatus::Refused);
    return nullptr;
  }
  return payload;
}

int RunOnCover(const Arguments& a, const InputPlan& plan, Reporter& reporter, operations::PictureSurface& surface,
               const QByteArray& output_path, CoverSteps& steps) {
  const std::int64_t capacity = CapacityFor(a, surface.PixelCount());
  if (a.verb == Verb::Capacity) {
    return WriteAll(STDOUT_FILENO, std::to_string(capacity) + "\n") ? Code(ExitStatus::Success)
                                                                    : Code(ExitStatus::FileError);
  }

  std::string message;
  if (a.verb == Verb::Hide && a.payload_file) {
    if (!steps.payload) {
      int code = 0;
      steps.payload = TakePayloadFile(a, surface.PixelCount(), reporter, code);
      if (!steps.payload) return code;
    }
    if (steps.will_save_to) steps.will_save_to(output_path);
  } else if (a.verb == Verb::Hide) {
    // Refused by size first: no more is read than a message that fits can
    // have (a sealed message: the capacity less its seal, in UTF-8 bytes).
    ExitStatus failure = ExitStatus::Success;
    std::optional<std::string> taken =
        steps.message ? std::move(steps.message) : TakeMessage(a, plan, reporter, capacity, failure);
    if (!taken) return Code(failure);
    message = std::move(*taken);
    if (steps.will_save_to) steps.will_save_to(output_path);
  }

  // From here on the password is in memory, here and in the copies the
  // operations take.
  KeepSecretsOutOfDumps();

  TerminalServices services(surface, std::move(message), a.seal, reporter,
                            a.verb == Verb::Hide ? CliText("quarrow-cli", "hiding") : CliText("quarrow-cli", "unhiding"));
  if (TakePassword(a, plan, reporter, services.Password()) != ReadError::None) return Code(ExitStatus::FileError);
  if (steps.payload) services.OfferFile(steps.payload.get());
  services.SaveFilesInto(a.output_dir.value_or("."), a.force);

  operations::Operations operations(services);
  if (a.verb == Verb::Hide) {
    operations.HideMessage();
  } else {
    operations.UnhideMessage();
  }
  services.Password().Clear();
  if (steps.cover_failure) {
    if (const std::optional<int> code = steps.cover_failure()) return *code;
  }
  if (const ExitStatus status = services.Status(); status != ExitStatus::Success) return Code(status);

  if (a.verb == Verb::Hide) {
    if (const pictures::SaveResult saved = steps.save(output_path); !saved.ok()) {
      reporter.Error(pictures::SaveErrorText(saved));
      return Code(ExitStatus::FileError);
    }
    services.ReportSuccesses();
    reporter.Success(pictures::SavedText(QByteArray::fromStdString(ShownName(output_path.toStdString()))));
    return Code(ExitStatus::Success);
  }

  const std::string& found = services.Message();
  const std::string written = a.lf ? operations::ToLfLineBreaks(found) : found;
  // A terminal is shown the message with its control characters escaped;
  // a pipe or a file gets it byte for byte.
  if (!WriteAll(STDOUT_FILENO, ::isatty(STDOUT_FILENO) == 1 ? ForTerminal(written) : written)) {
    reporter.Error(CliText("quarrow-cli", "cannot write the message to standard output"));
    return Code(ExitStatus::FileError);
  }
  services.ReportSuccesses();
  return Code(ExitStatus::Success);
}

}  // namespace quarrow::cli
