#include "FormServices.h"

#include "FilePayload.h"

#include <QByteArray>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTextDocument>

#include "texts/TranslatedNotices.h"
#include "window/Form1.h"
#include "window/MessageEditor.h"
#include "window/MessageText.h"
#include "window/Viewport.h"

namespace quarrow::window {

operations::Secret Form1::Services::PasswordText() {
  // The box's own QString is Qt's to keep; the UTF-8 copy made here is ours
  // and is wiped once the secret holds it.
  QByteArray utf8 = form_.password_box_->text().toUtf8();
  operations::Secret password(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  operations::Wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
  return password;
}

std::string Form1::Services::MessageText() {
  // toPlainText() would turn a no-break space into a space.
  return MessageFromDocument(form_.message_box_->document()->toRawText());
}

// One undo step with the emptying before it (UnHide's): Ctrl+Z brings back
// what was typed.
void Form1::Services::SetMessageText(std::string_view utf8) {
  form_.message_box_->ReplaceAll(DocumentFromMessage(utf8));
}

bool Form1::Services::SealRequested() { return form_.seal_box_->isChecked(); }

operations::PictureSurface& Form1::Services::Surface() { return form_.viewport_->Surface(); }

bool Form1::Services::HasPicture() { return form_.viewport_->HasPicture(); }

operations::ProgressBarState& Form1::Services::Progress() { return form_.progress_; }

void Form1::Services::ShowNotice(operations::Notice notice, const operations::NoticeDetail& detail) {
  // From here the picture holds a message that only a save keeps.
  if (notice == operations::Notice::Hidden) form_.unsaved_message_ = true;
  // Worded for the seal control's state: sealed sizes count bytes, and an
  // unsealed message is told that a seal would take its characters.
  operations::NoticeDetail worded = detail;
  const bool sealing = form_.seal_box_->isChecked();
  worded.excess_in_bytes = notice == operations::Notice::MessageTooLong && sealing;
  worded.seal_would_take = notice == operations::Notice::Unrepresentable && !sealing;
  form_.ShowBox(texts::NoticePrompt(notice, worded), texts::NoticeTitle(notice), texts::NoticeIcon(notice));
}

void Form1::Services::PumpEvents() {
  if (std::chrono::steady_clock::now() - last_pump_ < kPumpInterval) return;
  form_.SyncProgressBar();
  form_.AnnounceProgress();
  QCoreApplication::processEvents();
  last_pump_ = std::chrono::steady_clock::now();
}

void Form1::Services::RunCommand(operations::Command command) { form_.RunCommand(command); }

void Form1::Services::CloseWindow() {
  form_.closing_after_failure_ = true;
  form_.close();
}

void Form1::Services::EndProgram() { form_.EndProgramOnce(); }

std::optional<operations::ChosenFile> Form1::Services::FileToHide() { return form_.file_payload_->Chosen(); }

std::optional<std::string> Form1::Services::ReadFileToHide(std::int64_t max_bytes) {
  return form_.file_payload_->Read(max_bytes);
}

operations::FileDelivery Form1::Services::DeliverFile(const operations::SafeName& name, std::string_view bytes) {
  return form_.file_payload_->Deliver(name, bytes);
}

}  // namespace quarrow::window
