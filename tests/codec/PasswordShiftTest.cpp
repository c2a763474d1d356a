#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShiftedCodes.h"
#include "codec/PasswordShift.h"

namespace quarrow::codec {
namespace {

using quarrow::testing::DecodeByte;
using quarrow::testing::EncodeByte;

TEST(PasswordShiftTest, Keys) {
  const auto two = [](int a1, int a2) { return (((a1 ^ 2) + a2) ^ 2) % 256; };
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 0},
      {"A", 'A' ^ 1},
      {"a", 'a' ^ 1},
      {"\xFF", 0xFE},
      {"ab", two('a', 'b')},
      {"\xFF\xFF", two(0xFF, 0xFF)},
      {" ", ' ' ^ 1},
      {"  ", two(' ', ' ')},
      {"   ", ((((' ' ^ 3) + ' ') ^ 3) + ' ') ^ 3},
  };
  for (const auto& [password, key] : cases) EXPECT_EQ(PasswordKey(password), key) << '"' << password << '"';
  EXPECT_NE(PasswordKey("pass"), PasswordKey("pass "));
}

// Beyond 46,213 characters the running value would leave 32 bits; the key
// must still be the exact value mod 256.
TEST(PasswordShiftTest, LongPasswordsKeepTheExactKey) {
  const std::string password(100000, '\xFF');
  long long r = 0;
  const long long n = static_cast<long long>(password.size());
  for (const char ch : password) r = (r + static_cast<unsigned char>(ch)) ^ n;
  EXPECT_EQ(PasswordKey(password), static_cast<int>(r % 256));
}

TEST(PasswordShiftTest, DecodeUndoesEncodeForEveryCode) {
  for (const std::string password : {"", "A", "ab", "   ", "pass word", "\xE9t\xE9", "s3cret "}) {
    for (int code = 0; code < 256; ++code) {
      const int stored = EncodeByte(code, password);
      ASSERT_GE(stored, 0);
      ASSERT_LE(stored, 255);
      EXPECT_EQ(DecodeByte(stored, password), code) << '"' << password << "\" " << code;
    }
  }
}

TEST(PasswordShiftTest, WrapAround) {
  for (int key = 1; key < 256; ++key) {
    EXPECT_EQ(EncodeByteWithKey(256 - key, key), 0);
    EXPECT_EQ(DecodeByteWithKey(0, key), 256 - key);
  }
  EXPECT_EQ(EncodeByte(200, ""), 200);
}

}  // namespace
}  // namespace quarrow::codec
