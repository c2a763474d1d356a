#pragma once
// What the fuzz targets that can reach Open skip: a seal whose header the
// opener accepts but whose key would cost more than a fuzz run affords.

#include <cstdint>
#include <optional>
#include <string_view>

#include "seal/Seal.h"

namespace quarrow::fuzzing {

// KiB of Argon2id memory times passes that one input may spend.
inline constexpr std::uint64_t kMostWorkTried = 512;

// True for whole seals whose accepted cost is above kMostWorkTried; Open
// would spend it, and nothing else of the input would be tried meanwhile.
inline bool TooCostlyToOpen(std::string_view bytes) {
  if (bytes.size() < seal::kOverhead) return false;
  const std::optional<seal::KdfCost> cost = seal::HeaderCost(bytes);
  return cost && seal::CostAccepted(*cost) && std::uint64_t{cost->memory_kib} * cost->passes > kMostWorkTried;
}

}  // namespace quarrow::fuzzing
