#pragma once
// The content-adaptive cost of changing one channel value by ±1: low where the
// picture is busy (noise and texture hide a change), high where it is smooth.
// Standard library only.
//
// The cost is HILL (high-pass, low-pass, low-pass): among the least detectable
// spatial costs against rich-model steganalysis, and built only of small
// fixed filters, so it runs in linear time with a few rows of scratch (the
// wavelet costs that detect about as badly need three directional filter banks
// at several times the work). For one channel X of the picture:
//
//   R   = X ⊛ KB,  KB = [-1 2 -1; 2 -4 2; -1 2 -1]      (integer residual)
//   A   = box3x3(|R|)           = (sum of |R| over the 3 × 3 window) / 9
//   C0  = 1 / (A + kCostEpsilon)
//   ρ   = box15x15(C0)          = (sum of C0 over the 15 × 15 window) / 225
//
// Each stage pads its input by half-sample mirroring (index -1 reads 0, -2
// reads 1, ..., width reads width-1, repeated as often as a small picture
// needs), so every picture from 1 × 1 up works and a mirrored picture gets the
// mirrored costs (up to float rounding in the sums).
//
// Values: every cost is finite and lies in [1 / (4080 + ε), 1 / ε]; a flat
// region costs 1 / ε = 10^4, a residual of ±1 around a pixel already brings
// its own C0 below 10.

#include <cstddef>
#include <cstdint>

#include "codec/Parallel.h"
#include "codec/Surface.h"

namespace quarrow::codec {

inline constexpr float kCostEpsilon = 1e-4f;

// Costs of one channel (0 red, 1 green, 2 blue of each 0xAARRGGBB word; alpha
// never read) of the width × height picture whose row y starts at
// rows + y * stride_words, written row-major to costs[y * width + x].
// width, height >= 1 and channel 0..2, else std::invalid_argument and nothing
// written. Runs on the calling thread only; scratch is about 27 rows of
// width 4-byte values, 108 bytes per pixel of width (std::bad_alloc if
// unavailable).
void ChannelCosts(const PixelWord* rows, std::ptrdiff_t stride_words, std::int64_t width,
                  std::int64_t height, int channel, float* costs);

// All three channels, interleaved: costs[3 * (y * width + x) + channel], each
// value exactly (bit for bit) what ChannelCosts gives, whatever the thread
// count. Bands of rows run through ParallelFor with the given options (each
// busy thread holds its own ~27 rows of scratch). Returns true when done,
// false when options.stop cut it short (costs then partly written). Same
// argument rules as ChannelCosts; exceptions as ParallelFor carries them.
bool PictureCosts(const PixelWord* rows, std::ptrdiff_t stride_words, std::int64_t width,
                  std::int64_t height, float* costs, const ParallelOptions& options = {});

}  // namespace quarrow::codec
