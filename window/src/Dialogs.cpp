#include "window/Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "window/FormTexts.h"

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

// A box that assistive technology announces whole: its title as the name,
// its text as the description. None of the text is markup: a prompt may
// hold any character of a message or a file name.
void PrepareBox(QMessageBox& box, const QString& prompt, const QString& title) {
  box.setTextFormat(Qt::PlainText);
  box.setAccessibleName(title);
  box.setAccessibleDescription(prompt);
}

}  // namespace

void QtDialogs::ShowMessage(QWidget* parent, const QString& prompt, const QString& title,
                            operations::BoxIcon icon) {
  const QMessageBox::Icon shown =
      icon == operations::BoxIcon::Critical ? QMessageBox::Critical : QMessageBox::Information;
  QMessageBox box(shown, title, prompt, QMessageBox::Ok, parent);
  PrepareBox(box, prompt, title);
  box.button(QMessageBox::Ok)->setText(OkButtonText());
  box.exec();
}

UnsavedAnswer QtDialogs::AskToSave(QWidget* parent, const QString& prompt, const QString& title) {
  QMessageBox box(QMessageBox::Question, title, prompt, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                  parent);
  PrepareBox(box, prompt, title);
  box.button(QMessageBox::Save)->setText(SaveButtonText());
  box.button(QMessageBox::Discard)->setText(DiscardButtonText());
  box.button(QMessageBox::Cancel)->setText(CancelButtonText());
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  const QAbstractButton* chosen = box.clickedButton();
  if (chosen == box.button(QMessageBox::Save)) return UnsavedAnswer::Save;
  if (chosen == box.button(QMessageBox::Discard)) return UnsavedAnswer::Discard;
  return UnsavedAnswer::Cancel;
}

QString QtDialogs::OpenFileName(QWidget* parent, const QString& title, const QString& filter) {
  return AskForFile(parent, QStringLiteral("DialogOpen"), title, filter, QFileDialog::AcceptOpen, last_open_);
}

QString QtDialogs::SaveFileName(QWidget* parent, const QString& title, const QString& filter) {
  return AskForFile(parent, QStringLiteral("DialogSave"), title, filter, QFileDialog::AcceptSave, last_save_);
}

}  // namespace quarrow::window
