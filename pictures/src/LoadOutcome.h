#pragma once
// Failed loads as values, for the load steps.

#include <QImage>
#include <QSize>
#include <cerrno>
#include <utility>

#include "pictures/LoadPicture.h"

namespace quarrow::pictures {

inline LoadedPicture FailedLoad(LoadError error, LoadCause cause, QSize size = {}) {
  LoadedPicture failed;
  failed.error = error;
  failed.size = size;
  failed.cause = std::move(cause);
  return failed;
}

inline LoadCause SystemCause(int error) { return {LoadCause::Kind::System, error, 0, {}}; }

// The bytes of the buffer a decoder fills for a picture of size in format;
// 0 for a format of no known depth.
inline qint64 DecodedBytes(QSize size, QImage::Format format) {
  const int bits = QImage::toPixelFormat(format).bitsPerPixel();
  if (bits <= 0) return 0;
  return (qint64{size.width()} * bits + 31) / 32 * 4 * size.height();
}

}  // namespace quarrow::pictures
