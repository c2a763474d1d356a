#include "codec/Trellis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

// SSE2 is part of every x86-64 processor; AVX2 is used only where the
// processor reports it at run time. Elsewhere the portable loop runs, and all
// of them give the same stego bits.
#if defined(__SSE2__) && !defined(QUARROW_TRELLIS_PORTABLE)
#include <emmintrin.h>
#define QUARROW_TRELLIS_SSE2 1
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUARROW_TRELLIS_AVX2 1
#endif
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

// The float path costs get the least state cost taken off once this many
// elements have passed, so they stay small (and precise) whatever the length.
constexpr std::size_t kRenormaliseElements = 16;

struct alignas(32) StateCosts {
  std::array<float, kStates> cost;
};

// Each kernel gives one trellis step and one block end:
//
// Step: next[s] = min(old[s] + c0, old[s ^ column] + c1) for every state s,
// with path bit s set where the y = 1 branch won (strictly, so ties keep
// y = 0). Every kernel does the same float operations in the same order, so
// all give the same result bit for bit.
//
// Shift, the end of block i: row i leaves the band and must equal message
// bit `bit`, so state s' (rows i+1..i+h) continues state 2s' + bit; the new
// bottom row starts at 0, leaving states 64..127 unreachable.

// Groups of eight states: state 8g + t continues from 8(g ^ (column >> 3)) +
// (t ^ L) on the y = 1 branch, L = column & 7. With L fixed at compile time the
// eight lanes are fixed-length loops a compiler can vectorise on any target.
template <unsigned L>
void PortableStep(const float* old_costs, float* new_costs, unsigned column, float c0, float c1,
                  std::uint64_t* path) {
  const std::size_t group_xor = column >> 3;
  std::uint64_t words[2] = {0, 0};
  for (std::size_t g = 0; g < kStates / 8; ++g) {
    const float* here = old_costs + 8 * g;
    const float* there = old_costs + 8 * (g ^ group_xor);
    float* next = new_costs + 8 * g;
    unsigned bits = 0;
    for (unsigned t = 0; t < 8; ++t) {
      const float stay = here[t] + c0;
      const float flip = there[t ^ L] + c1;
      next[t] = flip < stay ? flip : stay;
      bits |= (flip < stay ? 1u : 0u) << t;
    }
    words[g / 8] |= static_cast<std::uint64_t>(bits) << (8 * (g % 8));
  }
  path[0] = words[0];
  path[1] = words[1];
}

struct PortableKernel {
  static void Step(const float* old_costs, float* new_costs, unsigned column, float c0, float c1,
                   std::uint64_t* path) {
    switch (column & 7u) {
      case 0: PortableStep<0>(old_costs, new_costs, column, c0, c1, path); break;
      case 1: PortableStep<1>(old_costs, new_costs, column, c0, c1, path); break;
      case 2: PortableStep<2>(old_costs, new_costs, column, c0, c1, path); break;
      case 3: PortableStep<3>(old_costs, new_costs, column, c0, c1, path); break;
      case 4: PortableStep<4>(old_costs, new_costs, column, c0, c1, path); break;
      case 5: PortableStep<5>(old_costs, new_costs, column, c0, c1, path); break;
      case 6: PortableStep<6>(old_costs, new_costs, column, c0, c1, path); break;
      default: PortableStep<7>(old_costs, new_costs, column, c0, c1, path); break;
    }
  }
  static void Shift(const float* old_costs, float* new_costs, unsigned bit, bool renormalise) {
    float least = kUnreachable;
    for (unsigned s = 0; s < kStates / 2; ++s) {
      new_costs[s] = old_costs[2 * s + bit];
      least = std::min(least, new_costs[s]);
    }
    if (renormalise)
      for (unsigned s = 0; s < kStates / 2; ++s) new_costs[s] -= least;
    for (unsigned s = kStates / 2; s < kStates; ++s) new_costs[s] = kUnreachable;
  }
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

template <int L>
inline void Sse2Step(const float* old_costs, float* new_costs, unsigned column, float c0, float c1,
                     std::uint64_t* path) {
  const __m128 add0 = _mm_set1_ps(c0);
  const __m128 add1 = _mm_set1_ps(c1);
  const std::size_t vector_xor = column >> 2;
  auto quarter = [&](std::size_t v) {
    const __m128 stay = _mm_add_ps(_mm_load_ps(old_costs + 4 * v), add0);
    const __m128 flip = _mm_add_ps(XorLanes<L>(_mm_load_ps(old_costs + 4 * (v ^ vector_xor))), add1);
    _mm_store_ps(new_costs + 4 * v, _mm_min_ps(stay, flip));
    return _mm_castps_si128(_mm_cmplt_ps(flip, stay));
  };
  // Sixteen states' decisions at a time: the 32-bit masks narrow to bytes
  // (saturating packs keep 0 and -1) and one byte mask gathers them.
  std::uint64_t words[2] = {0, 0};
#pragma GCC unroll 8
  for (std::size_t group = 0; group < 8; ++group) {
    const std::size_t v = 4 * group;
    const __m128i low = _mm_packs_epi32(quarter(v), quarter(v + 1));
    const __m128i high = _mm_packs_epi32(quarter(v + 2), quarter(v + 3));
    const auto bits = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high))));
    words[group / 4] |= bits << (16 * (group % 4));
  }
  path[0] = words[0];
  path[1] = words[1];
}

