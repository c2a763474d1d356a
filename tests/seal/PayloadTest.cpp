#include <gtest/gtest.h>

#include <zstd.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "seal/Payload.h"

namespace quarrow::seal {
namespace {

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (auto& c : out) {
    c = static_cast<char>(gen() & 0xFF);
  }
  return out;
}

// Lines of a log: compresses many times over, as text files do.
std::string LogLines(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; out.size() < n; ++i) {
    out += "2026-12-26 03:" + std::to_string(10 + i % 50) + " quarrow: saved picture " + std::to_string(i % 97) + " as BMP\n";
  }
  out.resize(n);
  return out;
}

std::string Size8(std::uint64_t v) {
  std::string out;
  for (int i = 0; i < 8; ++i) {
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  return out;
}

// A file record laid out by hand: kind, method, name size, name, size, data.
std::string Record(unsigned char method, std::string_view name, std::uint64_t size, std::string_view data) {
  std::string r;
  r += '\x01';
  r += static_cast<char>(method);
  r += static_cast<char>(name.size());
  r += name;
  r += Size8(size);
  r += data;
  return r;
}

std::string Zstd(std::string_view bytes, bool content_size = true) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, content_size ? 1 : 0);
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  const std::size_t n = ZSTD_compress2(c, out.data(), out.size(), bytes.data(), bytes.size());
  ZSTD_freeCCtx(c);
  out.resize(n);
  return out;
}

TEST(PayloadTest, TextIsKindZeroThenItsBytesExactly) {
  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e\r\n\xF0\x9F\x99\x82";
  const std::string record = EncodeText(utf8);
  EXPECT_EQ(record, std::string(1, '\0') + utf8);
  const DecodedPayload back = DecodePayload(record);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.kind, PayloadKind::Text);
  EXPECT_EQ(back.text, utf8);
  EXPECT_TRUE(DecodePayload(std::string(1, '\0')).ok());
}

TEST(PayloadTest, FilesComeBackByteForByteUnderTheirName) {
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    Compression method;
  };
  const std::vector<Case> cases = {
      {"empty", "empty.bin", "", Compression::Stored},
      {"one byte", "a", "x", Compression::Stored},
      {"random", "key.bin", RandomBytes(100000, 1), Compression::Stored},
      {"log, non-ASCII name", "Journal d'\xC3\xA9t\xC3\xA9 \xD0\x96.txt", LogLines(100000), Compression::Zstd},
      {"longest name", std::string(255, 'n'), "abc", Compression::Stored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EncodeResult made = EncodeFile(c.name, c.bytes, 1 << 20);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made.method, c.method);
    EXPECT_EQ(static_cast<unsigned char>(made.record[1]), static_cast<unsigned char>(c.method));
    const DecodedPayload back = DecodePayload(made.record);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.kind, PayloadKind::File);
    EXPECT_EQ(back.name, c.name);
    EXPECT_EQ(back.bytes, c.bytes);
  }
}

TEST(PayloadTest, StoredRecordIsLaidOutAsDocumented) {
  const EncodeResult made = EncodeFile("k.pem", "KEY", 100);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.record, Record(0, "k.pem", 3, "KEY"));
  EXPECT_EQ(made.record.size(), FileRecordOverhead(5) + 3);
}

TEST(PayloadTest, ACompressibleFileThreeTimesTheRoomFits) {
  const std::size_t capacity = std::size_t{64} * 1024;
  const std::string log = LogLines(3 * capacity);
  const EncodeResult made = EncodeFile("big.log", log, capacity);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.method, Compression::Zstd);
  EXPECT_LE(made.record.size(), capacity);
  EXPECT_EQ(DecodePayload(made.record).bytes, log);
}

TEST(PayloadTest, AFileThatFitsNeitherWayIsTooLarge) {
  const std::size_t capacity = 4096;
  const std::size_t room = capacity - FileRecordOverhead(5);
  const EncodeResult over = EncodeFile("r.bin", RandomBytes(room + 1, 2), capacity);
  EXPECT_EQ(over.error, EncodeError::TooLarge);
  EXPECT_EQ(over.least_record_bytes, capacity + 1);
  const EncodeResult log = EncodeFile("r.bin", LogLines(100 * capacity), capacity);
  EXPECT_EQ(log.error, EncodeError::TooLarge);
  EXPECT_GT(log.least_record_bytes, capacity);
  EXPECT_LT(log.least_record_bytes, 100 * capacity);
  // Exactly the room, stored, fits to the byte.
  const EncodeResult exact = EncodeFile("r.bin", RandomBytes(room, 3), capacity);
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact.record.size(), capacity);
  EXPECT_EQ(EncodeFile("r.bin", "", FileRecordOverhead(5) - 1).error, EncodeError::TooLarge);
}

