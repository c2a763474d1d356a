#include "pictures/PictureFile.h"

#include "OpenedPicture.h"

namespace quarrow::pictures {

PictureFile::PictureFile(const QByteArray& native_path)
    : native_path_(native_path), file_(std::make_unique<OpenedPicture>(OpenPicture(native_path))) {}

PictureFile::~PictureFile() = default;

HeaderSize PictureFile::SizeFromHeader() { return HeaderOfOpened(*file_, native_path_); }

LoadedPicture PictureFile::Load() && {
  LoadedPicture loaded = LoadOpened(*file_, native_path_);
  file_->fd.Reset();
  return loaded;
}

}  // namespace quarrow::pictures