struct Sse2Kernel {
  static void Step(const float* old_costs, float* new_costs, unsigned column, float c0, float c1,
                   std::uint64_t* path) {
    switch (column & 3u) {
      case 0: Sse2Step<0>(old_costs, new_costs, column, c0, c1, path); break;
      case 1: Sse2Step<1>(old_costs, new_costs, column, c0, c1, path); break;
      case 2: Sse2Step<2>(old_costs, new_costs, column, c0, c1, path); break;
      default: Sse2Step<3>(old_costs, new_costs, column, c0, c1, path); break;
    }
  }
  static void Shift(const float* old_costs, float* new_costs, unsigned bit, bool renormalise) {
    __m128 least = _mm_set1_ps(kUnreachable);
    // Both halves are formed and one kept by a mask, not by a branch on the
    // (random) message bit.
    const __m128 odd = _mm_castsi128_ps(_mm_set1_epi32(bit != 0 ? -1 : 0));
    for (std::size_t u = 0; u < 16; ++u) {
      const __m128 a = _mm_load_ps(old_costs + 8 * u);
      const __m128 b = _mm_load_ps(old_costs + 8 * u + 4);
      const __m128 kept = _mm_or_ps(_mm_and_ps(odd, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
                                    _mm_andnot_ps(odd, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))));
      _mm_store_ps(new_costs + 4 * u, kept);
      least = _mm_min_ps(least, kept);
    }
    if (renormalise) {
      least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(2, 3, 0, 1)));
      least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
      for (std::size_t u = 0; u < 16; ++u)
        _mm_store_ps(new_costs + 4 * u, _mm_sub_ps(_mm_load_ps(new_costs + 4 * u), least));
    }
    const __m128 none = _mm_set1_ps(kUnreachable);
    for (std::size_t u = 16; u < 32; ++u) _mm_store_ps(new_costs + 4 * u, none);
  }
};

#endif

#if defined(QUARROW_TRELLIS_AVX2)

struct Avx2Kernel {
  __attribute__((target("avx2"))) static void Step(const float* old_costs, float* new_costs, unsigned column,
                                                    float c0, float c1, std::uint64_t* path) {
    const __m256 add0 = _mm256_set1_ps(c0);
    const __m256 add1 = _mm256_set1_ps(c1);
    const __m256i lanes = _mm256_xor_si256(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                           _mm256_set1_epi32(static_cast<int>(column & 7u)));
    const std::size_t vector_xor = column >> 3;
    std::uint64_t words[2] = {0, 0};
#pragma GCC unroll 16
    for (std::size_t v = 0; v < 16; ++v) {
      const __m256 stay = _mm256_add_ps(_mm256_load_ps(old_costs + 8 * v), add0);
      const __m256 flip =
          _mm256_add_ps(_mm256_permutevar8x32_ps(_mm256_load_ps(old_costs + 8 * (v ^ vector_xor)), lanes), add1);
      _mm256_store_ps(new_costs + 8 * v, _mm256_min_ps(stay, flip));
      const auto bits = static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(flip, stay, _CMP_LT_OQ))));
      words[v / 8] |= bits << (8 * (v % 8));
    }
    path[0] = words[0];
    path[1] = words[1];
  }
  __attribute__((target("avx2"))) static void Shift(const float* old_costs, float* new_costs, unsigned bit,
                                                     bool renormalise) {
    __m256 least = _mm256_set1_ps(kUnreachable);
    // Lanes bit, bit+2, bit+4, bit+6 of each of two vectors, without a branch
    // on the message bit (which is random, so a branch would mispredict).
    const __m256i keep = _mm256_add_epi32(_mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6),
                                          _mm256_set1_epi32(static_cast<int>(bit)));
