#pragma once
// Files as payload in the window: the file chosen to be hidden in place of
// the message, and saving a file that UnHide found.
//
// A file is chosen by "Hide a File..." (the message box's context menu, and
// Ctrl+Shift+O anywhere in the window: one action, named for assistive
// technology by its text) through the open dialog, or by dropping one local
// file on the message box (a drop anywhere else still loads a picture). The
// message box then shows "File to hide: NAME (SIZE bytes)" in place of a
// text; Clear Fields, UnHide (which empties the box) or typing in the box
// drops the file again. Hide then hides the file, always sealed.
//
// A file UnHide found is offered in the save dialog under its stored name
// made safe (told in a box first when that name could not be kept), and
// saved through pictures::SaveFileInto: flushed, read back, then named;
// never through a link at the name. The dialog asks before replacing an
// existing file; only a regular file is then replaced.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "operations/WindowServices.h"

class QAction;
class QDropEvent;
class QEvent;
class QMenu;
class QMimeData;

namespace quarrow::window {

class Form1;

// The one local file a drag carries, or the empty string.
QString OneLocalFile(const QMimeData* mime);

class FilePayload final : public QObject {
  Q_OBJECT
 public:
  // Shows a box: the form's own ShowBox, handed in so that this part of the
  // window does not call back into the form that holds it.
  using ShowBoxFunction = std::function<void(const QString& prompt, const QString& title, operations::BoxIcon icon)>;

  // Adds the action to form and the entry to its message box's menu; its
  // boxes go through show_box.
  FilePayload(Form1& form, ShowBoxFunction show_box);

  // The chosen file's base name and size, when one is chosen.
  std::optional<operations::ChosenFile> Chosen() const;
  // At most max_bytes of the chosen file; nothing, after an error box, when
  // it cannot be read or has grown beyond max_bytes.
  std::optional<std::string> Read(std::int64_t max_bytes);
  operations::FileDelivery Deliver(const operations::SafeName& name, std::string_view bytes);

  // Takes path as the file to hide: a regular file, else an error box and
  // nothing changes. Refused while a run is under way.
  bool Choose(const QString& path);
  // Forgets the chosen file; the message box keeps what it shows.
  void Drop();
  // The message box's drag and drop of files: true when handled here
  // (DragEnter, DragMove and Drop carrying one local file).
  bool TakeDropEvent(QEvent* event);

 private:
  void ChooseThroughDialog();
  void ShowChosen();
  void AddToMenu(QMenu& menu);

  Form1& form_;
  ShowBoxFunction show_box_;
  QAction* action_ = nullptr;
  QString path_;
  operations::ChosenFile chosen_;
  bool showing_ = false;
};

}  // namespace quarrow::window
