#include "codec/CostMap.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace quarrow::codec {

namespace {

// Rows of output each parallel item computes. Each band also works out the
// 14 rows of smoothing around it again, so bands are kept well above that.
constexpr std::int64_t kBandRows = 128;
constexpr std::int64_t kRadius = 7;  // of the 15 x 15 box
constexpr int kSlots = 16;           // cached smoothed rows: 2 * kRadius + 1 fit with room

// Half-sample mirror of any index into 0..n-1 (n >= 1): -1 -> 0, -2 -> 1,
// n -> n-1, and so on, folding again as often as a small n needs.
std::int64_t Mirror(std::int64_t i, std::int64_t n) {
  const std::int64_t period = 2 * n;
  std::int64_t r = i % period;
  if (r < 0) r += period;
  return r < n ? r : period - 1 - r;
}

void CheckArguments(const PixelWord* rows, std::int64_t width, std::int64_t height, const float* costs) {
  if (rows == nullptr || costs == nullptr) throw std::invalid_argument("cost map: no pixels or no output");
  if (width < 1 || height < 1) throw std::invalid_argument("cost map: the picture has no pixels");
}

// One channel of a picture, turned into HILL costs a row at a time. Rows of
// each stage are cached by their picture row, so a run of consecutive output
// rows computes each stage's row about once. The values depend only on the
// picture, never on which rows were asked for before, so any split of the
// rows into bands gives the same costs bit for bit.
class ChannelRows {
 public:
  ChannelRows(const PixelWord* rows, std::ptrdiff_t stride, std::int64_t width, std::int64_t height, int channel)
      : rows_(rows),
        stride_(stride),
        width_(width),
        height_(height),
        shift_(16 - 8 * channel),
        w_(static_cast<std::size_t>(width)),
        pixels_(w_ + 2),
        second_(4 * w_),
        second_tags_{-1, -1, -1, -1},
        absolute_(w_ + 2),
        box_rows_(4 * w_),
        box_tags_{-1, -1, -1, -1},
        flat_(w_ + 2 * kRadius),
        sum_(w_),
        smooth_rows_(kSlots * w_) {
    std::fill(std::begin(smooth_tags_), std::end(smooth_tags_), -1);
  }

  // Writes the costs of row y to out[x * step], x = 0..width-1.
  void Costs(std::int64_t y, float* out, std::ptrdiff_t step) {
    // Pairs of rows at equal distance are added first, so that the sum (and
    // with it the cost map) is exactly symmetric when the picture is flipped.
    const float* centre = SmoothRow(y);
    float* sum = sum_.data();
    std::copy(centre, centre + w_, sum);
    for (std::int64_t d = 1; d <= kRadius; ++d) {
      const float* above = SmoothRow(Mirror(y - d, height_));
      const float* below = SmoothRow(Mirror(y + d, height_));
      for (std::size_t x = 0; x < w_; ++x) sum[x] += above[x] + below[x];
    }
    for (std::size_t x = 0; x < w_; ++x) out[static_cast<std::ptrdiff_t>(x) * step] = sum[x] / 225.0f;
  }

 private:
  // The channel of picture row y, mirrored one pixel past each end, into
  // dest[0 .. width+1].
  void LoadPixels(std::int64_t y, int* dest) const {
    const PixelWord* row = rows_ + y * stride_;
    for (std::size_t x = 0; x < w_; ++x) dest[x + 1] = static_cast<int>((row[x] >> shift_) & 0xFFu);
    dest[0] = dest[1];
    dest[w_ + 1] = dest[w_];
  }

  // Row r's horizontal second difference p[x-1] - 2 p[x] + p[x+1], mirrored
  // at the ends; three consecutive rows never share a cache slot.
  const int* SecondDifferenceRow(std::int64_t r) {
    const auto slot = static_cast<std::size_t>(r % 4);
    int* d = second_.data() + slot * w_;
    if (second_tags_[slot] == r) return d;
    second_tags_[slot] = r;
    int* p = pixels_.data();
    LoadPixels(r, p);
    for (std::size_t x = 0; x < w_; ++x) d[x] = p[x] - 2 * p[x + 1] + p[x + 2];
    return d;
  }