TEST(PayloadTest, EncodingRefusesNamesThatAreNotOneBaseName) {
  for (const std::string& name : {std::string(), std::string(256, 'n'), std::string("a/b"), std::string("a\0b", 3)}) {
    SCOPED_TRACE(name.size());
    EXPECT_EQ(EncodeFile(name, "x", 1000).error, EncodeError::BadName);
  }
}

TEST(PayloadTest, EveryCutRecordIsRefused) {
  for (const std::string& whole : {EncodeFile("notes.txt", LogLines(5000), 100000).record,
                                   EncodeFile("noise", RandomBytes(300, 4), 100000).record}) {
    ASSERT_TRUE(DecodePayload(whole).ok());
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_FALSE(DecodePayload(std::string_view(whole).substr(0, cut)).ok());
    }
  }
}

TEST(PayloadTest, LyingAndHostileRecordsAreRefused) {
  const std::string log = LogLines(5000);
  const std::string frame = Zstd(log);
  struct Case {
    const char* what;
    std::string record;
    DecodeError error;
  };
  const std::vector<Case> cases = {
      {"unknown kind", "\x02" "abc", DecodeError::UnknownKind},
      {"kind FF", "\xFF", DecodeError::UnknownKind},
      {"unknown method", Record(2, "a", 1, "x"), DecodeError::UnknownMethod},
      {"name runs past the end", std::string("\x01\x00\xFF" "abc", 6), DecodeError::Truncated},
      {"stored, size one more", Record(0, "a", 4, "abc"), DecodeError::SizeMismatch},
      {"stored, size one less", Record(0, "a", 2, "abc"), DecodeError::SizeMismatch},
      {"stored, size 2^64-1", Record(0, "a", ~std::uint64_t{0}, "abc"), DecodeError::TooLarge},
      {"just above the limit", Record(1, "a", kMaxFileBytes + 1, frame), DecodeError::TooLarge},
      {"zstd states less than the frame", Record(1, "a", log.size() - 1, frame), DecodeError::SizeMismatch},
      {"zstd states more than the frame", Record(1, "a", log.size() + 1, frame), DecodeError::SizeMismatch},
      {"zstd states a gigabyte", Record(1, "a", kMaxFileBytes, frame), DecodeError::SizeMismatch},
      {"zstd frame without its size", Record(1, "a", log.size(), Zstd(log, false)), DecodeError::Corrupt},
      {"zstd frame then a byte", Record(1, "a", log.size(), frame + "x"), DecodeError::Corrupt},
      {"two zstd frames", Record(1, "a", 2 * log.size(), frame + frame), DecodeError::SizeMismatch},
      {"not zstd at all", Record(1, "a", 3, "abcdefgh"), DecodeError::Corrupt},
      {"zstd, no data", Record(1, "a", 0, ""), DecodeError::Corrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedPayload back = DecodePayload(c.record);
    EXPECT_EQ(back.error, c.error);
    EXPECT_TRUE(back.bytes.empty());
    EXPECT_TRUE(back.name.empty());
  }
}

TEST(PayloadTest, ABombIsRefusedAtTheCallersLimitBeforeDecompressing) {
  // 16 MiB of zeros pack into a few hundred bytes.
  const std::string zeros(16u << 20, '\0');
  const std::string frame = Zstd(zeros);
  ASSERT_LT(frame.size(), 2000u);
  const std::string record = Record(1, "z", zeros.size(), frame);
  EXPECT_EQ(DecodePayload(record, (16u << 20) - 1).error, DecodeError::TooLarge);
  // A limit above the library's is still the library's.
  EXPECT_EQ(DecodePayload(Record(1, "z", kMaxFileBytes + 1, frame), ~std::uint64_t{0}).error, DecodeError::TooLarge);
  const DecodedPayload back = DecodePayload(record, 16u << 20);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.bytes.size(), zeros.size());
}

TEST(PayloadTest, NameBytesComeBackAsStoredForTheCallerToJudge) {
  const std::string hostile("../\x01\0.", 6);
  const DecodedPayload back = DecodePayload(Record(0, hostile, 1, "x"));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.name, hostile);
  const DecodedPayload empty = DecodePayload(Record(0, "", 1, "x"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.name, "");
}

}  // namespace
}  // namespace quarrow::seal
