#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sodium.h>

#include "SealRecords.h"
#include "codec/Frame.h"
#include "seal/Seal.h"

namespace quarrow::seal {
namespace {

using quarrow::testing::SealedSize;

// The cheapest cost Argon2id allows: the tests that seal many times are
// about the format, not the key derivation's strength.
const SealSettings kCheap{kLeastCost, {}};

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

std::string FromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

std::string Counting(int from, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) out += static_cast<char>(from + static_cast<int>(i));
  return out;
}

// A random source that hands out the given fields in turn: the test seam
// that fixes the salt and the nonces. It counts its draws and fails the test
// when a draw is asked for past its list or of another size.
struct Fields {
  std::deque<std::string> fields;
  int draws = 0;

  RandomSource Source() {
    return [this](std::span<std::uint8_t> out) {
      ++draws;
      if (fields.empty() || fields.front().size() != out.size()) {
        ADD_FAILURE() << "unexpected draw " << draws << " of " << out.size() << " bytes";
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return;
      }
      std::copy(fields.front().begin(), fields.front().end(), out.begin());
      fields.pop_front();
    };
  }
};

SealSettings With(KdfCost cost, Fields& fields) { return {cost, fields.Source()}; }

std::string SaltOf(std::string_view sealed) { return std::string(sealed.substr(18, kSaltSize)); }
std::string NonceOf(std::string_view sealed) { return std::string(sealed.substr(34, kNonceSize)); }

TEST(SealTest, RoundTripsAnyCharacterAndLineBreaks) {
  const std::vector<std::string> messages = {
      "Hello",
      "Привет, мир",                       // Cyrillic
      "Καλημέρα κόσμε",                    // Greek
      "\xF0\x9F\x91\x8B \xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88",  // emoji, a joined sequence
      "line one\r\nline two\r\n\r\n",
      "€ and ÿ and \xC2\x81",
      std::string("nul\0inside", 10),
      "#end",  // the seal hides it: only the sealed bytes meet the frame
      "",
      std::string(100000, 'x'),
  };
  for (const std::string& message : messages) {
    const SealResult sealed = Seal(message, "pass word", kCheap);
    ASSERT_TRUE(sealed.ok()) << message;
    EXPECT_EQ(sealed.bytes.size(), SealedSize(static_cast<std::int64_t>(message.size())));
    EXPECT_TRUE(IsSealed(sealed.bytes));
    EXPECT_TRUE(codec::ReadsBackWhole(sealed.bytes));
    const OpenResult opened = Open(sealed.bytes, "pass word");
    ASSERT_TRUE(opened.ok()) << message;
    EXPECT_EQ(opened.message, message);
  }
}

TEST(SealTest, EachSealDrawsAFreshSaltAndNonce) {
  const SealResult a = Seal("same", "pw", kCheap);
  const SealResult b = Seal("same", "pw", kCheap);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(SaltOf(a.bytes), SaltOf(b.bytes));
  EXPECT_NE(NonceOf(a.bytes), NonceOf(b.bytes));
}

TEST(SealTest, OnlyTheSamePasswordOpens) {
  const SealResult sealed = Seal("secret", "Tür 7", kCheap);
  ASSERT_TRUE(sealed.ok());
  for (const std::string_view other : {"Tür 7 ", "tür 7", "Tur 7", "", "T\xC3\xBCr7"}) {
    const OpenResult opened = Open(sealed.bytes, other);
    EXPECT_EQ(opened.error, OpenError::WrongPasswordOrDamaged) << other;
    EXPECT_TRUE(opened.message.empty());
  }
  EXPECT_TRUE(Open(sealed.bytes, "Tür 7").ok());
}

// Every byte changed, in one bit, in the high bit or in all bits, is
// refused, and with the error that names what was changed.
TEST(SealTest, EveryFlippedByteIsRefused) {
  const SealResult sealed = Seal("a short message", "pw", kCheap);
  ASSERT_TRUE(sealed.ok());
  for (std::size_t i = 0; i < sealed.bytes.size(); ++i) {
    for (const unsigned flip : {0x01u, 0x80u, 0xFFu}) {
      std::string damaged = sealed.bytes;
      damaged[i] = static_cast<char>(static_cast<unsigned char>(damaged[i]) ^ flip);
      const OpenResult opened = Open(damaged, "pw");
      ASSERT_FALSE(opened.ok()) << "byte " << i << " flip " << flip;
      EXPECT_TRUE(opened.message.empty());
      if (i < 8) {
        EXPECT_EQ(opened.error, OpenError::NotSealed) << i;
      } else if (i == 8) {
        EXPECT_EQ(opened.error, OpenError::UnknownVersion) << i;
      } else if (i == 9) {
        EXPECT_EQ(opened.error, OpenError::UnknownKdf) << i;
      } else if (i < 18) {
        // The cost: more than Open spends, less than the least, or a key
        // that does not match.
        EXPECT_TRUE(opened.error == OpenError::CostTooHigh || opened.error == OpenError::WrongPasswordOrDamaged)
            << i << " " << static_cast<int>(opened.error);
      } else {
        EXPECT_EQ(opened.error, OpenError::WrongPasswordOrDamaged) << i;
      }
    }
  }
}

TEST(SealTest, CutShortAtEveryLengthIsRefused) {
  const SealResult sealed = Seal("cut me", "pw", kCheap);
  ASSERT_TRUE(sealed.ok());
  for (std::size_t n = 0; n < sealed.bytes.size(); ++n) {
    const OpenResult opened = Open(std::string_view(sealed.bytes).substr(0, n), "pw");
    const OpenError expected = n < kSignature.size() ? OpenError::NotSealed
                               : n < kOverhead       ? OpenError::Truncated
                                                     : OpenError::WrongPasswordOrDamaged;
    EXPECT_EQ(opened.error, expected) << n;
    EXPECT_TRUE(opened.message.empty());
  }
  // One byte more than was sealed is damage too.
  EXPECT_EQ(Open(sealed.bytes + "x", "pw").error, OpenError::WrongPasswordOrDamaged);
}

TEST(SealTest, UnknownVersionIsToldEvenWhenCutShort) {
  const SealResult sealed = Seal("from the future", "pw", kCheap);
  ASSERT_TRUE(sealed.ok());
  for (const int version : {0, 2, 255}) {
    std::string later = sealed.bytes;
    later[8] = static_cast<char>(version);
    EXPECT_EQ(Open(later, "pw").error, OpenError::UnknownVersion) << version;
    // A later version may have a shorter header: nine bytes name it.
    EXPECT_EQ(Open(later.substr(0, 9), "pw").error, OpenError::UnknownVersion) << version;
  }
}

// A crafted header cannot make Open take gigabytes or run for minutes: the
// cost is judged before any key is derived (were it not, these would take
// terabytes and fail as OutOfMemory, or run for hours).
TEST(SealTest, HostileCostIsRefusedBeforeAnyWork) {
  const SealResult sealed = Seal("m", "pw", kCheap);
  ASSERT_TRUE(sealed.ok());
  struct Case {
    std::uint32_t passes;
    std::uint32_t memory_kib;
    OpenError expected;
  };
  const std::vector<Case> cases = {
      {0xFFFFFFFFu, 0xFFFFFFFFu, OpenError::CostTooHigh},
      {1, kMaxMemoryKib + 1, OpenError::CostTooHigh},
      {5, kMaxMemoryKib, OpenError::CostTooHigh},                   // 1.25 GiB times passes
      {0xFFFFFFFFu, 8, OpenError::CostTooHigh},                     // little memory, endless passes
      {0, 65536, OpenError::WrongPasswordOrDamaged},                // below Argon2id's least
      {2, 7, OpenError::WrongPasswordOrDamaged},
  };
  for (const Case& c : cases) {
    std::string crafted = sealed.bytes;
    for (int i = 0; i < 4; ++i) {
      crafted[10 + static_cast<std::size_t>(i)] = static_cast<char>(c.passes >> (8 * i));
      crafted[14 + static_cast<std::size_t>(i)] = static_cast<char>(c.memory_kib >> (8 * i));
    }
    EXPECT_EQ(Open(crafted, "pw").error, c.expected) << c.passes << " x " << c.memory_kib;
  }
}

TEST(SealTest, SealRefusesWhatItCannotSealFaithfully) {
  for (const std::string_view bad : {"\xC3", "\x80", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "ok\xFF"}) {
    const SealResult sealed = Seal(bad, "pw", kCheap);
    EXPECT_EQ(sealed.error, SealError::NotUtf8) << Hex(bad);
    EXPECT_TRUE(sealed.bytes.empty());
  }
  // A seal this program could not open again is never made.
  const std::vector<KdfCost> unopenable = {{0, 65536}, {2, 7}, {1, kMaxMemoryKib + 1}, {5, kMaxMemoryKib}};
  for (const KdfCost cost : unopenable) {
    EXPECT_EQ(Seal("m", "pw", {cost, {}}).error, SealError::CostOutOfRange) << cost.passes << " x " << cost.memory_kib;
  }
}

// Only another program could make this: a tag that matches over bytes that
// are not UTF-8. Built here from the format's description with libsodium
// directly, since Seal refuses such a message.
TEST(SealTest, OpenRefusesAnAuthenticMessageThatIsNotUtf8) {
  const std::string header = std::string(kSignature) + "\x01\x01" + std::string("\x01\x00\x00\x00\x08\x00\x00\x00", 8) +
                             Counting(0, kSaltSize) + Counting(0x40, kNonceSize);
  ASSERT_EQ(header.size(), kHeaderSize);
  ASSERT_EQ(sodium_init() >= 0, true);
  unsigned char key[kKeySize];
  ASSERT_EQ(crypto_pwhash(key, sizeof key, "pw", 2, reinterpret_cast<const unsigned char*>(header.data()) + 18, 1,
                          std::size_t{8} * 1024, crypto_pwhash_ALG_ARGON2ID13),
            0);
  const auto seal_by_hand = [&](std::string_view message) {
    std::string out = header + std::string(message.size() + kTagSize, '\0');
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(out.data()) + kHeaderSize, nullptr,
        reinterpret_cast<const unsigned char*>(message.data()), message.size(),
        reinterpret_cast<const unsigned char*>(header.data()), kHeaderSize, nullptr,
        reinterpret_cast<const unsigned char*>(header.data()) + 34, key);
    return out;
  };
  EXPECT_EQ(Open(seal_by_hand("text"), "pw").message, "text");
  for (const std::string_view bad : {"\xC3\x28", "ok\xFF", "\xED\xA0\x80"}) {
    const OpenResult opened = Open(seal_by_hand(bad), "pw");
    EXPECT_EQ(opened.error, OpenError::WrongPasswordOrDamaged) << Hex(bad);
    EXPECT_TRUE(opened.message.empty());
  }
}

