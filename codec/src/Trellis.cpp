#include "codec/Trellis.h"

#include <stdexcept>

namespace quarrow::codec::trellis {

namespace {

void CheckShape(std::size_t n, std::size_t m, std::span<const std::uint8_t> columns) {
  if (m < 1 || m > n) throw std::invalid_argument("trellis: message bits must be 1..element count");
  const std::size_t width = SubmatrixWidth(n, m);
  if (columns.size() < width) throw std::invalid_argument("trellis: fewer submatrix columns than ceil(n/m)");
  for (std::size_t k = 0; k < width; ++k)
    if (columns[k] == 0 || columns[k] >= kStates) throw std::invalid_argument("trellis: submatrix column outside 1..127");
}

}  // namespace

std::size_t SubmatrixWidth(std::size_t n, std::size_t m) { return n / m + (n % m != 0 ? 1 : 0); }

std::size_t EmbedMemoryBytes(std::size_t n) { return n * (kStates / 8) + 4 * kStates * sizeof(float); }

double Embed(std::span<const std::uint8_t> cover_bits, std::span<const float> costs,
             std::span<const std::uint8_t> message_bits, std::span<const std::uint8_t> columns,
             std::span<std::uint8_t> stego_bits) {
  const std::size_t n = cover_bits.size();
  if (costs.size() != n || stego_bits.size() != n) throw std::invalid_argument("trellis: span sizes differ");
  CheckShape(n, message_bits.size(), columns);
  throw std::logic_error("trellis: Embed not built yet");
}

void Extract(std::span<const std::uint8_t> stego_bits, std::size_t message_bit_count,
             std::span<const std::uint8_t> columns, std::span<std::uint8_t> message_bits) {
  const std::size_t n = stego_bits.size();
  const std::size_t m = message_bit_count;
  if (message_bits.size() != m) throw std::invalid_argument("trellis: message span size differs from bit count");
  CheckShape(n, m, columns);
  // The block starts floor(i*n/m) advance by n/m plus a carry from the
  // remainder, which keeps the arithmetic exact for every n.
  const std::size_t quotient = n / m;
  const std::size_t remainder = n % m;
  std::size_t carry = 0;
  std::size_t j = 0;
  unsigned accumulator = 0;
  for (std::size_t i = 0; i < m; ++i) {
    std::size_t block = quotient;
    carry += remainder;
    if (carry >= m) {
      carry -= m;
      ++block;
    }
    for (std::size_t k = 0; k < block; ++k, ++j)
      if ((stego_bits[j] & 1u) != 0) accumulator ^= columns[k];
    message_bits[i] = static_cast<std::uint8_t>(accumulator & 1u);
    accumulator >>= 1;
  }
}

}  // namespace quarrow::codec::trellis