  // Row r of the box-summed |residual|: the sum of |R| over the 3 x 3 window
  // around each pixel (an integer, 0 .. 9 * 4080).
  const int* BoxRow(std::int64_t r) {
    const auto slot = static_cast<std::size_t>(r % 4);
    int* box = box_rows_.data() + slot * w_;
    if (box_tags_[slot] == r) return box;
    box_tags_[slot] = r;
    // KB = -[1 -2 1]^T [1 -2 1]: the horizontal second difference of three
    // rows, then the vertical one.
    const int* d0 = SecondDifferenceRow(Mirror(r - 1, height_));
    const int* d1 = SecondDifferenceRow(r);
    const int* d2 = SecondDifferenceRow(Mirror(r + 1, height_));
    int* a = absolute_.data();
    for (std::size_t x = 0; x < w_; ++x) {
      const int residual = -(d0[x] - 2 * d1[x] + d2[x]);
      a[x + 1] = residual < 0 ? -residual : residual;
    }
    a[0] = a[1];
    a[w_ + 1] = a[w_];
    // Only the horizontal part of the 3 x 3 sum here; SmoothRow adds the
    // three rows.
    for (std::size_t x = 0; x < w_; ++x) box[x] = a[x] + a[x + 1] + a[x + 2];
    return box;
  }

  // Row r of C0 = 1 / (A + eps), then summed over the 15 pixels around each
  // (mirrored), centre first and then pairs, as in Costs.
  const float* SmoothRow(std::int64_t r) {
    const auto slot = static_cast<std::size_t>(r % kSlots);
    float* smooth = smooth_rows_.data() + slot * w_;
    if (smooth_tags_[slot] == r) return smooth;
    smooth_tags_[slot] = r;
    // The three box rows are fetched before any is used: each fetch may fill
    // a cache slot, but three consecutive rows never share one.
    const std::int64_t up = Mirror(r - 1, height_);
    const std::int64_t down = Mirror(r + 1, height_);
    const int* b0 = BoxRow(up);
    const int* b1 = BoxRow(r);
    const int* b2 = BoxRow(down);
    float* c = flat_.data() + kRadius;
    for (std::size_t x = 0; x < w_; ++x) {
      const int total = b0[x] + b1[x] + b2[x];
      c[x] = 1.0f / (static_cast<float>(total) / 9.0f + kCostEpsilon);
    }
    for (std::int64_t x = -kRadius; x < 0; ++x) c[x] = c[Mirror(x, width_)];
    for (std::int64_t x = width_; x < width_ + kRadius; ++x) c[x] = c[Mirror(x, width_)];
    std::copy(c, c + w_, smooth);
    for (std::ptrdiff_t d = 1; d <= kRadius; ++d) {
      const float* left = c - d;
      const float* right = c + d;
      for (std::size_t x = 0; x < w_; ++x) smooth[x] += left[x] + right[x];
    }
    return smooth;
  }

  const PixelWord* rows_;
  std::ptrdiff_t stride_;
  std::int64_t width_;
  std::int64_t height_;
  int shift_;
  std::size_t w_;
  std::vector<int> pixels_;
  std::vector<int> second_;
  std::int64_t second_tags_[4];
  std::vector<int> absolute_;
  std::vector<int> box_rows_;
  std::int64_t box_tags_[4];
  std::vector<float> flat_;  // C0 of one row with its mirrored margins
  std::vector<float> sum_;   // the vertical sum of one output row
  std::vector<float> smooth_rows_;
  std::int64_t smooth_tags_[kSlots];
};

}  // namespace

void ChannelCosts(const PixelWord* rows, std::ptrdiff_t stride_words, std::int64_t width, std::int64_t height,
                  int channel, float* costs) {
  CheckArguments(rows, width, height, costs);
  if (channel < 0 || channel > 2) throw std::invalid_argument("cost map: channel must be 0, 1 or 2");
  ChannelRows source(rows, stride_words, width, height, channel);
  for (std::int64_t y = 0; y < height; ++y) source.Costs(y, costs + y * width, 1);
}

bool PictureCosts(const PixelWord* rows, std::ptrdiff_t stride_words, std::int64_t width, std::int64_t height,
                  float* costs, const ParallelOptions& options) {
  CheckArguments(rows, width, height, costs);
  const auto bands = static_cast<std::size_t>((height + kBandRows - 1) / kBandRows);
  return ParallelFor(
      3 * bands,
      [&](std::size_t item) {
        const int channel = static_cast<int>(item % 3);
        const auto first = static_cast<std::int64_t>(item / 3) * kBandRows;
        const std::int64_t end = std::min(height, first + kBandRows);
        ChannelRows source(rows, stride_words, width, height, channel);
        for (std::int64_t y = first; y < end; ++y) source.Costs(y, costs + 3 * (y * width) + channel, 3);
      },
      options);
}

}  // namespace quarrow::codec
