#pragma once
// A picture file opened once for the answers it gives: the size its header
// gives, then the picture itself. The screening both begin with, and the two
// steps that work on the open file.

#include <QByteArray>

#include "Fd.h"
#include "pictures/LoadPicture.h"
#include "pictures/PictureSize.h"

namespace quarrow::pictures {

struct OpenedPicture {
  Fd fd;                 // valid only when failed.ok()
  qint64 size = 0;       // the file's size when it was opened
  LoadedPicture failed;  // why the name gives no picture file to read
};

// Screens the name (not empty, no NUL: a NUL would end it early, naming
// some other file), opens it as OpenRegularFile does (no folder, pipe or
// device) and refuses an empty file; failed says why otherwise.
OpenedPicture OpenPicture(const QByteArray& native_path);

// LoadPicture's work on a file OpenPicture opened, from the file's start
// and at its size now, whatever was read of it before.
LoadedPicture LoadOpened(const OpenedPicture& file, const QByteArray& native_path);

// PictureSizeFromHeader's work on a file OpenPicture opened.
HeaderSize HeaderOfOpened(const OpenedPicture& file, const QByteArray& native_path);

}  // namespace quarrow::pictures
