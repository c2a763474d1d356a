#pragma once
// The modal dialogs of the main window: message boxes, the question before
// unsaved work is discarded, and the open and save file dialogs. The window
// asks for them through this interface so tests can script them; QtDialogs
// is the real thing.

#include <QString>
#include <utility>
#include <vector>

#include "operations/WindowServices.h"
#include "pictures/SavePicture.h"

class QWidget;

namespace quarrow::window {

// The answers to the unsaved-picture question.
enum class UnsavedAnswer { Save, Discard, Cancel };

// One type the save dialog offers: its filter in QFileDialog's form, e.g.
// "Pictures (*.bmp)", and the type a save under it writes.
struct SaveFilter {
  QString filter;
  pictures::SaveType type;
};

// What the save dialog gave: the name (empty when the user cancelled) and
// the type chosen with it. A bare name is a BMP choice.
struct SaveChoice {
  SaveChoice() = default;
  SaveChoice(QString chosen, pictures::SaveType chosen_type = pictures::SaveType::Bmp)
      : path(std::move(chosen)), type(chosen_type) {}

  QString path;
  pictures::SaveType type = pictures::SaveType::Bmp;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal box with an OK button, the given title and icon; returns when
  // dismissed. prompt is shown as given (CR LF breaks a line).
  virtual void ShowMessage(QWidget* parent, const QString& prompt, const QString& title,
                           operations::BoxIcon icon) = 0;
  // A modal question with Save, Discard and Cancel and the question icon;
  // closing it any other way (Escape, its close box) answers Cancel.
  virtual UnsavedAnswer AskToSave(QWidget* parent, const QString& prompt, const QString& title) = 0;
  // The open dialog, modal: the chosen file's path, or the empty string when
  // the user cancels. filter is in QFileDialog's form, e.g. "Pictures (*)".
  virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& filter) = 0;
  // The save dialog, modal, offering types in their order; the first is the
  // default. The real one asks before replacing an existing file under the
  // name the save will write (pictures::SavePath of the chosen name and
  // type) and gives that name.
  virtual SaveChoice SaveFileName(QWidget* parent, const QString& title, const std::vector<SaveFilter>& types) = 0;
  // The save dialog for a file UnHide found, modal, with proposed (a safe
  // base name) as its name: the chosen path, or the empty string when the
  // user cancels. The real one asks before replacing an existing file.
  virtual QString SaveHiddenFileName(QWidget* parent, const QString& title, const QString& proposed) {
    static_cast<void>(parent);
    static_cast<void>(title);
    static_cast<void>(proposed);
    return {};
  }
};

// QMessageBox, and non-native QFileDialogs (object names "DialogOpen" and
// "DialogSave"). Each file dialog opens at the folder and file name last
// chosen in it, the save dialog with the type last chosen too; a cancel
// leaves that memory as it was. A box is named by its title and described by
// its text for assistive technology, and its buttons carry the window's own
// (translated) captions.
class QtDialogs final : public Dialogs {
 public:
  void ShowMessage(QWidget* parent, const QString& prompt, const QString& title,
                   operations::BoxIcon icon) override;
  UnsavedAnswer AskToSave(QWidget* parent, const QString& prompt, const QString& title) override;
  QString OpenFileName(QWidget* parent, const QString& title, const QString& filter) override;
  SaveChoice SaveFileName(QWidget* parent, const QString& title, const std::vector<SaveFilter>& types) override;
  // Object name "DialogSaveFile"; opens at the folder last saved into.
  QString SaveHiddenFileName(QWidget* parent, const QString& title, const QString& proposed) override;

 private:
  QString last_hidden_file_folder_;
  QString last_open_;
  QString last_save_;
  pictures::SaveType last_save_type_ = pictures::SaveType::Bmp;
};

}  // namespace quarrow::window
