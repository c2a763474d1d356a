#include "codec/Carrier.h"

#include <array>
#include <limits>

namespace quarrow::codec {

std::string ToBitText(std::int16_t v) {
  std::string t;
  for (int rest = v; rest > 0; rest /= 2) {
    t.insert(t.begin(), static_cast<char>('0' + rest % 2));
  }
  if (t.size() < 8) t.insert(0, 8 - t.size(), '0');
  return t;
}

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

}  // namespace

void EmbedCode(PictureSurface& surface, std::int64_t k, int code) {
  const std::string t = ToBitText(static_cast<std::int16_t>(code & 0xFF));
  const auto bit = [&t](std::size_t i) { return t[i] == '1' ? 1 : 0; };
  const auto places = TriplePlaces(surface, k);
  std::array<Colour, 3> c{};
  for (std::size_t j = 0; j < 3; ++j) c[j] = surface.ReadPixel(places[j].x, places[j].y);

  std::array<Colour, 3> out{};
  for (std::size_t j = 0; j < 3; ++j) {
    const int r = RedEven(c[j]) + bit(3 * j);
    const int g = GreenEven(c[j]) + bit(3 * j + 1);
    // The third pixel's blue carries no bit; its lowest bit is cleared.
    const int b = BlueEven(c[j]) + (j < 2 ? bit(3 * j + 2) : 0);
    out[j] = r + 256 * g + 65536 * b;
  }
  for (std::size_t j = 0; j < 3; ++j) surface.WritePixel(places[j].x, places[j].y, out[j]);
}

int ExtractCode(const PictureSurface& surface, std::int64_t k) {
  const auto places = TriplePlaces(surface, k);
  const Colour c0 = surface.ReadPixel(places[0].x, places[0].y);
  const Colour c1 = surface.ReadPixel(places[1].x, places[1].y);
  const Colour c2 = surface.ReadPixel(places[2].x, places[2].y);
  return 128 * (RedOf(c0) % 2) + 64 * (GreenOf(c0) % 2) + 32 * (BlueOf(c0) % 2) + 16 * (RedOf(c1) % 2) +
         8 * (GreenOf(c1) % 2) + 4 * (BlueOf(c1) % 2) + 2 * (RedOf(c2) % 2) + (GreenOf(c2) % 2);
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

void CarrierWriter::PutSlow(std::uint8_t code) {
  if (remaining_ <= 0) throw std::out_of_range("pixel triple outside the surface");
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
  // Bit i of the code, most significant first, as EmbedCode places it.
  const auto bit = [code](int i) { return (code >> (7 - i)) & 1; };
  for (std::size_t j = 0; j < 3; ++j) {
    const int i = 3 * static_cast<int>(j);
    const int r = RedEven(c[j]) + bit(i);
    const int g = GreenEven(c[j]) + bit(i + 1);
    const int b = BlueEven(c[j]) + (j < 2 ? bit(i + 2) : 0);
    surface_.WritePixel(places[j].x, places[j].y, r + 256 * g + 65536 * b);
  }
  ++position_;
  --remaining_;
}

CarrierReader::CarrierReader(PictureSurface& surface)
    : surface_(surface), raw_(surface.Raw()), width_(surface.Width()), remaining_(WholeTriples(surface)) {
  row_ = raw_.rows;
}

std::uint8_t CarrierReader::TakeSlow() {
  std::array<Colour, 3> c{};
  for (Colour& colour : c) {
    colour = surface_.ReadPixel(x_, y_);
    if (++x_ == width_) {
      x_ = 0;
      ++y_;
    }
  }
  return static_cast<std::uint8_t>(128 * (RedOf(c[0]) % 2) + 64 * (GreenOf(c[0]) % 2) + 32 * (BlueOf(c[0]) % 2) +
                                   16 * (RedOf(c[1]) % 2) + 8 * (GreenOf(c[1]) % 2) + 4 * (BlueOf(c[1]) % 2) +
                                   2 * (RedOf(c[2]) % 2) + (GreenOf(c[2]) % 2));
}

}  // namespace quarrow::codec
