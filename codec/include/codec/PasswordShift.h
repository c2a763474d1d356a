#pragma once
// The password shift: every character code is moved by one key 0..255 that
// the password gives. There are only 256 keys, so this hides a message from a
// casual look; it is not encryption.

#include <string_view>

namespace quarrow::codec {

// password: code-page text (one byte a character), taken as typed, spaces
// included. Gives 0..255; the empty password gives 0. Any length is exact:
// only the low 8 bits of the running value reach the key, and those do not
// depend on the higher ones, so wrapping arithmetic gives the same key.
int PasswordKey(std::string_view password);

// code: 0..255. Gives (code + key) mod 256.
int EncodeByteWithKey(int code, int key);
// code: 0..255. Gives (code - key) mod 256, never negative.
int DecodeByteWithKey(int code, int key);

}  // namespace quarrow::codec
