#include "codec/Carrier.h"

#include <array>
#include <limits>

namespace quarrow::codec {

namespace {

struct Place {
  std::int64_t x;
  std::int64_t y;
};

std::array<Place, 3> TriplePlaces(const PictureSurface& surface, std::int64_t k) {
  const std::int64_t w = surface.Width();
  if (k < 0 || w <= 0 || 3 * k + 2 >= w * surface.Height()) {
    throw std::out_of_range("pixel triple outside the surface");
  }
  std::array<Place, 3> places{};
  for (std::int64_t j = 0; j < 3; ++j) {
    const std::int64_t p = 3 * k + j;
    places[static_cast<std::size_t>(j)] = {p % w, p / w};
  }
  return places;
}

// The three pixels of a triple with code (0..255) in their lowest bits:
// bits 7..0, most significant first, in red, green, blue of the first two
// pixels and red, green of the third, whose blue's lowest bit is cleared.
std::array<Colour, 3> WithCode(const std::array<Colour, 3>& c, int code) {
  const auto bit = [code](int i) { return (code >> (7 - i)) & 1; };
  std::array<Colour, 3> out{};
  for (std::size_t j = 0; j < 3; ++j) {
    const int i = 3 * static_cast<int>(j);
    const int r = RedEven(c[j]) + bit(i);
    const int g = GreenEven(c[j]) + bit(i + 1);
    const int b = BlueEven(c[j]) + (j < 2 ? bit(i + 2) : 0);
    out[j] = r + 256 * g + 65536 * b;
  }
  return out;
}

// The code a triple holds, as WithCode stores it.
int CodeIn(Colour c0, Colour c1, Colour c2) {
  return 128 * (RedOf(c0) % 2) + 64 * (GreenOf(c0) % 2) + 32 * (BlueOf(c0) % 2) + 16 * (RedOf(c1) % 2) +
         8 * (GreenOf(c1) % 2) + 4 * (BlueOf(c1) % 2) + 2 * (RedOf(c2) % 2) + (GreenOf(c2) % 2);
}

}  // namespace

void EmbedCode(PictureSurface& surface, std::int64_t k, int code) {
  const auto places = TriplePlaces(surface, k);
  std::array<Colour, 3> c{};
  for (std::size_t j = 0; j < 3; ++j) c[j] = surface.ReadPixel(places[j].x, places[j].y);
  const std::array<Colour, 3> out = WithCode(c, code & 0xFF);
  for (std::size_t j = 0; j < 3; ++j) surface.WritePixel(places[j].x, places[j].y, out[j]);
}

int ExtractCode(const PictureSurface& surface, std::int64_t k) {
  const auto places = TriplePlaces(surface, k);
  return CodeIn(surface.ReadPixel(places[0].x, places[0].y), surface.ReadPixel(places[1].x, places[1].y),
                surface.ReadPixel(places[2].x, places[2].y));
}

std::int64_t WholeTriples(const PictureSurface& surface) {
  const std::int64_t w = surface.Width();
  const std::int64_t h = surface.Height();
  if (w <= 0 || h <= 0) return 0;
  if (h > std::numeric_limits<std::int64_t>::max() / w) return std::numeric_limits<std::int64_t>::max() / 3;
  return w * h / 3;
}

CarrierWriter::CarrierWriter(PictureSurface& surface)
    : surface_(surface), raw_(surface.Raw()), width_(surface.Width()), remaining_(WholeTriples(surface)) {
  row_ = raw_.rows;
}

void CarrierWriter::PutInRun(unsigned red, unsigned green, unsigned blue) {
  if (runs_.Ready(surface_, x_, y_, true)) {
    unsigned char* p = runs_.at;
    p[0] = static_cast<unsigned char>((p[0] & ~1u) | blue);
    p[1] = static_cast<unsigned char>((p[1] & ~1u) | green);
    p[2] = static_cast<unsigned char>((p[2] & ~1u) | red);
    runs_.at += runs_.step;
    --runs_.left;
  } else {
    // A surface that stopped offering runs within a triple: its earlier
    // pixels are written, the rest go pixel by pixel.
    const Colour c = surface_.ReadPixel(x_, y_);
    surface_.WritePixel(x_, y_,
                        RedEven(c) + static_cast<int>(red) + 256 * (GreenEven(c) + static_cast<int>(green)) +
                            65536 * (BlueEven(c) + static_cast<int>(blue)));
  }
  if (++x_ == width_) {
    x_ = 0;
    ++y_;
  }
}

void CarrierWriter::PutSlow(std::uint8_t code) {
  if (remaining_ <= 0) throw std::out_of_range("pixel triple outside the surface");
  if (runs_.Ready(surface_, x_, y_, true)) {
    // Each pixel is read and written where it lies, before the next one is
    // asked for: a run may end within the triple.
    const unsigned c = code;
    PutInRun(c >> 7 & 1u, c >> 6 & 1u, c >> 5 & 1u);
    PutInRun(c >> 4 & 1u, c >> 3 & 1u, c >> 2 & 1u);
    PutInRun(c >> 1 & 1u, c & 1u, 0);
    --remaining_;
    return;
  }
  std::array<Place, 3> places{};
  std::array<Colour, 3> c{};
  for (std::size_t j = 0; j < 3; ++j) {
    places[j] = {x_, y_};
    if (++x_ == width_) {
      x_ = 0;
      ++y_;
    }
    c[j] = surface_.ReadPixel(places[j].x, places[j].y);
  }
  const std::array<Colour, 3> out = WithCode(c, code);
  for (std::size_t j = 0; j < 3; ++j) surface_.WritePixel(places[j].x, places[j].y, out[j]);
  --remaining_;
}

CarrierReader::CarrierReader(PictureSurface& surface)
    : surface_(surface), raw_(surface.Raw()), width_(surface.Width()), remaining_(WholeTriples(surface)) {
  row_ = raw_.rows;
}

unsigned CarrierReader::TakeFromRun() {
  unsigned bits;
  if (runs_.Ready(surface_, x_, y_, false)) {
    const unsigned char* p = runs_.at;
    bits = (p[2] & 1u) << 2 | (p[1] & 1u) << 1 | (p[0] & 1u);
    runs_.at += runs_.step;
    --runs_.left;
  } else {
    const Colour c = surface_.ReadPixel(x_, y_);
    bits = static_cast<unsigned>(RedOf(c) & 1) << 2 | static_cast<unsigned>(GreenOf(c) & 1) << 1 |
           static_cast<unsigned>(BlueOf(c) & 1);
  }
  if (++x_ == width_) {
    x_ = 0;
    ++y_;
  }
  return bits;
}

std::uint8_t CarrierReader::TakeSlow() {
  if (runs_.Ready(surface_, x_, y_, false)) {
    const unsigned a = TakeFromRun();
    const unsigned b = TakeFromRun();
    const unsigned c = TakeFromRun();
    return static_cast<std::uint8_t>(a << 5 | b << 2 | c >> 1);
  }
  std::array<Colour, 3> c{};
  for (Colour& colour : c) {
    colour = surface_.ReadPixel(x_, y_);
    if (++x_ == width_) {
      x_ = 0;
      ++y_;
    }
  }
  return static_cast<std::uint8_t>(CodeIn(c[0], c[1], c[2]));
}

}  // namespace quarrow::codec
