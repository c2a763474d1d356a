#pragma once
// Saving a file that came out of a picture into a folder the user chose,
// under a name taken from the picture (already reduced to a safe base name,
// operations/StoredName.h). Linux (POSIX calls, O_TMPFILE and
// renameat2 where the kernel and the file system offer them); standard
// library only, no Qt.

#include <string>
#include <string_view>

namespace quarrow::pictures {

enum class FileSaveError {
  None,
  NoFolder,         // the folder cannot be opened (cause: ENOENT, ENOTDIR, EACCES...)
  BadName,          // not one base name: empty, ".", "..", or holds '/' or NUL
  Exists,           // something is at the name, and replacing was not asked for
  NotARegularFile,  // replacing was asked for, but the name is a link, folder, device...
  CannotWrite,      // the new file, its flush, or its naming failed (cause: ENOSPC, ENAMETOOLONG...)
  VerifyFailed,     // the new file does not read back as the bytes
};

struct FileSaveResult {
  FileSaveError error = FileSaveError::None;
  int cause = 0;     // errno of the failing call, 0 when no system error is behind it
  std::string path;  // folder "/" name, as written (also on failure, for the message)
  bool ok() const { return error == FileSaveError::None; }
};

// Writes bytes as the file name in folder:
// 1. folder is opened once (links in its own path are the user's and are
//    followed); every later call is relative to that descriptor.
// 2. An entry at name is never followed. Without replace, any entry there
//    (a file, a link, even a dangling one, a folder) gives Exists and is
//    left exactly as it was. With replace, only a regular file is replaced;
//    anything else gives NotARegularFile.
// 3. The bytes go into a temporary file in that folder, unnamed (O_TMPFILE)
//    where offered, else "NAME.quarrow-unfinished-XXXXXX", private to the
//    user; they are flushed (fsync) and read back and compared.
// 4. Only then the file takes the name: without replace by linkat or
//    renameat2(RENAME_NOREPLACE), which fail rather than touch an entry that
//    appeared meanwhile; with replace by renameat over the regular file,
//    whose permission bits it takes, and its owner and group where this
//    user may give them. A new file is private to the user (0600): it was
//    sealed. The folder is flushed.
// Any failure removes the temporary file and leaves every entry as it was.
FileSaveResult SaveFileInto(const std::string& folder, const std::string& name, std::string_view bytes, bool replace);

}  // namespace quarrow::pictures
