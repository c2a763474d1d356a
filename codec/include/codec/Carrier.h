#pragma once
// The carrier layout: how a framed text sits in the lowest bits of a picture.
//
// Character k of a framed text (see Frame.h) is stored in pixels 3k, 3k+1,
// 3k+2 (pixel index p = y * width + x, so a triple may run across a row end):
// its bits, most significant first, become the lowest bits of red, green, blue of the
// first pixel, red, green, blue of the second, red and green of the third;
// the third pixel's blue lowest bit is cleared. Upper bits never change.
//
// Texts here are code-page texts: one byte a character (see CodePage.h).

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "codec/Surface.h"

namespace quarrow::codec {

constexpr std::int32_t RedOf(Colour c) { return c & 0xFF; }
constexpr std::int32_t GreenOf(Colour c) { return (c & 0xFF00) / 256; }
constexpr std::int32_t BlueOf(Colour c) { return (c & 0xFF0000) / 65536; }
constexpr std::int32_t RedEven(Colour c) { return RedOf(c) & ~1; }
constexpr std::int32_t GreenEven(Colour c) { return GreenOf(c) & ~1; }
constexpr std::int32_t BlueEven(Colour c) { return BlueOf(c) & ~1; }

// Whole pixel triples of the surface: the positions it can hold. 0 for an
// empty surface; no overflow for any size.
std::int64_t WholeTriples(const PictureSurface& surface);

// Writes stored code (0..255) at position k: pixels 3k..3k+2, which must all
// lie on the surface (std::out_of_range otherwise, nothing written). Reads
// all three pixels before writing any. Any coordinate the surface has works.
void EmbedCode(PictureSurface& surface, std::int64_t k, int code);

// The stored code 0..255 at position k; same bounds rule as EmbedCode.
int ExtractCode(const PictureSurface& surface, std::int64_t k);

// The run of pixel bytes a sequential walk is in, for surfaces without
// pixel words.
struct SurfaceRuns {
  bool refused = false;  // the surface offered no run once: never asked again
  unsigned char* at = nullptr;
  std::int64_t left = 0;
  std::ptrdiff_t step = 0;

  // Asks the surface for the run at (x, y) when the current one is used up;
  // false when the surface offers none (then never asked again).
  bool Ready(PictureSurface& surface, std::int64_t x, std::int64_t y, bool for_writing) {
    if (left > 0) return true;
    if (refused) return false;
    const PixelRun run = surface.Run(x, y, for_writing);
    if (run.pixels <= 0 || run.data == nullptr) {
      refused = true;
      return false;
    }
    at = run.data;
    left = run.pixels;
    step = run.step;
    return true;
  }
};

// Sequential writer: Put writes positions 0, 1, 2, ... in turn, giving every
// pixel exactly what EmbedCode would and touching no other pixel, in the
// same order (all three pixels of a triple read before any is written).
// Uses the surface's pixel words when it offers them, else its runs of
// pixel bytes (PictureSurface::Run) when it offers those, changing each
// pixel of a triple in turn, else ReadPixel and WritePixel at coordinates
// that it steps along instead of dividing.
class CarrierWriter {
 public:
  explicit CarrierWriter(PictureSurface& surface);

  // Throws std::out_of_range when the next triple does not fit.
  void Put(std::uint8_t code) {
    if (raw_.rows != nullptr && remaining_ > 0) {
      PutRaw(code);
    } else if (runs_.left >= 3 && remaining_ > 0) {
      PutInThisRun(code);
    } else {
      PutSlow(code);
    }
  }
  // Put(code_of(j)) for j = 0 .. n - 1, in that order: the same pixels, the
  // same bytes, and the same throw where a triple does not fit (the codes
  // before it written). code_of is called once for each j, in order.
  template <class CodeOf>
  void PutEach(std::size_t n, const CodeOf& code_of) {
    std::size_t j = 0;
    while (j < n) {
      if (raw_.rows == nullptr && runs_.left >= 3 && remaining_ > 0) {
        // Triples that lie whole in the current run, in one go.
        const auto fit = std::min<std::int64_t>(runs_.left / 3, remaining_);
        const auto k = static_cast<std::size_t>(std::min<std::int64_t>(fit, static_cast<std::int64_t>(n - j)));
        unsigned char* p = runs_.at;
        const std::ptrdiff_t s = runs_.step;
        if (s == 3 && std::endian::native == std::endian::little) {
          for (std::size_t i = 0; i < k; ++i, p += 9) SetTripleOfThree(p, code_of(j + i));
        } else {
          for (std::size_t i = 0; i < k; ++i, p += 3 * s) SetTriple(p, s, code_of(j + i));
        }
        const auto done = static_cast<std::int64_t>(k);
        runs_.at = p;
        runs_.left -= 3 * done;
        // A run ends at its row's end at the latest: only the last triple
        // can reach it.
        if ((x_ += 3 * done) == width_) {
          x_ = 0;
          ++y_;
        }
        remaining_ -= done;
        j += k;
      } else {
        Put(code_of(j));
        ++j;
      }
    }
  }

