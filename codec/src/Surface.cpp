#include "codec/Surface.h"

#include <stdexcept>

namespace quarrow::codec {

MemorySurface::MemorySurface(std::int64_t width, std::int64_t height, Colour fill)
    : width_(width), height_(height) {
  if (width < 0 || height < 0) throw std::invalid_argument("surface size must not be negative");
  words_.assign(static_cast<std::size_t>(width * height), WordFromColour(fill));
}

Colour MemorySurface::ReadPixel(std::int64_t x, std::int64_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the surface");
  return ColourFromWord(words_[static_cast<std::size_t>(y * width_ + x)]);
}

void MemorySurface::WritePixel(std::int64_t x, std::int64_t y, Colour c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the surface");
  auto& w = words_[static_cast<std::size_t>(y * width_ + x)];
  w = WordFromColour(c, w & 0xFF000000u);
}

}  // namespace quarrow::codec
