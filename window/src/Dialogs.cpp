#include "window/Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "window/FormTexts.h"

namespace quarrow::window {

namespace {

// The same dialog on every desktop, and one that tests can drive; it opens
// where the last answer was.
void Prepare(QFileDialog& dialog, const QString& name, QFileDialog::AcceptMode mode, const QString& last) {
  dialog.setObjectName(name);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Room for the name, size, type and date columns in full, within the
  // screen.
  QSize room(820, 520);
  if (const QScreen* screen = dialog.screen()) room = room.boundedTo(screen->availableGeometry().size());
  dialog.resize(room);
  if (!last.isEmpty()) {
    const QFileInfo info(last);
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
}

// A box that assistive technology announces whole: its title as the name,
// its text as the description. None of the text is markup: a prompt may
// hold any character of a message or a file name.
void PrepareBox(QMessageBox& box, const QString& prompt, const QString& title) {
  box.setTextFormat(Qt::PlainText);
  box.setAccessibleName(title);
  box.setAccessibleDescription(prompt);
}

// The first chosen file, or the empty string.
QString Chosen(const QFileDialog& dialog) {
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

// A save dialog whose replace question names the file the save will write,
// suffix included, rather than the name as typed.
class SaveDialog final : public QFileDialog {
 public:
  SaveDialog(QWidget* parent, const QString& title, const std::vector<SaveFilter>& types)
      : QFileDialog(parent, title), types_(types) {
    QStringList filters;
    for (const SaveFilter& t : types_) filters.append(t.filter);
    setNameFilters(filters);
    setOption(QFileDialog::DontConfirmOverwrite);
  }

  pictures::SaveType ChosenType() const {
    for (const SaveFilter& t : types_) {
      if (t.filter == selectedNameFilter()) return t.type;
    }
    return types_.empty() ? pictures::SaveType::Bmp : types_.front().type;
  }
  void SelectType(pictures::SaveType type) {
    for (const SaveFilter& t : types_) {
      if (t.type == type) selectNameFilter(t.filter);
    }
  }
  QString FinalName() const { return pictures::SavePath(Chosen(*this), ChosenType()); }

 protected:
  void accept() override {
    const QString typed = Chosen(*this);
    // A folder typed in the box is opened by the dialog itself.
    if (!typed.isEmpty() && !QFileInfo(typed).isDir()) {
      const QFileInfo target(FinalName());
      if (target.exists() || target.isSymLink()) {
        // Qt's own question, in Qt's own translation (not the program's:
        // the text is not a literal here, so it is not taken into ours).
        static constexpr const char* kQtQuestion = "%1 already exists.\nDo you want to replace it?";
        const QString question = QCoreApplication::translate("QFileDialog", kQtQuestion).arg(target.fileName());
        QMessageBox box(QMessageBox::Warning, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, this);
        PrepareBox(box, question, windowTitle());
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes) return;
      }
    }
    QFileDialog::accept();
  }

 private:
  std::vector<SaveFilter> types_;
};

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
  QFileDialog dialog(parent, title, QString(), filter);
  Prepare(dialog, QStringLiteral("DialogOpen"), QFileDialog::AcceptOpen, last_open_);
  if (dialog.exec() != QDialog::Accepted || Chosen(dialog).isEmpty()) return {};
  last_open_ = Chosen(dialog);
  return last_open_;
}

SaveChoice QtDialogs::SaveFileName(QWidget* parent, const QString& title, const std::vector<SaveFilter>& types) {
  SaveDialog dialog(parent, title, types);
  // The type first: choosing one later rewrites the suffix in the name box.
  if (!last_save_.isEmpty()) dialog.SelectType(last_save_type_);
  Prepare(dialog, QStringLiteral("DialogSave"), QFileDialog::AcceptSave, last_save_);
  if (dialog.exec() != QDialog::Accepted || Chosen(dialog).isEmpty()) return {};
  last_save_ = Chosen(dialog);
  last_save_type_ = dialog.ChosenType();
  return {dialog.FinalName(), last_save_type_};
}

QString QtDialogs::SaveHiddenFileName(QWidget* parent, const QString& title, const QString& proposed) {
  QFileDialog dialog(parent, title);
  dialog.setObjectName(QStringLiteral("DialogSaveFile"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!last_hidden_file_folder_.isEmpty()) dialog.setDirectory(last_hidden_file_folder_);
  dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted || Chosen(dialog).isEmpty()) return {};
  const QString chosen = Chosen(dialog);
  last_hidden_file_folder_ = QFileInfo(chosen).absolutePath();
  return chosen;
}

}  // namespace quarrow::window
