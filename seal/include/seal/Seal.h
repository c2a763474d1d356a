#pragma once
// Sealed messages: a UTF-8 message encrypted and authenticated with a key
// derived from the password, as bytes that travel as the message of an
// ordinary frame, one code per byte. docs/sealed-format.md gives the format
// field by field with a worked example.
//
// Layout, version 1 (all numbers little-endian):
//   signature  8  0A 51 52 57 53 45 41 4C  (LF "QRWSEAL")
//   version    1  01
//   kdf        1  01: Argon2id, version 0x13, one lane, 32-byte key
//   passes     4  Argon2 passes (t)
//   memory     4  Argon2 memory in KiB (m)
//   salt      16  random
//   nonce     24  random
//   ciphertext n  XChaCha20-Poly1305 (IETF) of the message's n UTF-8 bytes,
//   tag       16  with the 58 header bytes above as associated data.
//
// The signature begins with a lone LF: the window and quarrow-cli turn every
// line break into CR LF before a message reaches Hide, so no typed message
// begins with it.
//
// Every function is safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarrow::seal {

inline constexpr std::string_view kSignature{"\nQRWSEAL", 8};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::uint8_t kKdfArgon2id = 1;
inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kNonceSize = 24;
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kTagSize = 16;
// Signature, version, kdf, passes, memory, salt, nonce.
inline constexpr std::size_t kHeaderSize = 8 + 1 + 1 + 4 + 4 + kSaltSize + kNonceSize;
// Bytes a seal adds to its message's UTF-8 bytes: 74.
inline constexpr std::size_t kOverhead = kHeaderSize + kTagSize;

// What the key derivation costs: Argon2id passes, and memory in KiB.
struct KdfCost {
  std::uint32_t passes = 0;
  std::uint32_t memory_kib = 0;
  friend bool operator==(const KdfCost&, const KdfCost&) = default;
};

// What Seal uses: libsodium's interactive limits, 2 passes over 64 MiB.
inline constexpr KdfCost kDefaultCost{2, 64 * 1024};

// The least a seal may ask for: Argon2id's own minimum (one pass, 8 KiB).
inline constexpr KdfCost kLeastCost{1, 8};
// The most Open spends on one seal, whatever its header asks: at most
// 256 MiB, and at most 1 GiB of memory times passes (8 times the default's
// work). A seal asking for more is refused before any memory is taken, so a
// crafted picture cannot hold the program for long.
inline constexpr std::uint32_t kMaxMemoryKib = 256 * 1024;
inline constexpr std::uint64_t kMaxWorkKibPasses = std::uint64_t{1024} * 1024;

// Whether Open spends cost on a seal: within kMaxMemoryKib and
// kMaxWorkKibPasses.
bool CostAccepted(const KdfCost& cost);

// The cost a version 1 header asks for; nothing unless bytes begin with the
// signature, version 1 and a whole header.
std::optional<KdfCost> HeaderCost(std::string_view bytes);

// Where the salt and the nonce lie in a version 1 header.
inline constexpr std::size_t kSaltAt = 8 + 1 + 1 + 4 + 4;
inline constexpr std::size_t kNonceAt = kSaltAt + kSaltSize;

// Fills the span with random bytes.
using RandomSource = std::function<void(std::span<std::uint8_t>)>;

struct SealSettings {
  KdfCost cost = kDefaultCost;
  // Empty: the system's random generator (libsodium's randombytes_buf).
  // Tests fix the salt and nonce through it: Seal calls it once per salt it
  // draws, then once per nonce it draws, in that order (see Seal).
  RandomSource random;
};

enum class SealError {
  None,
  NotUtf8,             // the message is not well-formed UTF-8
  CostOutOfRange,      // the settings' cost is below kLeastCost or beyond what Open accepts
  OutOfMemory,         // the key derivation could not have its memory
  NoCleanSeal,         // the random source kept giving bytes that hold the end marker
  LibraryUnavailable,  // libsodium could not start
};

struct SealResult {
  SealError error = SealError::None;
  std::string bytes;  // the sealed bytes, one code a byte; empty on error
  bool ok() const { return error == SealError::None; }
};

// Seals message_utf8 (UTF-8, CR LF line breaks as everywhere) with a key
// that Argon2id derives from password (its bytes exactly as given: the
// program passes the password as typed, in UTF-8) and a random salt.
// The result never holds the end marker "#end#" nor ends with "#end", so it
// comes back whole as a frame's message (codec::ReadsBackWhole): a salt that would put a marker into
// the header is drawn again, and so is a nonce whose seal holds one (at most
// 16 draws each, then NoCleanSeal; with a working generator a draw is
// repeated about once in 10^12 seals). Copies of the key are wiped.
SealResult Seal(std::string_view message_utf8, std::string_view password, const SealSettings& settings = {});

// True when bytes begin with the signature: a seal, whole or not.
bool IsSealed(std::string_view bytes);

enum class OpenError {
  None,
  NotSealed,               // no signature
  Truncated,               // cut short: no version byte, or shorter than a header and tag
  UnknownVersion,          // a version this program does not know
  UnknownKdf,              // a key derivation this program does not know
  CostTooHigh,             // the header asks more than Open spends (see kMaxMemoryKib)
  WrongPasswordOrDamaged,  // the tag does not match: another password, or changed bytes;
                           // also a cost below the least, or a message that is not UTF-8
  OutOfMemory,             // the key derivation could not have its memory
  LibraryUnavailable,      // libsodium could not start
};

struct OpenResult {
  OpenError error = OpenError::None;
  std::string message;  // UTF-8; empty on error
  bool ok() const { return error == OpenError::None; }
};

// Opens a seal with password (same bytes as given to Seal). Checks in this
// order: signature, version (the version decides the layout), size, kdf,
// cost, then derives the key and checks the tag; nothing of the message is
// given back unless the tag matches and it is UTF-8.
OpenResult Open(std::string_view bytes, std::string_view password);

}  // namespace quarrow::seal