// The worked example of docs/sealed-format.md, byte for byte, at the
// default cost.
TEST(SealTest, WorkedExampleOfTheFormatDocument) {
  const std::string password = "Schlüssel 42";
  const std::string message = "Привет 👋\r\nΓειά";
  ASSERT_EQ(Hex(password), "5363686cc3bc7373656c203432");
  ASSERT_EQ(Hex(message), "d09fd180d0b8d0b2d0b5d18220f09f918b0d0ace93ceb5ceb9ceac");
  Fields fields{{Counting(0x00, kSaltSize), Counting(0x10, kNonceSize)}};
  const SealResult sealed = Seal(message, password, With(kDefaultCost, fields));
  ASSERT_TRUE(sealed.ok());
  const std::string expected = FromHex(
      "0a5152575345414c"
      "0101"
      "02000000"
      "00000100"
      "000102030405060708090a0b0c0d0e0f"
      "101112131415161718191a1b1c1d1e1f2021222324252627"
      "79ee22ff290b855ababff7c351de1955baf37edd38b2dd1745399b"
      "d9bf2d11764d24f89378cb3f1281c55c");
  EXPECT_EQ(Hex(sealed.bytes), Hex(expected));
  const OpenResult opened = Open(expected, password);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.message, message);
}

// "#end#" inside the sealed bytes would end the frame early. The seam
// forces a nonce whose ciphertext spells it: with zeros sealed, the
// ciphertext is the keystream, so a message of zeros with keystream XOR
// "#end#" at one place makes the ciphertext read "#end#" there. Seal must
// then draw another nonce.
TEST(SealTest, ANonceThatSpellsTheEndMarkerIsDrawnAgain) {
  const std::string salt = Counting(0x30, kSaltSize);
  const std::string marker_nonce = Counting(0x50, kNonceSize);
  const std::string second_nonce = Counting(0x70, kNonceSize);
  constexpr std::size_t kLength = 256;

  Fields probe{{salt, marker_nonce}};
  const SealResult zeros = Seal(std::string(kLength, '\0'), "pw", With(kLeastCost, probe));
  ASSERT_TRUE(zeros.ok());
  const std::string_view keystream = std::string_view(zeros.bytes).substr(kHeaderSize, kLength);
  // A place where the message bytes needed are ASCII, so the message is text.
  std::string message(kLength, '\0');
  bool placed = false;
  for (std::size_t at = 0; at + 5 <= kLength && !placed; ++at) {
    std::string part;
    for (std::size_t k = 0; k < 5; ++k) part += static_cast<char>(keystream[at + k] ^ "#end#"[k]);
    if (std::all_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      message.replace(at, 5, part);
      placed = true;
    }
  }
  ASSERT_TRUE(placed);

  Fields fields{{salt, marker_nonce, second_nonce}};
  const SealResult sealed = Seal(message, "pw", With(kLeastCost, fields));
  ASSERT_TRUE(sealed.ok());
  EXPECT_EQ(fields.draws, 3);
  EXPECT_EQ(NonceOf(sealed.bytes), second_nonce);
  EXPECT_TRUE(codec::ReadsBackWhole(sealed.bytes));
  EXPECT_EQ(Open(sealed.bytes, "pw").message, message);

  // A generator that keeps giving that nonce gets no seal, after a bound.
  Fields stuck{{salt}};
  for (int i = 0; i < 16; ++i) stuck.fields.push_back(marker_nonce);
  const SealResult none = Seal(message, "pw", With(kLeastCost, stuck));
  EXPECT_EQ(none.error, SealError::NoCleanSeal);
  EXPECT_TRUE(none.bytes.empty());
  EXPECT_EQ(stuck.draws, 17);
}