 private:
  static constexpr PixelWord kLowBits = 0x00010101u;

  // The code's bits in the lowest bits of the first eight bytes of a triple
  // of 3-byte pixels (blue, green, red each), read as a little-endian word:
  // bits 7, 6, 5 in bytes 2, 1, 0, bits 4, 3, 2 in bytes 5, 4, 3, bit 0 in
  // byte 7; byte 6 (the third blue) cleared. Bit 1 goes to byte 8.
  static constexpr std::array<std::uint64_t, 256> kSpreadOfThree = [] {
    std::array<std::uint64_t, 256> t{};
    constexpr int kByteOfBit[8] = {7, -1, 3, 4, 5, 0, 1, 2};  // bit 1 lies beyond the word
    for (unsigned c = 0; c < 256; ++c) {
      for (unsigned bit = 0; bit < 8; ++bit) {
        if (kByteOfBit[bit] >= 0 && ((c >> bit) & 1u) != 0) t[c] |= std::uint64_t{1} << (8 * kByteOfBit[bit]);
      }
    }
    return t;
  }();
  static void SetTripleOfThree(unsigned char* p, std::uint8_t code) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    w = (w & ~std::uint64_t{0x0101010101010101u}) | kSpreadOfThree[code];
    std::memcpy(p, &w, 8);
    p[8] = static_cast<unsigned char>((p[8] & ~1u) | ((code >> 1) & 1u));
  }
  static void SetTriple(unsigned char* p, std::ptrdiff_t s, std::uint8_t code) {
    const unsigned c = code;
    const auto set = [](unsigned char& byte, unsigned bit) { byte = static_cast<unsigned char>((byte & ~1u) | bit); };
    set(p[2], c >> 7 & 1u);
    set(p[1], c >> 6 & 1u);
    set(p[0], c >> 5 & 1u);
    set(p[s + 2], c >> 4 & 1u);
    set(p[s + 1], c >> 3 & 1u);
    set(p[s], c >> 2 & 1u);
    set(p[2 * s + 2], c >> 1 & 1u);
    set(p[2 * s + 1], c & 1u);
    set(p[2 * s], 0);
  }

  void PutRaw(std::uint8_t code) {
    const std::uint32_t c = code;
    SetLowBits(((c >> 7) & 1u) << 16 | ((c >> 6) & 1u) << 8 | ((c >> 5) & 1u));
    SetLowBits(((c >> 4) & 1u) << 16 | ((c >> 3) & 1u) << 8 | ((c >> 2) & 1u));
    SetLowBits(((c >> 1) & 1u) << 16 | (c & 1u) << 8);
    --remaining_;
  }
  void SetLowBits(PixelWord bits) {
    row_[x_] = (row_[x_] & ~kLowBits) | bits;
    if (++x_ == width_) {
      x_ = 0;
      row_ += raw_.stride;
    }
  }
  // Three pixels left in the run lie in one row: a run ends at its row's
  // end at the latest.
  void PutInThisRun(std::uint8_t code) {
    unsigned char* p = runs_.at;
    const std::ptrdiff_t s = runs_.step;
    if (s == 3 && std::endian::native == std::endian::little) {
      SetTripleOfThree(p, code);
    } else {
      SetTriple(p, s, code);
    }
    runs_.at += 3 * s;
    runs_.left -= 3;
    if ((x_ += 3) == width_) {
      x_ = 0;
      ++y_;
    }
    --remaining_;
  }
  void PutSlow(std::uint8_t code);
  void PutInRun(unsigned red, unsigned green, unsigned blue);

