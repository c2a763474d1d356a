#pragma once
// A picture's size from its file's header, without decoding a pixel: for
// answers that need only the size (the capacity, a message too long for
// it), so that they cost the header's bytes, not the picture's.

#include <QByteArray>
#include <QSize>

#include "pictures/LoadPicture.h"

namespace quarrow::pictures {

struct HeaderSize {
  // The width and height the header gives; invalid when the header alone
  // does not tell (LoadPicture then has to decode to know).
  QSize size;
  // error != None: LoadPicture refuses this file the same way, with the same
  // cause and text, before decoding (a name that is not a regular file, an
  // empty file, more pixels than kMaxPicturePixels, a file larger than
  // kMaxPictureFileBytes, a picture whose decoded buffer would be too large).
  LoadedPicture failed;
};

// Screens the name as LoadPicture does and reads only as much of the file as
// its header takes: a PNG's signature and IHDR chunk, or what Qt's reader
// for the file's format reads to tell the size. A size given here is the
// size LoadPicture decodes (a PNG's always; other formats as their readers
// report it before decoding); a file whose pixels are damaged still has its
// size here, and the load tells what is wrong with it.
HeaderSize PictureSizeFromHeader(const QByteArray& native_path);

}  // namespace quarrow::pictures
