#pragma once
// Pieces shared by the main window's tests: scripted dialogs, a window that
// records how often it ended the program, typing, clicking on the strip,
// sampling colours, small pictures made in code and a long run made ready.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

#include "PictureFixtures.h"
#include "window/Dialogs.h"
#include "window/Form1.h"

class QWidget;

namespace quarrow::testing {

struct AskedDialog {
  QString title;
  QString filter;  // the save dialog's types as QFileDialog takes them: "A (*.a);;B (*.b)"
};

struct ShownBox {
  QString prompt;
  QString title;
  operations::BoxIcon icon;
};

// Answers the file dialogs and the unsaved-picture question from scripts (an
// empty script answers "cancel"; the save answers are given as typed, without
// the replace question)
// and records every box; with real_boxes the boxes are also shown as real
// QMessageBoxes (for a ModalCloser to close).
class ScriptedDialogs final : public window::Dialogs {
 public:
  struct Record {
    std::deque<QString> open_answers;
    std::deque<window::SaveChoice> save_answers;
    std::deque<window::UnsavedAnswer> unsaved_answers;
    std::vector<ShownBox> questions;  // the unsaved-picture questions asked
    std::vector<AskedDialog> opened;
    std::vector<AskedDialog> saved;
    std::vector<ShownBox> boxes;
    bool real_boxes = false;
    // The save dialog of a file UnHide found: its answers (paths), and the
    // names it proposed.
    std::deque<QString> hidden_file_answers;
    std::vector<QString> hidden_file_proposals;
  };
  explicit ScriptedDialogs(std::shared_ptr<Record> record) : record_(std::move(record)) {}

  void ShowMessage(QWidget* parent, const QString& prompt, const QString& title, operations::BoxIcon icon) override;
  window::UnsavedAnswer AskToSave(QWidget* parent, const QString& prompt, const QString& title) override;
  QString OpenFileName(QWidget* parent, const QString& title, const QString& filter) override;
  window::SaveChoice SaveFileName(QWidget* parent, const QString& title,
                                  const std::vector<window::SaveFilter>& types) override;
  QString SaveHiddenFileName(QWidget* parent, const QString& title, const QString& proposed) override;

 private:
  std::shared_ptr<Record> record_;
  window::QtDialogs real_;
};

// A Form1 under test: shown, exposed, with its end of program counted
// instead of done. dialogs: scripted (record) or the real Qt ones (null).
class FormUnderTest {
 public:
  explicit FormUnderTest(std::shared_ptr<ScriptedDialogs::Record> record = nullptr);
  ~FormUnderTest();

  window::Form1& form() { return *form_; }
  int ends() const { return *ends_; }
  template <typename T>
  T* Find(const char* name) {
    return form_->findChild<T*>(QString::fromLatin1(name));
  }

  // A real click (press, then release) on CommandButton(index), through the
  // window, as the platform delivers it.
  void ClickStrip(int index);
  void PressStrip(int index, Qt::MouseButton button = Qt::LeftButton);
  void ReleaseStrip(int index, Qt::MouseButton button = Qt::LeftButton);
  // Types text into a box as key presses; "\n" presses Return.
  void Type(const char* box, const QString& text);
  // The colour of one pixel of the window as drawn.
  QColor Sample(QPoint at);

 private:
  QPoint StripCentre(int index);
  std::unique_ptr<window::Form1> form_;
  std::shared_ptr<int> ends_ = std::make_shared<int>(0);
};

// Readies t for a Hide (and then an UnHide) long enough to pump events many
// times: a 1200 x 1000 noise picture in the surface, the password "key"
// typed, and 300000 'm's as the message.
void PrepareLongRun(FormUnderTest& t);

// The raw text of txtMessage, as the document keeps it.
QString RawMessage(window::Form1& form);

}  // namespace quarrow::testing