#pragma GCC unroll 8
    for (std::size_t u = 0; u < 8; ++u) {
      const __m256 a = _mm256_permutevar8x32_ps(_mm256_load_ps(old_costs + 16 * u), keep);
      const __m256 b = _mm256_permutevar8x32_ps(_mm256_load_ps(old_costs + 16 * u + 8), keep);
      const __m256 kept = _mm256_blend_ps(a, b, 0xF0);
      _mm256_store_ps(new_costs + 8 * u, kept);
      least = _mm256_min_ps(least, kept);
    }
    if (renormalise) {
      __m128 folded = _mm_min_ps(_mm256_castps256_ps128(least), _mm256_extractf128_ps(least, 1));
      folded = _mm_min_ps(folded, _mm_shuffle_ps(folded, folded, _MM_SHUFFLE(2, 3, 0, 1)));
      folded = _mm_min_ps(folded, _mm_shuffle_ps(folded, folded, _MM_SHUFFLE(1, 0, 3, 2)));
      const __m256 spread = _mm256_set1_ps(_mm_cvtss_f32(folded));
      for (std::size_t u = 0; u < 8; ++u)
        _mm256_store_ps(new_costs + 8 * u, _mm256_sub_ps(_mm256_load_ps(new_costs + 8 * u), spread));
    }
    const __m256 none = _mm256_set1_ps(kUnreachable);
    for (std::size_t u = 8; u < 16; ++u) _mm256_store_ps(new_costs + 8 * u, none);
  }
};

#endif

// The forward pass: fills the path bits and returns the cheapest end state.
template <class Kernel>
unsigned Forward(std::span<const std::uint8_t> cover_bits, std::span<const float> costs,
                 std::span<const std::uint8_t> message_bits, std::span<const std::uint8_t> columns,
                 std::uint64_t* paths) {
  const std::size_t n = cover_bits.size();
  const std::size_t m = message_bits.size();
  StateCosts buffers[2];
  float* old_costs = buffers[0].cost.data();
  float* new_costs = buffers[1].cost.data();
  std::fill_n(old_costs, kStates, kUnreachable);
  old_costs[0] = 0.0f;

  Blocks blocks(n, m);
  std::size_t j = 0;
  std::size_t since_renormalised = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t width = blocks.Next();
    for (std::size_t k = 0; k < width; ++k, ++j) {
      // Wet costs are held at kWetCost so that a path through them stays
      // finite and distinct from an unreachable state.
      const float c = std::min(costs[j], kWetCost);
      const bool one = (cover_bits[j] & 1u) != 0;
      Kernel::Step(old_costs, new_costs, columns[k], one ? c : 0.0f, one ? 0.0f : c, &paths[2 * j]);
      std::swap(old_costs, new_costs);
    }
    since_renormalised += width;
    const bool renormalise = since_renormalised >= kRenormaliseElements;
    if (renormalise) since_renormalised = 0;
    Kernel::Shift(old_costs, new_costs, message_bits[i] & 1u, renormalise);
    std::swap(old_costs, new_costs);
  }
  // The bits left in the state belong to cut-off rows: any reachable state
  // ends a valid path.
  return static_cast<unsigned>(std::min_element(old_costs, old_costs + kStates) - old_costs);
}

