#include "codec/Trellis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#if defined(__SSE2__) && !defined(QUARROW_TRELLIS_PORTABLE)
#include <emmintrin.h>
#define QUARROW_TRELLIS_SSE2 1
#endif

namespace quarrow::codec::trellis {

namespace {

void CheckShape(std::size_t n, std::size_t m, std::span<const std::uint8_t> columns) {
  if (m < 1 || m > n) throw std::invalid_argument("trellis: message bits must be 1..element count");
  const std::size_t width = SubmatrixWidth(n, m);
  if (columns.size() < width) throw std::invalid_argument("trellis: fewer submatrix columns than ceil(n/m)");
  for (std::size_t k = 0; k < width; ++k)
    if (columns[k] == 0 || columns[k] >= kStates) throw std::invalid_argument("trellis: submatrix column outside 1..127");
}

// Walks the block lengths w_i = floor((i+1)n/m) - floor(in/m) forwards or
// backwards without forming i*n, which could overflow: with n = q*m + r,
// w_i = q + [carry_i + r >= m] where carry_i = (i*r) mod m.
class Blocks {
 public:
  Blocks(std::size_t n, std::size_t m) : m_(m), quotient_(n / m), remainder_(n % m) {}
  // Length of the next block, walking forwards from block 0.
  std::size_t Next() {
    const bool extra = carry_ >= m_ - remainder_ && remainder_ != 0;
    carry_ = extra ? carry_ - (m_ - remainder_) : carry_ + remainder_;
    return quotient_ + (extra ? 1 : 0);
  }
  // Length of the previous block, walking backwards from the end (carry 0).
  std::size_t Previous() {
    carry_ = carry_ >= remainder_ ? carry_ - remainder_ : carry_ + (m_ - remainder_);
    return quotient_ + (remainder_ != 0 && carry_ >= m_ - remainder_ ? 1 : 0);
  }

 private:
  std::size_t m_;
  std::size_t quotient_;
  std::size_t remainder_;
  std::size_t carry_ = 0;
};

constexpr float kUnreachable = std::numeric_limits<float>::infinity();

struct alignas(16) StateCosts {
  std::array<float, kStates> cost;
};

#if defined(QUARROW_TRELLIS_SSE2)

// Lane t of the result is lane t ^ L of v.
template <int L>
inline __m128 XorLanes(__m128 v) {
  if constexpr (L == 0) return v;
  if constexpr (L == 1) return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
  if constexpr (L == 2) return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2));
  if constexpr (L == 3) return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

// One trellis step: next[s] = min(old[s] + c0, old[s ^ column] + c1), with a
// path bit set where the y = 1 branch won (strictly, so ties keep y = 0).
template <int L>
inline void Step(const float* old_costs, float* new_costs, unsigned column, float c0, float c1,
                 std::uint64_t* path) {
  const __m128 add0 = _mm_set1_ps(c0);
  const __m128 add1 = _mm_set1_ps(c1);
  const unsigned vector_xor = column >> 2;
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  for (unsigned v = 0; v < 16; ++v) {
    const __m128 stay = _mm_add_ps(_mm_load_ps(old_costs + 4 * v), add0);
    const __m128 flip = _mm_add_ps(XorLanes<L>(_mm_load_ps(old_costs + 4 * (v ^ vector_xor))), add1);
    _mm_store_ps(new_costs + 4 * v, _mm_min_ps(stay, flip));
    low |= static_cast<std::uint64_t>(_mm_movemask_ps(_mm_cmplt_ps(flip, stay))) << (4 * v);
  }
  for (unsigned v = 16; v < 32; ++v) {
    const __m128 stay = _mm_add_ps(_mm_load_ps(old_costs + 4 * v), add0);
    const __m128 flip = _mm_add_ps(XorLanes<L>(_mm_load_ps(old_costs + 4 * (v ^ vector_xor))), add1);
    _mm_store_ps(new_costs + 4 * v, _mm_min_ps(stay, flip));
    high |= static_cast<std::uint64_t>(_mm_movemask_ps(_mm_cmplt_ps(flip, stay))) << (4 * (v - 16));
  }
  path[0] = low;
  path[1] = high;
}

inline void StepAny(const float* old_costs, float* new_costs, unsigned column, float c0, float c1,
                    std::uint64_t* path) {
  switch (column & 3u) {
    case 0: Step<0>(old_costs, new_costs, column, c0, c1, path); break;
    case 1: Step<1>(old_costs, new_costs, column, c0, c1, path); break;
    case 2: Step<2>(old_costs, new_costs, column, c0, c1, path); break;
    default: Step<3>(old_costs, new_costs, column, c0, c1, path); break;
  }
}

// The end of block i: row i leaves the band and must equal message bit
// `bit`, so state s' (rows i+1..i+h) continues state 2s' + bit; the new top
// row starts at 0, leaving states 64..127 unreachable. The least cost is taken
// off every state so the float costs stay small whatever the length.
inline void Shift(const float* old_costs, float* new_costs, unsigned bit) {
  __m128 least = _mm_set1_ps(kUnreachable);
  for (unsigned u = 0; u < 16; ++u) {
    const __m128 a = _mm_load_ps(old_costs + 8 * u);
    const __m128 b = _mm_load_ps(old_costs + 8 * u + 4);
    const __m128 kept = bit != 0 ? _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)) : _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    _mm_store_ps(new_costs + 4 * u, kept);
    least = _mm_min_ps(least, kept);
  }
  least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(2, 3, 0, 1)));
  least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
  for (unsigned u = 0; u < 16; ++u)
    _mm_store_ps(new_costs + 4 * u, _mm_sub_ps(_mm_load_ps(new_costs + 4 * u), least));
  const __m128 none = _mm_set1_ps(kUnreachable);
  for (unsigned u = 16; u < 32; ++u) _mm_store_ps(new_costs + 4 * u, none);
}

