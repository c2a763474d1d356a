#include "window/Form1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <exception>

#include "Announcer.h"
#include "FilePayload.h"
#include "FormServices.h"
#include "WindowAccessibility.h"
#include "window/CommandStrip.h"
#include "window/FormTexts.h"
#include "window/MessageEditor.h"
#include "window/MessageText.h"
#include "pictures/LoadPicture.h"
#include "pictures/SavePicture.h"
#include "window/Viewport.h"

namespace quarrow::window {

namespace {

using operations::BoxIcon;
using operations::Command;

// Copy where the source allows it, else link; never a move, after which
// the source might delete the file.
Qt::DropAction HarmlessAction(Qt::DropActions possible) {
  if (possible & Qt::CopyAction) return Qt::CopyAction;
  if (possible & Qt::LinkAction) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

}  // namespace

Form1::Form1(std::unique_ptr<Dialogs> dialogs, EndProgram end_program, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()),
      end_program_(end_program ? std::move(end_program) : EndProgram([] { QCoreApplication::exit(0); })),
      services_(std::make_unique<Services>(*this)),
      operations_(std::make_unique<operations::Operations>(*services_)) {
  InstallWindowAccessibility();
  setObjectName(QStringLiteral("Form1"));
  BuildDesign();
  BuildStrip();
  BuildZoomKeys();
  file_payload_ = new FilePayload(
      *this, [this](const QString& prompt, const QString& title, BoxIcon icon) { ShowBox(prompt, title, icon); });
}

Form1::~Form1() = default;

void Form1::RunCommand(Command command) {
  if (operations_->RunUnderWay()) {
    // The run holds the picture and the progress bar until it ends; only
    // leaving the program may cut it short.
    if (command == Command::Exit) close();
    return;
  }
  switch (command) {
    case Command::Hide:
      hide_under_way_ = true;
      RunOperation(&operations::Operations::HideMessage);
      hide_under_way_ = false;
      viewport_->PixelsChanged();
      MaskPassword();
      break;
    case Command::Unhide:
      RunOperation(&operations::Operations::UnhideMessage);
      MaskPassword();
      break;
    case Command::LoadPicture:
      LoadPictureCommand();
      break;
    case Command::SavePictureAs:
      SavePictureAsCommand();
      break;
    case Command::About:
      ShowBox(AboutText(), AboutTitle(), BoxIcon::Information);
      break;
    case Command::Exit:
      close();
      break;
    case Command::ClearFields:
      ClearFields();
      break;
  }
  SyncProgressBar();
}

void Form1::RunOperation(void (operations::Operations::*run)()) {
  services_->ForgetLastPump();
  last_progress_announcement_ = std::chrono::steady_clock::now();
  progress_announced_ = false;
  (operations_.get()->*run)();
  progress_announced_ = false;
}

void Form1::AnnounceProgress() {
  if (!operations_->RunUnderWay()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_progress_announcement_ < kProgressAnnouncementEvery) return;
  last_progress_announcement_ = now;
  progress_announced_ = true;
  announcer_->Announce(ProgressAnnouncement(progress_bar_->value()));
}

void Form1::LoadPictureCommand() {
  if (!MayDiscardPicture()) return;
  const QString name = dialogs_->OpenFileName(this, OpenDialogTitle(), OpenDialogFilter());
  if (name.isEmpty()) return;
  LoadPictureFile(name);
}

bool Form1::LoadPictureFile(const QString& path) {
  if (operations_->RunUnderWay()) return false;
  pictures::LoadedPicture loaded;
  try {
    loaded = pictures::LoadPicture(path);
  } catch (const std::exception&) {
    loaded = pictures::LoadedPicture{QImage(), pictures::LoadError::Undecodable, QSize(), {}};
  }
  if (!loaded.ok() || loaded.image.isNull()) {
    if (loaded.ok()) loaded.error = pictures::LoadError::Undecodable;
    ShowBox(QString::fromStdString(pictures::LoadErrorText(loaded)), ErrorTitle(), BoxIcon::Critical);
    return false;
  }
  viewport_->SetPicture(std::move(loaded.image));
  viewport_->SetPictureName(QFileInfo(path).fileName());
  unsaved_message_ = false;
  UpdateCapacityLabel();
  announcer_->Announce(capacity_label_->text());
  return true;
}

void Form1::LoadPictureArgument(const QStringList& arguments) {
  if (arguments.size() < 2) return;
  // Queued, so the box of a failed load is shown by the running event loop,
  // over a window already drawn, and closing the window from it ends the
  // program as usual.
  QMetaObject::invokeMethod(
      this, [this, path = arguments.at(1)] { LoadPictureFile(path); }, Qt::QueuedConnection);
}

void Form1::TakeDrag(QDropEvent* event) {
  const Qt::DropAction action = HarmlessAction(event->possibleActions());
  if (operations_->RunUnderWay() || action == Qt::IgnoreAction || OneLocalFile(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(action);
  event->accept();
}

void Form1::TakeDrop(QDropEvent* event) {
  TakeDrag(event);
  if (!event->isAccepted()) return;
  // After the drop has returned: the program the file came from waits for
  // the drop to end, and must not wait on a box shown here.
  QMetaObject::invokeMethod(
      this,
      [this, path = OneLocalFile(event->mimeData())] {
        if (MayDiscardPicture()) LoadPictureFile(path);
      },
      Qt::QueuedConnection);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) { TakeDrag(event); }
void Form1::dragMoveEvent(QDragMoveEvent* event) { TakeDrag(event); }
void Form1::dropEvent(QDropEvent* event) { TakeDrop(event); }

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() == Qt::ShortcutFocusReason) {
    setAttribute(Qt::WA_KeyboardFocusChange);
    static_cast<QWidget*>(watched)->update();
  }
  if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    // One file dropped on the message box is the file to hide.
    if (watched == message_box_->viewport() && file_payload_->TakeDropEvent(event)) return true;
    // Anything naming files or addresses is the window's to take or refuse,
    // never text for the box.
    if (drop->mimeData() != nullptr && drop->mimeData()->hasUrls()) {
      if (type == QEvent::Drop) {
        TakeDrop(drop);
      } else {
        TakeDrag(drop);
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool Form1::SavePictureAsCommand() {
  const SaveChoice choice = dialogs_->SaveFileName(
      this, SaveDialogTitle(),
      {{SaveDialogFilter(), pictures::SaveType::Bmp}, {SavePngDialogFilter(), pictures::SaveType::Png}});
  const QString path = pictures::SavePath(choice.path, choice.type);
  if (path.isEmpty()) return false;
  pictures::SaveResult saved{pictures::SaveError::CannotWrite};
  try {
    saved = pictures::SavePicture(viewport_->Image(), path, choice.type);
  } catch (const std::exception&) {
    saved = {pictures::SaveError::CannotWrite};
  }
  if (saved.ok()) {
    unsaved_message_ = false;
    ShowBox(QString::fromStdString(pictures::SavedText(path)), ProductTitle(), BoxIcon::Information);
    return true;
  }
  ShowBox(QString::fromStdString(pictures::SaveErrorText(saved)), ErrorTitle(), BoxIcon::Critical);
  return false;
}

bool Form1::MayDiscardPicture() {
  if (!unsaved_message_) return true;
  // A second close or load while the question is open waits for its answer.
  if (asking_) return false;
  asking_ = true;
  SyncProgressBar();
  const UnsavedAnswer answer = dialogs_->AskToSave(this, UnsavedPictureText(), ProductTitle());
  asking_ = false;
  switch (answer) {
    case UnsavedAnswer::Discard: return true;
    case UnsavedAnswer::Save: return SavePictureAsCommand();
    case UnsavedAnswer::Cancel: break;
  }
  return false;
}

void Form1::ClearFields() {
  password_box_->clear();
  MaskPassword();
  message_box_->setPlainText(QString());
  file_payload_->Drop();
}

void Form1::MaskPassword() { password_toggle_->setChecked(false); }

void Form1::UpdateCapacityLabel() {
  if (!viewport_->HasPicture()) return;
  const QImage& image = viewport_->Image();
  const qint64 pixels = qint64{image.width()} * image.height();
  const bool sealed = seal_box_->isChecked();
  const std::int64_t room = operations::MessageCapacity(pixels, sealed);
  capacity_label_->setText(sealed ? CapacityBytesText(room) : CapacityText(room));
}

void Form1::ShowBox(const QString& prompt, const QString& title, BoxIcon icon) {
  SyncProgressBar();
  // A run that told its progress tells its end, before its box.
  if (progress_announced_) {
    progress_announced_ = false;
    announcer_->Announce(RunEndAnnouncement());
  }
  dialogs_->ShowMessage(this, prompt, title, icon);
}

void Form1::SyncProgressBar() {
  const int percent = operations::ProgressPercent(progress_);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  progress_bar_->setValue(percent);
}

void Form1::closeEvent(QCloseEvent* event) {
  // Asked before anything ends. Not while a Hide rewrites the picture, whose
  // earlier message is already gone, nor on the way out after a failure.
  const bool may_ask = !farewell_shown_ && !hide_under_way_ && !closing_after_failure_;
  if (may_ask && !MayDiscardPicture()) {
    event->ignore();
    return;
  }
  // A run under way stops at the pump it is in and shows nothing more.
  operations_->AbandonRun();
  if (!farewell_shown_) {
    farewell_shown_ = true;
    ShowBox(FarewellText(), ProductTitle(), BoxIcon::Information);
  }
  event->accept();
  EndProgramOnce();
}

void Form1::EndProgramOnce() {
  if (ended_) return;
  ended_ = true;
  end_program_();
}

}  // namespace quarrow::window
