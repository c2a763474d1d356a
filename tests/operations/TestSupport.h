#pragma once
// Small helpers shared by the operations tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "FakeServices.h"
#include "ShiftedCodes.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "codec/CodePage.h"
#include "codec/PasswordShift.h"
#include "operations/NoticeTable.h"
#include "operations/Operations.h"

namespace quarrow::fakes {

inline operations::NoticeBox Expected(operations::Notice notice, const operations::NoticeDetail& detail = {}) {
  return operations::NoticeText(notice, detail);
}

inline void ExpectBox(const NoticeRecord& box, const operations::NoticeBox& expected) {
  EXPECT_EQ(box.prompt, expected.prompt);
  EXPECT_EQ(box.title, expected.title);
  EXPECT_EQ(box.icon, expected.icon);
}

// before with the framed text of codes written position by position through
// EmbedCode, the codec's one-triple-at-a-time writer.
inline codec::MemorySurface Embedded(const codec::MemorySurface& before, std::string_view codes,
                                     std::string_view password) {
  codec::MemorySurface s = before;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    codec::EmbedCode(s, static_cast<std::int64_t>(k), quarrow::testing::EncodeByte(static_cast<unsigned char>(codes[k]), password));
  }
  return s;
}

// A message of n characters with some variety in it.
inline std::string Message(std::size_t n) {
  std::string m;
  for (std::size_t i = 0; i < n; ++i) m += static_cast<char>('a' + i % 26);
  return m;
}

}  // namespace quarrow::fakes