  PictureSurface& surface_;
  RawPixels raw_;
  std::int64_t width_;
  std::int64_t remaining_;  // whole triples left
  PixelWord* row_ = nullptr;
  std::int64_t x_ = 0;
  std::int64_t y_ = 0;  // without pixel words
  SurfaceRuns runs_;
};

// Sequential reader: Next gives the stored codes of positions 0, 1, 2, ...
// exactly as ExtractCode would, reading each pixel once; it reads no pixel
// of a triple that does not fit whole. Without pixel words it steps its
// coordinates along as the writer does.
class CarrierReader {
 public:
  explicit CarrierReader(PictureSurface& surface);

  // False, reading nothing, when no whole triple is left.
  [[gnu::always_inline]] bool Next(std::uint8_t& code) {
    if (remaining_ <= 0) return false;
    if (raw_.rows != nullptr) {
      const PixelWord a = TakeWord();
      const PixelWord b = TakeWord();
      const PixelWord c = TakeWord();
      code = static_cast<std::uint8_t>((a >> 16 & 1u) << 7 | (a >> 8 & 1u) << 6 | (a & 1u) << 5 |
                                       (b >> 16 & 1u) << 4 | (b >> 8 & 1u) << 3 | (b & 1u) << 2 |
                                       (c >> 16 & 1u) << 1 | (c >> 8 & 1u));
    } else if (runs_.left >= 3) {
      code = TakeFromThisRun();
    } else {
      code = TakeSlow();
    }
    --remaining_;
    return true;
  }

 private:
  PixelWord TakeWord() {
    const PixelWord w = row_[x_];
    if (++x_ == width_) {
      x_ = 0;
      row_ += raw_.stride;
    }
    return w;
  }
  // The code held by the lowest bits of bytes 0 to 7 of a triple of 3-byte
  // pixels, gathered into one byte (bit i from byte i): where the writer's
  // table puts them. Bit 1 comes from byte 8.
  static constexpr std::array<std::uint8_t, 256> kCodeOfThree = [] {
    std::array<std::uint8_t, 256> t{};
    constexpr int kBitOfByte[8] = {5, 6, 7, 2, 3, 4, -1, 0};  // byte 6 holds none
    for (unsigned g = 0; g < 256; ++g) {
      unsigned code = 0;
      for (unsigned byte = 0; byte < 8; ++byte) {
        if (kBitOfByte[byte] >= 0 && ((g >> byte) & 1u) != 0) code |= 1u << kBitOfByte[byte];
      }
      t[g] = static_cast<std::uint8_t>(code);
    }
    return t;
  }();
  // As the writer's: three pixels left in the run lie in one row.
  std::uint8_t TakeFromThisRun() {
    const unsigned char* p = runs_.at;
    const std::ptrdiff_t s = runs_.step;
    runs_.at += 3 * s;
    runs_.left -= 3;
    if ((x_ += 3) == width_) {
      x_ = 0;
      ++y_;
    }
    if (s == 3 && std::endian::native == std::endian::little) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      // One multiplication takes the lowest bit of byte i to bit 56 + i; the
      // other partial products never carry into the top byte (checked for
      // all 256 patterns of the eight bits).
      const auto gathered = static_cast<unsigned>(((w & 0x0101010101010101u) * 0x0102040810204080u) >> 56);
      return static_cast<std::uint8_t>(kCodeOfThree[gathered] | (p[8] & 1u) << 1);
    }
    return static_cast<std::uint8_t>((p[2] & 1u) << 7 | (p[1] & 1u) << 6 | (p[0] & 1u) << 5 | (p[s + 2] & 1u) << 4 |
                                     (p[s + 1] & 1u) << 3 | (p[s] & 1u) << 2 | (p[2 * s + 2] & 1u) << 1 |
                                     (p[2 * s + 1] & 1u));
  }
  std::uint8_t TakeSlow();
  unsigned TakeFromRun();

  PictureSurface& surface_;
  RawPixels raw_;
  std::int64_t width_;
  std::int64_t remaining_;
  const PixelWord* row_ = nullptr;
  std::int64_t x_ = 0;
  std::int64_t y_ = 0;  // without pixel words
  SurfaceRuns runs_;
};

}  // namespace quarrow::codec
