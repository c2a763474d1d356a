#pragma once
// The window services that Hide and UnHide run against: a part of Form1,
// over its controls.

#include <chrono>
#include <string>
#include <string_view>

#include "operations/WindowServices.h"
#include "window/Form1.h"

namespace quarrow::window {

class Form1::Services final : public operations::WindowServices {
 public:
  explicit Services(Form1& form) : form_(form) {}

  operations::Secret PasswordText() override;
  std::string MessageText() override;
  void SetMessageText(std::string_view utf8) override;
  // The seal control's state.
  bool SealRequested() override;
  operations::PictureSurface& Surface() override;
  bool HasPicture() override;
  operations::ProgressBarState& Progress() override;
  // The notice's box, with its text from the notices' text table in the
  // user's language. Hidden marks the picture as holding unsaved work.
  void ShowNotice(operations::Notice notice, const operations::NoticeDetail& detail) override;
  // Shows the progress bar's state and handles pending events, at most once
  // per kPumpInterval: a run asks every 100 characters, which for a long
  // message is far more often than the screen can change; asking sooner
  // returns at once.
  void PumpEvents() override;
  void RunCommand(operations::Command command) override;
  // The way out after an unexpected failure: closes without asking about
  // unsaved work.
  void CloseWindow() override;
  void EndProgram() override;
  // Files as payload, through the window's FilePayload.
  std::optional<operations::ChosenFile> FileToHide() override;
  std::optional<std::string> ReadFileToHide(std::int64_t max_bytes) override;
  operations::FileDelivery DeliverFile(const operations::SafeName& name, std::string_view bytes) override;

  // The next PumpEvents handles events whenever it comes: called as a run
  // starts, so every run of 100 characters or more pumps at least once.
  void ForgetLastPump() { last_pump_ = {}; }

  static constexpr std::chrono::milliseconds kPumpInterval{8};

 private:
  Form1& form_;
  std::chrono::steady_clock::time_point last_pump_{};
};

}  // namespace quarrow::window
