#include "codec/PasswordShift.h"

#include <cstdint>

namespace quarrow::codec {

int PasswordKey(std::string_view password) {
  const auto n = static_cast<std::uint32_t>(password.size());
  std::uint32_t r = 0;
  for (const char ch : password) {
    r = (r + static_cast<unsigned char>(ch)) ^ n;
  }
  return static_cast<int>(r & 0xFFu);
}

int EncodeByteWithKey(int code, int key) { return (code + key) & 0xFF; }

int DecodeByteWithKey(int code, int key) {
  const int d = code - key;
  return d < 0 ? d + 256 : d;
}

}  // namespace quarrow::codec
