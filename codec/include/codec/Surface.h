#pragma once
// The picture surface as the codec sees it: a grid of 8-bit RGB pixels,
// addressed by (x, y) with x from the left and y from the top.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarrow::codec {

// A colour packed as red + 256 * green + 65536 * blue, each channel 0..255.
using Colour = std::int32_t;

// A pixel word as it lies in memory: 0xAARRGGBB (the layout of a Qt RGB32
// image). The alpha byte is carried along untouched.
using PixelWord = std::uint32_t;

constexpr Colour ColourFromWord(PixelWord w) {
  return static_cast<Colour>(((w >> 16) & 0xFFu) | (w & 0xFF00u) | ((w & 0xFFu) << 16));
}
constexpr PixelWord WordFromColour(Colour c, PixelWord alpha = 0xFF000000u) {
  const auto u = static_cast<std::uint32_t>(c);
  return alpha | ((u & 0xFFu) << 16) | (u & 0xFF00u) | ((u >> 16) & 0xFFu);
}

// Direct access to the pixel words of a surface, for the long sequential
// walks. rows points at row 0; row y starts stride words further per row.
struct RawPixels {
  PixelWord* rows = nullptr;
  std::ptrdiff_t stride = 0;
};

// A run of pixels that a surface holds as bytes (a file's rows, say): pixel
// i of the run is at data + i * step, its blue byte first, then green, then
// red; other bytes of a pixel are carried along untouched. pixels is 0 when
// the surface offers no run.
struct PixelRun {
  unsigned char* data = nullptr;
  std::int64_t pixels = 0;
  std::ptrdiff_t step = 0;
};

// Width and height are whole pixels, 0 or more. ReadPixel and WritePixel take
// 0 <= x < Width(), 0 <= y < Height(); a surface may throw on a fault of its
// own (the operations treat that as an unexpected failure). Every channel
// value written must be read back exactly.
class PictureSurface {
 public:
  virtual ~PictureSurface() = default;
  virtual std::int64_t Width() const = 0;
  virtual std::int64_t Height() const = 0;
  virtual Colour ReadPixel(std::int64_t x, std::int64_t y) const = 0;
  virtual void WritePixel(std::int64_t x, std::int64_t y, Colour c) = 0;
  // A surface that can hand out its pixel words returns them here; the
  // default, rows == nullptr, makes every access go through Read/WritePixel.
  // The pointer stays valid until the surface's picture is replaced.
  virtual RawPixels Raw() { return {}; }
  // The pixels (x, y), (x + 1, y), ... up to the end of row y or of what
  // the surface holds together, at least (x, y) itself; for_writing says
  // they may be changed through data. Valid until the next call of Run,
  // ReadPixel or WritePixel. Same bounds and faults as ReadPixel (and, for
  // writing, WritePixel). The default offers none: every access then goes
  // through ReadPixel and WritePixel.
  virtual PixelRun Run(std::int64_t x, std::int64_t y, bool for_writing) {
    static_cast<void>(x);
    static_cast<void>(y);
    static_cast<void>(for_writing);
    return {};
  }

  std::int64_t PixelCount() const { return Width() * Height(); }
};

// A surface held in memory, rows packed without padding. Every pixel starts
// as fill.
class MemorySurface final : public PictureSurface {
 public:
  MemorySurface(std::int64_t width, std::int64_t height, Colour fill = 0);

  std::int64_t Width() const override { return width_; }
  std::int64_t Height() const override { return height_; }
  Colour ReadPixel(std::int64_t x, std::int64_t y) const override;
  void WritePixel(std::int64_t x, std::int64_t y, Colour c) override;
  RawPixels Raw() override { return {words_.data(), static_cast<std::ptrdiff_t>(width_)}; }

  const std::vector<PixelWord>& Words() const { return words_; }

 private:
  std::int64_t width_;
  std::int64_t height_;
  std::vector<PixelWord> words_;
};

}  // namespace quarrow::codec
