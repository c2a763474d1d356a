#pragma once
// The keyed order in which a hidden well (version 2 of the sealed format,
// docs/hidden-well-format.md) visits the channel values of a picture: a
// bijection of 0 .. n-1 computed one index at a time, so no table of n
// entries is needed and any range of indexes can be worked on its own thread.
//
// Construction (all arithmetic on unsigned 64-bit integers, wrapping):
//   Mix(z): z ^= z >> 30; z *= 0xBF58476D1CE4E5B9; z ^= z >> 27;
//           z *= 0x94D049BB133111EB; z ^= z >> 31.
//   b = max(2, bits of n - 1) (the least b with 2^b >= n), lo = b / 2 (floor),
//   hi = b - lo. An index x < 2^b is split into A = x >> lo (hi bits) and
//   B = x & (2^lo - 1). Round r = 0 .. 5 with round key k_r:
//     r even: A ^= Mix(B ^ k_r) & (2^hi - 1);  r odd: B ^= Mix(A ^ k_r) & (2^lo - 1).
//   E(x) = (A << lo) | B after the six rounds, a bijection of 0 .. 2^b - 1.
//   Place(j) = E(j), E(E(j)), ... the first value below n (cycle walking).
//
// The places are not what keeps a message secret (the encryption does), but
// they must be spread evenly and chosen by the key.

#include <array>
#include <cstdint>

namespace quarrow::seal {

class WellPlaces {
 public:
  static constexpr int kRounds = 6;

  // n >= 1 values; keys: the six round keys.
  WellPlaces(std::uint64_t n, const std::array<std::uint64_t, kRounds>& keys);

  static constexpr std::uint64_t Mix(std::uint64_t z) {
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9u;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBu;
    z ^= z >> 31;
    return z;
  }

  // The value at sequence index j, 0 <= j < n (undefined for others).
  std::uint64_t Place(std::uint64_t j) const {
    std::uint64_t x = j;
    do {
      x = Encrypt(x);
    } while (x >= n_);
    return x;
  }

 private:
  std::uint64_t Encrypt(std::uint64_t x) const {
    std::uint64_t a = x >> lo_;
    std::uint64_t b = x & lo_mask_;
    for (std::size_t r = 0; r < keys_.size(); r += 2) {
      a ^= Mix(b ^ keys_[r]) & hi_mask_;
      b ^= Mix(a ^ keys_[r + 1]) & lo_mask_;
    }
    return a << lo_ | b;
  }

  std::uint64_t n_;
  std::array<std::uint64_t, kRounds> keys_;
  int lo_;
  std::uint64_t lo_mask_;
  std::uint64_t hi_mask_;
};

}  // namespace quarrow::seal
