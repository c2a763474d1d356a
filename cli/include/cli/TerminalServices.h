#pragma once
// The window services for a terminal: a box becomes one line on standard
// error, the progress bar a progress line there when it is a terminal, the
// event pump does nothing. The picture is always loaded before a run, so the
// picture check never starts Load Picture; if any command is asked for, or
// the run closes the window or ends the program, the run counts as failed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ExitStatus.h"
#include "cli/Input.h"
#include "cli/Reporter.h"
#include "operations/WindowServices.h"

namespace quarrow::cli {

class PayloadFile;

class TerminalServices final : public operations::WindowServices {
 public:
  // surface: the picture, outliving the services. message uses CR LF for a
  // line break. seal: whether Hide seals it. progress_label names the run on
  // the progress line.
  TerminalServices(operations::PictureSurface& surface, std::string message, bool seal, Reporter& reporter,
                   std::string progress_label);

  Secret& Password() { return password_; }

  operations::Secret PasswordText() override { return operations::Secret(password_.view()); }
  std::string MessageText() override { return message_; }
  void SetMessageText(std::string_view utf8) override { message_.assign(utf8); }
  bool SealRequested() override { return seal_; }
  operations::PictureSurface& Surface() override { return surface_; }
  bool HasPicture() override { return true; }
  operations::ProgressBarState& Progress() override { return progress_; }
  // Failures are told at once, as a line; successes wait (ReportSuccesses).
  void ShowNotice(operations::Notice notice, const operations::NoticeDetail& detail) override;
  void PumpEvents() override;
  void RunCommand(operations::Command command) override;
  void CloseWindow() override { failed_ = true; }
  void EndProgram() override { failed_ = true; }

  // Files as payload (src/FilePayload.cpp): hide takes file in place of the
  // message (it outlives the services); unhide saves a hidden file into
  // folder, replacing a regular file there only when force. A file that
  // cannot be read or saved makes the run's status FileError.
  void OfferFile(const PayloadFile* file) { payload_ = file; }
  void SaveFilesInto(std::string folder, bool force) {
    output_dir_ = std::move(folder);
    force_ = force;
  }
  std::optional<operations::ChosenFile> FileToHide() override;
  std::optional<std::string> ReadFileToHide(std::int64_t max_bytes) override;
  operations::FileDelivery DeliverFile(const operations::SafeName& name, std::string_view bytes) override;

  // The outcome of the run: Success only when a success box was shown and
  // nothing else went wrong; FileError when the run ran out of memory.
  ExitStatus Status() const;
  // Success boxes wait until the result is written (the saved picture, the
  // message on standard output); failures are told at once.
  void ReportSuccesses();
  // The message box's text: after a successful UnHide, the message (CR LF).
  const std::string& Message() const { return message_; }

 private:
  operations::PictureSurface& surface_;
  std::string message_;
  bool seal_;
  Secret password_;
  Reporter& reporter_;
  std::string progress_label_;
  operations::ProgressBarState progress_;
  std::optional<ExitStatus> status_;
  std::vector<std::string> successes_;
  bool failed_ = false;
  bool out_of_memory_ = false;
  const PayloadFile* payload_ = nullptr;
  std::string output_dir_ = ".";
  bool force_ = false;
  std::optional<ExitStatus> file_status_;
};

}  // namespace quarrow::cli
