#include "cli/TerminalServices.h"

#include <algorithm>

#include "cli/Text.h"
#include "texts/NoticeTexts.h"

namespace quarrow::cli {

void Reporter::Write(std::string_view bytes) {
  // A closed or full standard error loses the line; the exit status still
  // tells the outcome.
  (void)WriteAll(fd_, bytes);
}

void Reporter::EndProgress() {
  if (shown_percent_ < 0) return;
  Write("\r\033[K");
  shown_percent_ = -1;
}

void Reporter::Error(std::string_view text) {
  EndProgress();
  Write("quarrow-cli: " + OneLine(text) + "\n");
}

void Reporter::Success(std::string_view text) {
  EndProgress();
  if (!quiet_) Write("quarrow-cli: " + OneLine(text) + "\n");
}

void Reporter::Progress(std::string_view label, int percent) {
  if (!is_terminal_ || quiet_ || percent == shown_percent_) return;
  shown_percent_ = percent;
  constexpr int kBarWidth = 20;
  const int filled = std::clamp(percent, 0, 100) * kBarWidth / 100;
  const std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
  Write("\rquarrow-cli: " + std::string(label) + " " + bar + std::to_string(percent) + "%");
}

TerminalServices::TerminalServices(operations::PictureSurface& surface, std::string message, bool seal, Reporter& reporter,
                                   std::string progress_label)
    : surface_(surface),
      message_(std::move(message)),
      seal_(seal),
      reporter_(reporter),
      progress_label_(std::move(progress_label)) {}

void TerminalServices::ShowNotice(operations::Notice notice, const operations::NoticeDetail& detail) {
  // A run that ran out of memory is told as such, with its cause, and
  // fails as a file that could not be read or written does.
  if (notice == operations::Notice::UnexpectedFailure && detail.out_of_memory) {
    reporter_.Error(MemoryErrorText());
    out_of_memory_ = true;
    return;
  }
  const ExitStatus status = StatusOf(notice);
  std::string prompt = texts::NoticePrompt(notice, detail).toStdString();
  if (status == ExitStatus::Success) {
    successes_.push_back(std::move(prompt));
  } else {
    reporter_.Error(prompt);
  }
  // One failing box fails the run, whatever comes after it.
  if (!status_ || *status_ == ExitStatus::Success) status_ = status;
}

void TerminalServices::PumpEvents() {
  if (progress_.max <= 0) return;
  reporter_.Progress(progress_label_, operations::ProgressPercent(progress_));
}

void TerminalServices::RunCommand(operations::Command) {
  // The picture is loaded before every run, so nothing should ask for a
  // command; if something does, the run has gone wrong.
  failed_ = true;
}

void TerminalServices::ReportSuccesses() {
  for (const std::string& text : successes_) reporter_.Success(text);
  successes_.clear();
}

ExitStatus TerminalServices::Status() const {
  if (out_of_memory_) return ExitStatus::FileError;
  if (failed_) return ExitStatus::Refused;
  if (file_status_) return *file_status_;
  return status_.value_or(ExitStatus::Refused);
}

}  // namespace quarrow::cli
