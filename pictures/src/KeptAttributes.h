#pragma once
// What a save keeps of the file it replaces and what a new file starts
// with: owner, group, mode, the POSIX ACL and the extended attributes that
// belong to the file. Private to the pictures layer (SafeReplace).

#include <sys/types.h>

#include "Fd.h"
#include "pictures/SavePicture.h"

struct stat;

namespace quarrow::pictures {

// A call that failed because the file system cannot keep a mode or an owner
// (FAT, many FUSE file systems answer so), not because this user may not.
// The temporary file is this user's own, so a refusal means the file system.
bool CannotKeepModes(int error);

// The mode a plain create (0666) in folder gives: its default ACL's bits
// where it has one, else 0666 less the umask.
mode_t PlainCreateMode(const Fd& folder);

// Gives fd the old file's owner, group, mode and attributes (old_fd open on
// it, old its status), as far as this user may set them and the file system
// keeps them. A set-user or set-group bit stays only with the owner or group
// it was for, as chown itself clears them. Losing the ACL or a user
// attribute is a CannotWrite failure with its errno as the cause.
SaveResult TakeOver(int fd, int old_fd, const struct stat& old);

}  // namespace quarrow::pictures
