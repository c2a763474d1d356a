#pragma once
// Form1, the program's only window: the password and message boxes, the
// picture viewport, the progress bar, the two information labels, the banner
// and the command strip of seven captions over coloured rectangles.
//
// Every command enters through RunCommand, by its strip index. While Hide or
// UnHide is under way (they pump events as they go), every command but Exit
// is ignored; Exit and the close box abandon the run, close the window and
// end the program. The window's close shows the farewell box exactly once,
// whatever closes it, and then ends the program.

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "operations/Operations.h"
#include "operations/WindowServices.h"
#include "window/Dialogs.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QAction;

namespace quarrow::window {

class FormServices;
class StripLabel;
class StripShape;
class Viewport;

class Form1 : public QWidget {
  Q_OBJECT
 public:
  // Ends the program: called once, when the window has closed (after the
  // farewell box), and by Hide's unexpected-failure path.
  using EndProgram = std::function<void()>;

  // dialogs: the boxes and file dialogs (QtDialogs when null). end_program:
  // what ending the program does (QCoreApplication::exit(0) when empty:
  // the event loop ends as soon as the handler under way returns).
  explicit Form1(std::unique_ptr<Dialogs> dialogs = nullptr, EndProgram end_program = {},
                 QWidget* parent = nullptr);
  ~Form1() override;

  // The strip's click dispatch: runs the command of that index, exactly as a
  // click on its caption does.
  void RunCommand(operations::Command command);

  Viewport& Picture1() { return *viewport_; }
  // The progress bar's numbers as Hide and UnHide leave them. The widget
  // shows them (as a whole percentage) after every event pump, before every
  // box and after every command.
  const operations::ProgressBarState& Progress() const { return progress_; }
  const operations::Operations& Operations() const { return *operations_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class FormServices;

  void BuildDesign();
  void BuildStrip();
  void LoadPictureCommand();
  void SavePictureAsCommand();
  void ClearFields();
  void UpdateLengthLabel();
  void ShowBox(const QString& prompt, const QString& title, operations::BoxIcon icon);
  void SyncProgressBar();
  void EndProgramOnce();

  std::unique_ptr<Dialogs> dialogs_;
  EndProgram end_program_;
  std::unique_ptr<FormServices> services_;
  std::unique_ptr<operations::Operations> operations_;
  operations::ProgressBarState progress_;
  int shown_percent_ = 0;
  bool farewell_shown_ = false;
  bool ended_ = false;

  QLabel* image1_ = nullptr;
  Viewport* viewport_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
  QLabel* lbl_total_char_ = nullptr;
  QLabel* label1_ = nullptr;
  QLineEdit* txt_password_ = nullptr;
  QAction* password_toggle_ = nullptr;
  QLabel* label2_ = nullptr;
  QPlainTextEdit* txt_message_ = nullptr;
  QLabel* lbl_text_length_ = nullptr;
  std::array<StripShape*, 7> shapes_{};
  std::array<StripLabel*, 7> buttons_{};
};

}  // namespace quarrow::window
