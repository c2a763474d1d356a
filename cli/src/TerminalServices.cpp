#include "cli/TerminalServices.h"

#include <algorithm>

#include "cli/Text.h"
#include "texts/TranslatedNotices.h"

namespace quarrow::cli {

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
