#pragma once
// Form1, the program's only window: the password and message boxes, the
// picture viewport, the progress bar, the two information labels, the banner
// and the command strip of seven captions over coloured rectangles.
//
// Every command enters through RunCommand, by its strip index: a click on a
// caption, Space or Enter on a focused caption, the press action of
// assistive technology and the command's keyboard shortcut (shown in the
// caption's tooltip) trigger the same action. While Hide or UnHide is under
// way (they pump events as they go), every command but Exit is ignored, and
// so are dropped files; Exit and the close box abandon the run, close the
// window and end the program. The window's close shows the farewell box
// exactly once, whatever closes it, and then ends the program.
//
// A picture reaches the window through Load Picture, as the program's first
// argument, or dropped onto the window; all three load it the same way, with
// the same checks and the same error box.
//
// Unsaved work: after a Hide has succeeded, until that picture is saved or
// replaced, Exit, the close box, Load Picture and a dropped file first ask
// whether to save it (Save, Discard, Cancel). Cancel changes nothing; Save
// runs Save Picture As and goes on only when the picture was saved. Not
// asked while a Hide is under way (the run is rewriting those pixels) nor
// when the program closes after an unexpected failure.
//
// The password is masked again by Clear Fields and at the end of every
// Hide and UnHide.
//
// Zoom: Ctrl+Plus (or Ctrl+=), Ctrl+Minus, Ctrl+0 for actual size and Ctrl+9
// to fit the whole picture into the view, anywhere in the window; Ctrl+wheel
// over the picture.
//
// Keyboard: Alt+P and Alt+T (the labels' keys, translated) go to the two
// boxes, Alt+S to the seal control, which then shows its focus mark. The
// eye in the password box is a tab stop after the box; Space toggles it.
//
// Screen readers (WindowAccessibility.h) are told, without the focus
// moving: the capacity after each load and each change of the seal
// control, the message's length once typing pauses, and for a run that
// lasts, its progress every kProgressAnnouncementEvery and its end.
//
// While the seal control is on, lblTotalChar and lblTextLength count UTF-8
// bytes, as the sealed capacity and the too-long notice do.
//
// UnHide's emptying of the message box and what it puts there are one step
// of the box's undo history: Ctrl+Z brings back the text from before.

#include <QStringList>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include "operations/Operations.h"
#include "operations/WindowServices.h"
#include "window/Dialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QAction;
class QDropEvent;

namespace quarrow::window {

class Announcer;
class FilePayload;
class MessageEditor;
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

  // Loads the picture file at path as Load Picture does once its dialog has
  // given a name: on success the picture replaces the previous one and its
  // capacity shows; on failure the load error box shows and the previous
  // picture, scroll bars and capacity stay. Refused, changing nothing, while
  // Hide or UnHide is under way. Returns whether the picture was loaded.
  bool LoadPictureFile(const QString& path);

  // The command line as QApplication leaves it (its own options taken out):
  // the first argument after the program's name, when there is one, is
  // loaded by LoadPictureFile as soon as the event loop runs, with no
  // dialog. Without one nothing happens.
  void LoadPictureArgument(const QStringList& arguments);

  // Picture1, the picture viewport.
  window::Viewport& Viewport() { return *viewport_; }
  // Whether a Hide has succeeded since the picture was last loaded or saved.
  bool HoldsUnsavedMessage() const { return unsaved_message_; }
  // The progress bar's numbers as Hide and UnHide leave them. The widget
  // shows them (as a whole percentage) after every event pump, before every
  // box and after every command.
  const operations::ProgressBarState& Progress() const { return progress_; }
  const operations::Operations& Operations() const { return *operations_; }

  static constexpr std::chrono::milliseconds kProgressAnnouncementEvery{3000};
  // For tests: how often a run's progress is announced (and after how long
  // the first time).

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A drag is taken only when it carries exactly one local file and may be
  // copied or linked (never moved: the file stays where it is), and no run
  // is under way. Dropped, the file loads by LoadPictureFile once the drop
  // has returned. The message and password boxes hand every drag of files
  // or addresses to the window and keep taking dragged text as before.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class FilePayload;
  // The services that Hide and UnHide run against (FormServices.h): a part
  // of the window, over its controls.
  class Services;

  // The controls as the design places them (Form1Design.cpp), and the
  // length label, which keeps its place while its text fits.
  void BuildDesign();
  void BuildStrip();
  void BuildZoomKeys();
  void UpdateLengthLabel();

  void TakeDrag(QDropEvent* event);
  void TakeDrop(QDropEvent* event);
  void LoadPictureCommand();
  // Returns whether the picture was saved.
  bool SavePictureAsCommand();
  // Whether the picture may be replaced or dropped: true at once when it
  // holds no unsaved message, else after Discard, or Save that saved.
  bool MayDiscardPicture();
  void ClearFields();
  void MaskPassword();
  // lblTotalChar for the loaded picture: what it can carry, sealed when the
  // seal control is on. Unchanged before the first load.
  void UpdateCapacityLabel();
  void ShowBox(const QString& prompt, const QString& title, operations::BoxIcon icon);
  void SyncProgressBar();
  // Called at each event pump of a run: announces its progress when the
  // interval has passed.
  void AnnounceProgress();
  void RunOperation(void (operations::Operations::*run)());
  void EndProgramOnce();

  std::unique_ptr<Dialogs> dialogs_;
  EndProgram end_program_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<operations::Operations> operations_;
  FilePayload* file_payload_ = nullptr;  // a child object: files as payload
  operations::ProgressBarState progress_;
  int shown_percent_ = 0;
  bool farewell_shown_ = false;
  bool ended_ = false;
  bool unsaved_message_ = false;
  bool hide_under_way_ = false;
  bool closing_after_failure_ = false;
  bool asking_ = false;
  bool length_shown_ = false;  // lblTextLength has shown a count
  std::chrono::steady_clock::time_point last_progress_announcement_{};
  bool progress_announced_ = false;  // the run under way has announced its progress

  QWidget* banner_ = nullptr;                   // Image1
  window::Viewport* viewport_ = nullptr;        // Picture1
  QProgressBar* progress_bar_ = nullptr;        // ProgressBar
  QLabel* capacity_label_ = nullptr;            // lblTotalChar
  QLabel* password_label_ = nullptr;            // Label1
  QLineEdit* password_box_ = nullptr;           // txtPassword
  QAction* password_toggle_ = nullptr;          // PasswordToggle
  QLabel* message_label_ = nullptr;             // Label2
  MessageEditor* message_box_ = nullptr;        // txtMessage
  QLabel* length_label_ = nullptr;              // lblTextLength
  QCheckBox* seal_box_ = nullptr;               // chkSeal: the next Hide seals the message
  std::array<StripShape*, 7> strip_shapes_{};   // Shape0..6
  std::array<StripLabel*, 7> strip_buttons_{};  // CommandButton0..6
  QWidget* password_eye_ = nullptr;             // the toggle's button in txtPassword
  Announcer* announcer_ = nullptr;
};

}  // namespace quarrow::window