#else

inline void StepAny(const float* old_costs, float* new_costs, unsigned column, float c0, float c1,
                    std::uint64_t* path) {
  for (unsigned half = 0; half < 2; ++half) {
    std::uint64_t bits = 0;
    for (unsigned t = 0; t < 64; ++t) {
      const unsigned s = 64 * half + t;
      const float stay = old_costs[s] + c0;
      const float flip = old_costs[s ^ column] + c1;
      new_costs[s] = flip < stay ? flip : stay;
      bits |= static_cast<std::uint64_t>(flip < stay ? 1 : 0) << t;
    }
    path[half] = bits;
  }
}

inline void Shift(const float* old_costs, float* new_costs, unsigned bit) {
  float least = kUnreachable;
  for (unsigned s = 0; s < kStates / 2; ++s) {
    new_costs[s] = old_costs[2 * s + bit];
    least = std::min(least, new_costs[s]);
  }
  for (unsigned s = 0; s < kStates / 2; ++s) new_costs[s] -= least;
  for (unsigned s = kStates / 2; s < kStates; ++s) new_costs[s] = kUnreachable;
}

#endif

}  // namespace

std::size_t SubmatrixWidth(std::size_t n, std::size_t m) { return n / m + (n % m != 0 ? 1 : 0); }

std::size_t EmbedMemoryBytes(std::size_t n) { return n * (kStates / 8) + 4 * kStates * sizeof(float); }

double Embed(std::span<const std::uint8_t> cover_bits, std::span<const float> costs,
             std::span<const std::uint8_t> message_bits, std::span<const std::uint8_t> columns,
             std::span<std::uint8_t> stego_bits) {
  const std::size_t n = cover_bits.size();
  if (costs.size() != n || stego_bits.size() != n) throw std::invalid_argument("trellis: span sizes differ");
  const std::size_t m = message_bits.size();
  CheckShape(n, m, columns);
  for (const float c : costs)
    if (!(c >= 0.0f)) throw std::invalid_argument("trellis: a cost is negative or NaN");

  const auto paths = std::make_unique_for_overwrite<std::uint64_t[]>(2 * n);
  StateCosts buffers[2];
  float* old_costs = buffers[0].cost.data();
  float* new_costs = buffers[1].cost.data();
  std::fill_n(old_costs, kStates, kUnreachable);
  old_costs[0] = 0.0f;

  Blocks blocks(n, m);
  std::size_t j = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t width = blocks.Next();
    for (std::size_t k = 0; k < width; ++k, ++j) {
      // Wet costs are held at kWetCost so that a path through them stays
      // finite and distinct from an unreachable state.
      const float c = std::min(costs[j], kWetCost);
      const bool one = (cover_bits[j] & 1u) != 0;
      StepAny(old_costs, new_costs, columns[k], one ? c : 0.0f, one ? 0.0f : c, &paths[2 * j]);
      std::swap(old_costs, new_costs);
    }
    Shift(old_costs, new_costs, message_bits[i] & 1u);
    std::swap(old_costs, new_costs);
  }

  // The bits left in the state belong to cut-off rows: any reachable state
  // ends a valid path.
  unsigned state = static_cast<unsigned>(std::min_element(old_costs, old_costs + kStates) - old_costs);
  double total = 0.0;
  Blocks back(n, m);
  for (std::size_t i = m; i-- > 0;) {
    state = ((state << 1) | (message_bits[i] & 1u)) & (kStates - 1);
    const std::size_t width = back.Previous();
    for (std::size_t k = width; k-- > 0;) {
      --j;
      const unsigned y = static_cast<unsigned>(paths[2 * j + (state >> 6)] >> (state & 63u)) & 1u;
      stego_bits[j] = static_cast<std::uint8_t>(y);
      if (y != 0) state ^= columns[k];
      if (y != (cover_bits[j] & 1u)) total += static_cast<double>(costs[j]);
    }
  }
  return total;
}

void Extract(std::span<const std::uint8_t> stego_bits, std::size_t message_bit_count,
             std::span<const std::uint8_t> columns, std::span<std::uint8_t> message_bits) {
  const std::size_t n = stego_bits.size();
  const std::size_t m = message_bit_count;
  if (message_bits.size() != m) throw std::invalid_argument("trellis: message span size differs from bit count");
  CheckShape(n, m, columns);
  Blocks blocks(n, m);
  std::size_t j = 0;
  unsigned accumulator = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t block = blocks.Next();
    for (std::size_t k = 0; k < block; ++k, ++j)
      if ((stego_bits[j] & 1u) != 0) accumulator ^= columns[k];
    message_bits[i] = static_cast<std::uint8_t>(accumulator & 1u);
    accumulator >>= 1;
  }
}

}  // namespace quarrow::codec::trellis