TEST(SealTest, ASaltThatSpellsTheEndMarkerIsDrawnAgain) {
  const std::string marker_salt = std::string("ab#end#") + Counting(0x40, kSaltSize - 7);
  const std::string salt = Counting(0x60, kSaltSize);
  Fields fields{{marker_salt, salt, Counting(0x10, kNonceSize)}};
  const SealResult sealed = Seal("m", "pw", With(kLeastCost, fields));
  ASSERT_TRUE(sealed.ok());
  EXPECT_EQ(SaltOf(sealed.bytes), salt);
  EXPECT_TRUE(Open(sealed.bytes, "pw").ok());
}

TEST(SealTest, SignatureRecognition) {
  const SealResult sealed = Seal("m", "pw", kCheap);
  ASSERT_TRUE(sealed.ok());
  EXPECT_TRUE(IsSealed(sealed.bytes));
  EXPECT_TRUE(IsSealed(kSignature));
  EXPECT_FALSE(IsSealed(kSignature.substr(0, 7)));
  EXPECT_FALSE(IsSealed("\r\nQRWSEAL"));  // a line break as the program writes it
  EXPECT_FALSE(IsSealed("QRWSEAL"));
  EXPECT_FALSE(IsSealed(""));
  EXPECT_EQ(Open("hello", "pw").error, OpenError::NotSealed);
}

// Several threads sealing and opening at once, the library's start-up
// among them (each test runs in a process of its own).
TEST(SealTest, ThreadsSealAndOpenAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> opened(8, 0);
  for (std::size_t t = 0; t < opened.size(); ++t) {
    threads.emplace_back([t, &opened] {
      const std::string message = "thread " + std::to_string(t);
      const SealResult sealed = Seal(message, "pw", kCheap);
      opened[t] = sealed.ok() && Open(sealed.bytes, "pw").message == message ? 1 : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::count(opened.begin(), opened.end(), 1), 8);
}

}  // namespace
}  // namespace quarrow::seal
