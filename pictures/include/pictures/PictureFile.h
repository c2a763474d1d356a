#pragma once
// A picture file opened once for both answers a run may ask of it: the size
// its header gives, then the picture itself, both from the same file.

#include <QByteArray>
#include <memory>

#include "pictures/LoadPicture.h"
#include "pictures/PictureSize.h"

namespace quarrow::pictures {

struct OpenedPicture;

class PictureFile {
 public:
  // Screens and opens the name (its bytes exactly) as LoadPicture does; a
  // name that gives no picture file to read is kept as the failure both
  // answers give.
  explicit PictureFile(const QByteArray& native_path);
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // What PictureSizeFromHeader gives for the name, from this file.
  HeaderSize SizeFromHeader();
  // What LoadPicture gives for the name, from this file's start at its size
  // now, whatever SizeFromHeader read; the file is closed after.
  LoadedPicture Load() &&;

 private:
  QByteArray native_path_;
  std::unique_ptr<OpenedPicture> file_;
};

}  // namespace quarrow::pictures