#if defined(QUARROW_TRELLIS_AVX2)
// flatten pulls Forward and the kernel into one AVX2 function.
__attribute__((target("avx2"), flatten)) unsigned ForwardAvx2(std::span<const std::uint8_t> cover_bits,
                                                               std::span<const float> costs,
                                                               std::span<const std::uint8_t> message_bits,
                                                               std::span<const std::uint8_t> columns,
                                                               std::uint64_t* paths) {
  return Forward<Avx2Kernel>(cover_bits, costs, message_bits, columns, paths);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

std::size_t SubmatrixWidth(std::size_t n, std::size_t m) { return n / m + (n % m != 0 ? 1 : 0); }

std::size_t EmbedMemoryBytes(std::size_t n) { return n * (kStates / 8) + std::size_t{2} * sizeof(StateCosts); }

namespace detail {

bool KernelAvailable(Kernel kernel) {
#if defined(QUARROW_TRELLIS_SSE2)
  constexpr bool kSse2Built = true;
#else
  constexpr bool kSse2Built = false;
#endif
  if (kernel == Kernel::kSse2) return kSse2Built;
#if defined(QUARROW_TRELLIS_AVX2)
  if (kernel == Kernel::kAvx2) return HasAvx2();
#else
  if (kernel == Kernel::kAvx2) return false;
#endif
  return kernel == Kernel::kAuto || kernel == Kernel::kPortable;
}

}  // namespace detail

namespace {

detail::Kernel BestKernel() {
  if (detail::KernelAvailable(detail::Kernel::kAvx2)) return detail::Kernel::kAvx2;
  if (detail::KernelAvailable(detail::Kernel::kSse2)) return detail::Kernel::kSse2;
  return detail::Kernel::kPortable;
}

}  // namespace

double Embed(std::span<const std::uint8_t> cover_bits, std::span<const float> costs,
             std::span<const std::uint8_t> message_bits, std::span<const std::uint8_t> columns,
             std::span<std::uint8_t> stego_bits) {
  return detail::EmbedWith(detail::Kernel::kAuto, cover_bits, costs, message_bits, columns, stego_bits);
}

double detail::EmbedWith(Kernel kernel, std::span<const std::uint8_t> cover_bits, std::span<const float> costs,
                         std::span<const std::uint8_t> message_bits, std::span<const std::uint8_t> columns,
                         std::span<std::uint8_t> stego_bits) {
  if (!KernelAvailable(kernel)) throw std::invalid_argument("trellis: that inner loop is not available here");
  const std::size_t n = cover_bits.size();
  if (costs.size() != n || stego_bits.size() != n) throw std::invalid_argument("trellis: span sizes differ");
  const std::size_t m = message_bits.size();
  CheckShape(n, m, columns);
  for (const float c : costs)
    if (!(c >= 0.0f)) throw std::invalid_argument("trellis: a cost is negative or NaN");

  const auto paths = std::make_unique_for_overwrite<std::uint64_t[]>(2 * n);
  unsigned state = 0;
  switch (kernel == detail::Kernel::kAuto ? BestKernel() : kernel) {
#if defined(QUARROW_TRELLIS_AVX2)
    case detail::Kernel::kAvx2:
      state = ForwardAvx2(cover_bits, costs, message_bits, columns, paths.get());
      break;
#endif
#if defined(QUARROW_TRELLIS_SSE2)
    case detail::Kernel::kSse2:
      state = Forward<Sse2Kernel>(cover_bits, costs, message_bits, columns, paths.get());
      break;
#endif
    default:
      state = Forward<PortableKernel>(cover_bits, costs, message_bits, columns, paths.get());
      break;
  }

  std::size_t j = n;
  double total = 0.0;
  Blocks back(n, m);
  for (std::size_t i = m; i-- > 0;) {
    state = ((state << 1) | (message_bits[i] & 1u)) & (kStates - 1);
    const std::size_t width = back.Previous();
    for (std::size_t k = width; k-- > 0;) {
      --j;
      const unsigned y = static_cast<unsigned>(paths[2 * j + (state >> 6)] >> (state & 63u)) & 1u;
      // The cover bit is read before the stego bit is written: the two spans
      // may be one.
      const unsigned cover = cover_bits[j] & 1u;
      stego_bits[j] = static_cast<std::uint8_t>(y);
      // Masks rather than branches: y is as good as random.
      state ^= columns[k] & (0u - y);
      const double changed = static_cast<double>(costs[j]);
      total += y != cover ? changed : 0.0;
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
    // A mask, not a branch: stego bits are as good as random.
    for (std::size_t k = 0; k < block; ++k, ++j) accumulator ^= columns[k] & (0u - (stego_bits[j] & 1u));
    message_bits[i] = static_cast<std::uint8_t>(accumulator & 1u);
    accumulator >>= 1;
  }
}

}  // namespace quarrow::codec::trellis
