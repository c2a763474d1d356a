#pragma once
// Syndrome-trellis codes: binary linear codes with a banded parity-check
// matrix, decoded by the Viterbi algorithm, that carry m message bits in n
// cover bits while changing as little total cost as the message allows.
// Standard library only.
//
// The parity-check matrix H (m rows, one for each message bit; n columns, one
// for each cover element) is built from one submatrix Ĥ of kHeight rows and
// W = ceil(n / m) columns, given as `columns`: columns[k] is Ĥ's column k as a
// number 1..127 whose bit b (value 2^b) is Ĥ's row b, bit 0 the top row.
//
//   * Message bit i (0 <= i < m) owns the block of
//       w_i = floor((i + 1) * n / m) - floor(i * n / m)
//     consecutive elements starting at s_i = floor(i * n / m); every w_i is
//     floor(n / m) or ceil(n / m) <= W, and the blocks tile 0..n-1 exactly.
//   * Element j = s_i + k (0 <= k < w_i) has H[i + b][j] = bit b of columns[k]
//     for b = 0 .. kHeight-1; rows i + b > m - 1 are cut off (do not exist).
//     Every other entry of H is 0.
//   * The syndrome of bits y_0 .. y_{n-1} is message bit
//       m_r = XOR over j of (H[r][j] AND y_j),  r = 0 .. m-1.
//
// Equivalently, reading y in order: keep an accumulator a = 0; for each block
// i, for each k, if y_{s_i + k} = 1 then a ^= columns[k]; at the block's
// end m_i = a & 1 and a >>= 1. (Bits still in a at the end are the cut rows.)
//
// Callers should pass columns with bits 0 and kHeight-1 both set (the usual
// choice for good codes); these functions only require 1..127.

#include <cstddef>
#include <cstdint>
#include <span>

namespace quarrow::codec::trellis {

// Constraint height h: the band of H is h rows tall and the trellis has 2^h
// states.
inline constexpr int kHeight = 7;
inline constexpr int kStates = 1 << kHeight;

// A cost at or above this (+infinity included) marks a "wet" element: Embed
// changes wet elements only when no stego sequence avoids them all, and then
// as few as it can; its result counts their true costs (possibly +infinity),
// so a result >= kWetCost tells the caller a wet element had to change.
inline constexpr float kWetCost = 1e10f;

// W = ceil(n / m), the columns of Ĥ a code of these sizes uses. m >= 1.
std::size_t SubmatrixWidth(std::size_t n, std::size_t m);

// Bytes of path memory Embed allocates for n elements: n * 2^h bits, one bit
// per state and element (16 bytes an element at h = 7), plus a few kB of state
// costs.
std::size_t EmbedMemoryBytes(std::size_t n);

// Finds stego bits y (each 0 or 1, written to stego_bits) with H * y = message
// (as defined above) and the least total of costs[j] over the positions j
// where y_j != cover_bits[j]; returns that total (summed in double).
//
// Inputs: n = cover_bits.size() = costs.size() = stego_bits.size(); m =
// message_bits.size() with 1 <= m <= n; columns.size() >= SubmatrixWidth(n, m)
// with every column used in 1..127; cover and message bits 0 or 1 (only the
// lowest bit is read); costs >= 0, finite or +infinity (see kWetCost; not NaN).
// Any breach throws std::invalid_argument and writes nothing. Ties between
// equal-cost sequences are broken deterministically (same inputs, same y).
// Near-optimal rather than exact when the costs span more than about six
// decimal orders within a few blocks (the path costs are float).
//
// stego_bits may be the very span of cover_bits (changed in place); no other
// overlap is allowed. Memory: EmbedMemoryBytes(n) (std::bad_alloc when not
// available). Safe to run on several threads at once for different outputs.
double Embed(std::span<const std::uint8_t> cover_bits, std::span<const float> costs,
             std::span<const std::uint8_t> message_bits, std::span<const std::uint8_t> columns,
             std::span<std::uint8_t> stego_bits);

// Writes the syndrome H * y of stego_bits (only the lowest bit of each is
// read) into message_bits[0 .. message_bit_count-1]. Same shape rules as
// Embed: 1 <= message_bit_count <= stego_bits.size(), message_bits.size() ==
// message_bit_count, columns.size() >= SubmatrixWidth and used columns in
// 1..127; otherwise std::invalid_argument and nothing written. No allocation.
void Extract(std::span<const std::uint8_t> stego_bits, std::size_t message_bit_count,
             std::span<const std::uint8_t> columns, std::span<std::uint8_t> message_bits);

// For tests and benchmarks: Embed with a chosen inner loop. Every available
// loop gives the same stego bits and cost; kAuto (what Embed uses) picks the
// fastest the processor has. An unavailable one throws std::invalid_argument.
namespace detail {
enum class Kernel { kAuto, kPortable, kSse2, kAvx2 };
bool KernelAvailable(Kernel kernel);
double EmbedWith(Kernel kernel, std::span<const std::uint8_t> cover_bits, std::span<const float> costs,
                 std::span<const std::uint8_t> message_bits, std::span<const std::uint8_t> columns,
                 std::span<std::uint8_t> stego_bits);
}  // namespace detail

}  // namespace quarrow::codec::trellis
