#include "seal/WellPlaces.h"

#include <algorithm>
#include <bit>

namespace quarrow::seal {

WellPlaces::WellPlaces(std::uint64_t n, const std::array<std::uint64_t, kRounds>& keys) : n_(n), keys_(keys) {
  const int bits = std::max(2, static_cast<int>(std::bit_width(n > 0 ? n - 1 : 0)));
  lo_ = bits / 2;
  lo_mask_ = (std::uint64_t{1} << lo_) - 1;
  hi_mask_ = (std::uint64_t{1} << (bits - lo_)) - 1;
}

}  // namespace quarrow::seal
