#include "pictures/QImageSurface.h"

#include <stdexcept>

namespace quarrow::pictures {

namespace {

void CheckInside(const QImage& image, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
    throw std::out_of_range("pixel outside the picture surface");
  }
}

}  // namespace

codec::Colour QImageSurface::ReadPixel(std::int64_t x, std::int64_t y) const {
  CheckInside(image_, x, y);
  const auto* row = reinterpret_cast<const codec::PixelWord*>(image_.constScanLine(static_cast<int>(y)));
  return codec::ColourFromWord(row[x]);
}

void QImageSurface::WritePixel(std::int64_t x, std::int64_t y, codec::Colour c) {
  CheckInside(image_, x, y);
  // scanLine() detaches a shared image, so the write stays in this picture.
  auto* row = reinterpret_cast<codec::PixelWord*>(image_.scanLine(static_cast<int>(y)));
  row[x] = codec::WordFromColour(c, row[x] & 0xFF000000u);
}

codec::RawPixels QImageSurface::Raw() {
  if (image_.isNull()) return {};
  auto* rows = reinterpret_cast<codec::PixelWord*>(image_.bits());
  return {rows, static_cast<std::ptrdiff_t>(image_.bytesPerLine() / 4)};
}

}  // namespace quarrow::pictures
