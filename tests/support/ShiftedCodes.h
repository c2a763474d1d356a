#pragma once
// The password shift of single codes for tests that build or read frames by
// hand: the key derived from the password on each call, which the program
// itself never needs (it derives the key once per run).

#include <string_view>

#include "codec/PasswordShift.h"

namespace quarrow::testing {

// code: 0..255. Gives (code + the password's key) mod 256.
inline int EncodeByte(int code, std::string_view password) {
  return codec::EncodeByteWithKey(code, codec::PasswordKey(password));
}

// code: 0..255. Gives (code - the password's key) mod 256, never negative.
inline int DecodeByte(int code, std::string_view password) {
  return codec::DecodeByteWithKey(code, codec::PasswordKey(password));
}

}  // namespace quarrow::testing
