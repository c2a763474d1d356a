#pragma once
// A stand-in for the hidden well's Argon2id, for tests and fuzz targets that
// cannot spend 0.1 s and 64 MiB a run: the same inputs give the same 64
// bytes, different passwords or salts different ones. No protection against
// guessing at all; never for real pictures.

#include <cstdint>
#include <span>
#include <string_view>

#include "seal/HiddenWell.h"
#include "seal/WellPlaces.h"

namespace quarrow::fakes {

inline bool CheapDerivation(std::span<std::uint8_t, seal::kWellKeyBytes> out, std::string_view password,
                            std::span<const std::uint8_t, seal::kWellSaltSize> salt) {
  std::uint64_t h = 0x51A7C0DEu + password.size();
  for (const char c : password) h = seal::WellPlaces::Mix(h ^ static_cast<unsigned char>(c));
  for (const std::uint8_t b : salt) h = seal::WellPlaces::Mix(h ^ (0x100u | b));
  for (std::size_t i = 0; i < out.size(); i += 8) {
    h = seal::WellPlaces::Mix(h + 0x9E3779B97F4A7C15u);
    for (std::size_t k = 0; k < 8; ++k) out[i + k] = static_cast<std::uint8_t>(h >> (8 * k));
  }
  return true;
}

inline seal::WellSettings CheapWell() {
  seal::WellSettings settings;
  settings.derive = CheapDerivation;
  return settings;
}

}  // namespace quarrow::fakes
