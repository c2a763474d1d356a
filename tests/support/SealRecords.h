#pragma once
// Sizes and records of the seal's formats as tests and fuzz targets check
// them; the program builds its records through the payload's encoders.

#include <cstdint>
#include <string>
#include <string_view>

#include "seal/Payload.h"
#include "seal/Seal.h"

namespace quarrow::testing {

// Bytes of a version 1 seal of a message of utf8_bytes bytes.
constexpr std::int64_t SealedSize(std::int64_t utf8_bytes) {
  return utf8_bytes + static_cast<std::int64_t>(seal::kOverhead);
}

// The text record of a message: 00 followed by its UTF-8 bytes.
inline std::string TextRecord(std::string_view utf8) { return seal::EncodeText(utf8); }

}  // namespace quarrow::testing
