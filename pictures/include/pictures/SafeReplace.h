#pragma once
// The file half of a save: puts new content under a name atomically, and only
// after it has been flushed to the disk and checked. Linux (POSIX calls, with
// O_TMPFILE where the kernel and the file system offer it).

#include <QByteArray>
#include <functional>
#include <memory>

#include "pictures/SavePicture.h"

class QIODevice;

namespace quarrow::pictures {

// Writes the new file's content from its start; false when it could not
// (a device error is then taken from the device).
using ContentWriter = std::function<bool(QIODevice& out)>;
// Reads the written file from its start; true when it holds what was meant.
using ContentCheck = std::function<bool(QIODevice& in)>;

// Replaces (or creates) the file named native_path (its bytes exactly, no
// NUL) with what write puts out:
// 1. The name is resolved one component at a time. A link is followed only
//    where Linux's fs.protected_symlinks rule allows it, whatever the
//    system's own setting: the link is the user's, or its folder is not both
//    sticky and world-writable, or the folder's owner owns the link;
//    otherwise UnsafeLink. At most 40 links (ELOOP).
// 2. The name must be a regular file this user may write, or a new name in
//    an existing folder; anything else gives NotARegularFile (the thing
//    itself is never opened) or CannotWrite with the errno. Linux's
//    fs.protected_regular rule holds whatever the system's setting: in a
//    folder both sticky and world-writable, a file that belongs neither to
//    the user nor to the folder's owner is not replaced (CannotWrite,
//    EACCES). In an append-only folder nothing can be replaced (EPERM).
// 3. The content goes into a temporary file in that folder: an unnamed one
//    (O_TMPFILE) where the system offers it and /proc can name it later, so
//    that a kill leaves nothing; otherwise "NAME.quarrow-unfinished-XXXXXX",
//    made private to the user (0600) and kept so while it is written, and
//    removed on every failure and when SIGINT, SIGTERM or SIGHUP ends the
//    process (where the program leaves them their default action). Only
//    SIGKILL, or a power cut, can leave one. A named file that cannot be
//    removed is emptied and left private. SIGXFSZ is ignored during the save,
//    so that going beyond the file size limit is EFBIG, a save error.
// 4. It is given the mode of the file it replaces, exactly, its access ACL
//    and its user.* extended attributes (security.* where this user may set
//    them), and its owner and group where permitted (a set-user or set-group
//    bit is kept only with the owner or group it belongs to); a folder's
//    default ACL is not left on it. A new file gets the mode a plain create
//    would give (0666 less the umask, or as the folder's default ACL says).
//    A file system that cannot keep modes or owners (FAT, many FUSE file
//    systems: ENOSYS, ENOTSUP, EPERM on the user's own file) saves without
//    them; an ACL or a user attribute that cannot be kept fails the save.
//    Other hard links to the old file keep the old content: the name gets a
//    new file.
// 5. It is flushed to the disk (fsync) while check reads it back from the
//    descriptor this process holds, whatever its mode says: the flush runs
//    on a second thread when one can be started, else before the check.
// 6. Only when both succeeded is it renamed over the name (or linked under a
//    new name), and the folder is flushed.
// Any failure leaves the old file as it was, same bytes and inode, and
// removes the temporary file. cause carries the errno of the failing call.
SaveResult SafeReplace(const QByteArray& native_path, const ContentWriter& write, const ContentCheck& check);

// The same in two steps, for content written straight to the temporary
// file's descriptor while other work goes on: Open takes steps 1 to 3,
// Commit steps 4 to 6. A replacement not committed removes its temporary
// file when it goes, and the name stays as it was.
class Replacement {
 public:
  explicit Replacement(const QByteArray& native_path);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  SaveResult Open();
  // The temporary file, open for reading and writing, for positioned reads
  // and writes; -1 unless Open succeeded.
  int Descriptor() const;
  // check reads the file through the descriptor and says whether it holds
  // what was meant (false: VerifyFailed, with cause when check gives one).
  SaveResult Commit(const std::function<bool(int descriptor)>& check, const std::function<int()>& check_cause = {});

 private:
  struct State;
  QByteArray name_;
  std::unique_ptr<State> state_;
};

// The part every temporary file's name carries after the name it will
// replace, so that a user who finds one left by a killed save knows it.
inline constexpr const char* kUnfinishedMark = ".quarrow-unfinished-";

}  // namespace quarrow::pictures
