#pragma once
// What Hide and UnHide need of the window. The Qt window implements this;
// tests use a scripted fake. Every call happens on the one UI thread.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/Surface.h"
#include "operations/NoticeValues.h"
#include "operations/Secret.h"
#include "operations/StoredName.h"

namespace quarrow::operations {

// The progress bar's numbers. The operations read and write these directly;
// the window shows them whenever it pumps events or shows a box, and after
// each command, so stepping costs no widget work.
struct ProgressBarState {
  double max = 100;
  double value = 0;
};

// The bar as a whole percentage, the one figure the window's bar and
// quarrow-cli's progress line show: 0 while max is not a positive finite
// number or value is not above 0, 100 once value reaches max, else
// value * 100 / max rounded down.
inline int ProgressPercent(const ProgressBarState& progress) {
  const double max = progress.max;
  const double value = progress.value;
  if (!(max > 0 && value > 0 && std::isfinite(max))) return 0;
  return value >= max ? 100 : static_cast<int>(value * 100 / max);
}

// The picture surface the operations walk (codec/Surface.h), as the window
// and quarrow-cli hand it over.
using PictureSurface = codec::PictureSurface;

enum class BoxIcon { Information, Critical };

// The command strip's indexes.
enum class Command : int { Hide = 0, Unhide = 1, LoadPicture = 2, SavePictureAs = 3, About = 4, Exit = 5, ClearFields = 6 };

// A file the user chose to hide in place of the message.
struct ChosenFile {
  std::string name;       // its base name, UTF-8 (1 to 255 bytes, no '/')
  std::int64_t size = 0;  // bytes, as the file system gave it when chosen
};

// How handing on a retrieved file ended; the services have told the user.
enum class FileDelivery {
  Saved,      // written whole under a name (told where, unless quiet)
  Cancelled,  // the user chose not to save it: nothing written
  Failed,     // not written; the cause was told
};

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // The password box's text as typed, UTF-8, spaces included, in a buffer
  // that is wiped when the operations are done with it.
  virtual Secret PasswordText() = 0;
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

  // Files as payload. Services that offer none keep these defaults.
  //
  // The file to hide in place of the message, when one was chosen (the
  // window's message box, the command line's --file). Read once, at the
  // start of a Hide; a file is always sealed.
  virtual std::optional<ChosenFile> FileToHide() { return std::nullopt; }
  // The chosen file's bytes, when it holds at most max_bytes; nothing when
  // it cannot be read or has grown beyond max_bytes since it was chosen
  // (the services have then told the user why). Never reads more than
  // max_bytes + 1 bytes.
  virtual std::optional<std::string> ReadFileToHide(std::int64_t max_bytes) {
    static_cast<void>(max_bytes);
    return std::nullopt;
  }
  // Hands on a file UnHide retrieved: name is the stored name made safe
  // (told to the user when it fell back or lost its folders), bytes its
  // content. The window asks where to save it; the command line writes it
  // into its output folder.
  virtual FileDelivery DeliverFile(const SafeName& name, std::string_view bytes) {
    static_cast<void>(name);
    static_cast<void>(bytes);
    return FileDelivery::Failed;
  }
};

}  // namespace quarrow::operations
