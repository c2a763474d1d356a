#include "FilePayload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <utility>

#include "Announcer.h"
#include "pictures/CauseLine.h"
#include "pictures/PosixIo.h"
#include "pictures/SaveFile.h"
#include "window/Dialogs.h"
#include "window/Form1.h"
#include "window/FormTexts.h"
#include "window/MessageEditor.h"

namespace quarrow::window {

namespace {

QString Tr(const char* source) { return QCoreApplication::translate("Form1", source); }

QString WithReason(QString text, int cause) {
  if (cause != 0) {
    text += QStringLiteral("\r\n") + pictures::CauseLine(QString::fromLocal8Bit(std::strerror(cause)));
  }
  return text;
}

}  // namespace

QString OneLocalFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().constFirst();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

FilePayload::FilePayload(Form1& form, ShowBoxFunction show_box)
    : QObject(&form), form_(form), show_box_(std::move(show_box)) {
  action_ = new QAction(Tr("Hide a File..."), &form);
  action_->setObjectName(QStringLiteral("HideFileAction"));
  action_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  action_->setShortcutContext(Qt::WindowShortcut);
  form.addAction(action_);
  // The entry's keys, for a screen reader: its shortcut is shown only in
  // the context menu.
  form.message_box_->setAccessibleDescription(MessageBoxDescription());
  connect(action_, &QAction::triggered, this, [this] { ChooseThroughDialog(); });
  form.message_box_->SetMenuExtension([this](QMenu& menu) { AddToMenu(menu); });
  // Typing in the box while it shows the file takes the text instead.
  connect(form.message_box_, &MessageEditor::textChanged, this, [this] {
    if (!path_.isEmpty() && !showing_) Drop();
  });
}

void FilePayload::AddToMenu(QMenu& menu) {
  menu.addSeparator();
  menu.addAction(action_);
}

std::optional<operations::ChosenFile> FilePayload::Chosen() const {
  if (path_.isEmpty()) return std::nullopt;
  return chosen_;
}

void FilePayload::ChooseThroughDialog() {
  if (form_.operations_->RunUnderWay()) return;
  const QString path = form_.dialogs_->OpenFileName(&form_, Tr("Choose the File to Hide"),
                                                    Tr("All Files") + QStringLiteral(" (*)"));
  if (!path.isEmpty()) Choose(path);
}

bool FilePayload::Choose(const QString& path) {
  if (form_.operations_->RunUnderWay()) return false;
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  int cause = 0;
  if (::stat(native.constData(), &st) != 0) {
    cause = errno;
  } else if (!S_ISREG(st.st_mode)) {
    cause = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  const QByteArray base = QFile::encodeName(QFileInfo(path).fileName());
  if (cause == 0 && (base.isEmpty() || base.size() > 255)) cause = ENAMETOOLONG;
  if (cause != 0) {
    show_box_(WithReason(Tr("The file to hide cannot be read : %1").arg(path), cause), ErrorTitle(),
                  operations::BoxIcon::Critical);
    return false;
  }
  path_ = path;
  chosen_ = {base.toStdString(), static_cast<std::int64_t>(st.st_size)};
  ShowChosen();
  return true;
}

void FilePayload::ShowChosen() {
  showing_ = true;
  const QString shown =
      Tr("File to hide: %1 (%2 bytes)").arg(QFileInfo(path_).fileName(), QLocale().toString(qint64{chosen_.size}));
  form_.message_box_->setPlainText(shown);
  showing_ = false;
  form_.announcer_->Announce(shown);
}

void FilePayload::Drop() { path_.clear(); }

bool FilePayload::TakeDropEvent(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  const QString path = OneLocalFile(drop->mimeData());
  if (path.isEmpty()) return false;
  if (form_.operations_->RunUnderWay() || !(drop->possibleActions() & Qt::CopyAction)) {
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) {
    // After the drop has returned, as a dropped picture is loaded.
    QMetaObject::invokeMethod(this, [this, path] { Choose(path); }, Qt::QueuedConnection);
  }
  return true;
}

std::optional<std::string> FilePayload::Read(std::int64_t max_bytes) {
  const auto fail = [this](const QString& text, int cause) -> std::optional<std::string> {
    show_box_(WithReason(text.arg(path_), cause), ErrorTitle(), operations::BoxIcon::Critical);
    return std::nullopt;
  };
  if (path_.isEmpty()) return std::nullopt;
  const QByteArray native = QFile::encodeName(path_);
  // Opened without blocking and checked again: a pipe put at the name since
  // it was chosen cannot hold the window.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(Tr("The file to hide cannot be read : %1"), errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(Tr("The file to hide cannot be read : %1"), EINVAL);
  const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(max_bytes, 0));
  int error = 0;
  std::string bytes = pictures::ReadAtMost(fd, limit, static_cast<std::size_t>(st.st_size), error);
  if (error != 0) return fail(Tr("The file to hide cannot be read : %1"), error);
  if (bytes.size() > limit) return fail(Tr("The file to hide has grown since it was chosen : %1"), 0);
  return bytes;
}

operations::FileDelivery FilePayload::Deliver(const operations::SafeName& name, std::string_view bytes) {
  using operations::StoredNameOutcome;
  if (name.outcome == StoredNameOutcome::FellBack) {
    show_box_(Tr("The hidden file's stored name cannot be used; \"quarrow-file\" is proposed in its place."),
                  ProductTitle(), operations::BoxIcon::Information);
  } else if (name.outcome == StoredNameOutcome::PathDropped) {
    show_box_(Tr("The hidden file's stored name held folders; only its last part is proposed."), ProductTitle(),
                  operations::BoxIcon::Information);
  }
  const QString path =
      form_.dialogs_->SaveHiddenFileName(&form_, Tr("Save the Hidden File As :"), QString::fromStdString(name.name));
  if (path.isEmpty()) return operations::FileDelivery::Cancelled;
  const QFileInfo info(path);
  // The dialog has asked before replacing a file: only a regular one is.
  const pictures::FileSaveResult saved = pictures::SaveFileInto(
      QFile::encodeName(info.absolutePath()).toStdString(), QFile::encodeName(info.fileName()).toStdString(), bytes, true);
  if (saved.ok()) return operations::FileDelivery::Saved;
  QString text;
  switch (saved.error) {
    case pictures::FileSaveError::NotARegularFile:
      text = Tr("The hidden file was not saved : %1 is a link, a folder or another special file, and is left as it is.");
      break;
    case pictures::FileSaveError::Exists:
      text = Tr("The hidden file was not saved : %1 is already there and is left as it is.");
      break;
    default:
      text = Tr("The hidden file could not be saved to %1 .");
      break;
  }
  show_box_(WithReason(text.arg(path), saved.cause), ErrorTitle(), operations::BoxIcon::Critical);
  return operations::FileDelivery::Failed;
}

}  // namespace quarrow::window
