#pragma once
// What Hide and UnHide need of the window. The Qt window implements this;
// tests use a scripted fake. Every call happens on the one UI thread.

#include <string>
#include <string_view>

#include "codec/Surface.h"
#include "operations/Notice.h"

namespace quarrow::operations {

// The progress bar's numbers. The operations read and write these directly;
// the window shows them whenever it pumps events or shows a box, and after
// each command, so stepping costs no widget work.
struct ProgressBarState {
  double max = 100;
  double value = 0;
};

enum class BoxIcon { Information, Critical };

// The command strip's indexes.
enum class Command : int { Hide = 0, Unhide = 1, LoadPicture = 2, SavePictureAs = 3, About = 4, Exit = 5, ClearFields = 6 };

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // The password box's text as typed, UTF-8, spaces included.
  virtual std::string PasswordText() = 0;
  // The message box's text, UTF-8, each line break as CR LF.
  virtual std::string MessageText() = 0;
  // Replaces the message box's text; utf8 uses CR LF for a line break.
  virtual void SetMessageText(std::string_view utf8) = 0;
  // Whether Hide seals the message (the window's seal control, the command
  // line's --seal). Read once, at the start of a Hide.
  virtual bool SealRequested() = 0;

  // The picture surface; before the first load it holds no picture but still
  // has a size (and may be written). A run takes it after its picture check
  // and uses it to the end of its walk: nothing may replace the picture while
  // a run is under way (Operations::RunUnderWay()).
  virtual codec::PictureSurface& Surface() = 0;
  virtual bool HasPicture() = 0;

  // The progress bar. A run takes this reference once and uses it to the end
  // of the run: it must stay valid that long. During a walk the bar is
  // stepped on a copy that is written here before every event pump (and read
  // back after it, so changes made in the pump count) and when the walk ends;
  // between pumps these numbers may lag behind the walk.
  virtual ProgressBarState& Progress() = 0;

  // Tells the user the outcome (a modal box with an OK button in the window);
  // returns when dismissed.
  virtual void ShowNotice(Notice notice, const NoticeDetail& detail) = 0;
  // Handles all pending window events, then returns.
  virtual void PumpEvents() = 0;
  // Runs a command of the strip as if the user had chosen it.
  virtual void RunCommand(Command command) = 0;
  // Closes the main window: its unload handler shows the farewell.
  virtual void CloseWindow() = 0;
  // Ends the program; the caller returns at once without further work.
  virtual void EndProgram() = 0;
};

}  // namespace quarrow::operations
