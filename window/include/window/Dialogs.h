#pragma once
// The modal dialogs of the main window: message boxes and the open and save
// file dialogs. The window asks for them through this interface so tests can
// script them; QtDialogs is the real thing.

#include <QString>

#include "operations/WindowServices.h"

class QWidget;

namespace quarrow::window {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal box with an OK button, the given title and icon; returns when
  // dismissed. prompt is shown as given (CR LF breaks a line).
  virtual void ShowMessage(QWidget* parent, const QString& prompt, const QString& title,
                           operations::BoxIcon icon) = 0;
  // The open and save dialogs, modal. Each gives the chosen file's path, or
  // the empty string when the user cancels. filter is in QFileDialog's form,
  // e.g. "Pictures (*)".
  virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& filter) = 0;
  virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& filter) = 0;
};

// QMessageBox, and non-native QFileDialogs (object names "DialogOpen" and
// "DialogSave"). Each file dialog opens at the folder and file name last
// chosen in it; a cancel leaves that memory as it was.
class QtDialogs final : public Dialogs {
 public:
  void ShowMessage(QWidget* parent, const QString& prompt, const QString& title,
                   operations::BoxIcon icon) override;
  QString OpenFileName(QWidget* parent, const QString& title, const QString& filter) override;
  QString SaveFileName(QWidget* parent, const QString& title, const QString& filter) override;

 private:
  QString last_open_;
  QString last_save_;
};

}  // namespace quarrow::window
