#include "window/Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace quarrow::window {

namespace {

QString AskForFile(QWidget* parent, const QString& name, const QString& title, const QString& filter,
                   QFileDialog::AcceptMode mode, QString& last) {
  QFileDialog dialog(parent, title, QString(), filter);
  dialog.setObjectName(name);
  // The same dialog on every desktop, and one that tests can drive.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!last.isEmpty()) {
    const QFileInfo info(last);
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return {};
  last = chosen.first();
  return last;
}

}  // namespace

void QtDialogs::ShowMessage(QWidget* parent, const QString& prompt, const QString& title,
                            operations::BoxIcon icon) {
  const QMessageBox::Icon shown =
      icon == operations::BoxIcon::Critical ? QMessageBox::Critical : QMessageBox::Information;
  QMessageBox box(shown, title, prompt, QMessageBox::Ok, parent);
  // A prompt may hold any character of a message or a file name; none of it
  // is markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QString QtDialogs::OpenFileName(QWidget* parent, const QString& title, const QString& filter) {
  return AskForFile(parent, QStringLiteral("DialogOpen"), title, filter, QFileDialog::AcceptOpen, last_open_);
}

QString QtDialogs::SaveFileName(QWidget* parent, const QString& title, const QString& filter) {
  return AskForFile(parent, QStringLiteral("DialogSave"), title, filter, QFileDialog::AcceptSave, last_save_);
}

}  // namespace quarrow::window
