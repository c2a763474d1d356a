#include "seal/Seal.h"

#include <sodium.h>

#include <array>
#include <cstring>

#include "Sodium.h"
#include "codec/CodePage.h"
#include "codec/Frame.h"
#include "codec/Secret.h"

namespace quarrow::seal {

namespace {

static_assert(kSaltSize == crypto_pwhash_SALTBYTES);
static_assert(kNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(kTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kOverhead == 74);

constexpr std::size_t kVersionAt = kSignature.size();
constexpr std::size_t kKdfAt = kVersionAt + 1;
constexpr std::size_t kPassesAt = kKdfAt + 1;
constexpr std::size_t kMemoryAt = kPassesAt + 4;
static_assert(kSaltAt == kMemoryAt + 4);
static_assert(kNonceAt + kNonceSize == kHeaderSize);

constexpr int kMostDraws = 16;

// The key, wiped on every way out of its scope.
class Key {
 public:
  Key() = default;
  ~Key() { codec::Wipe(bytes_.data(), bytes_.size()); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  unsigned char* data() { return bytes_.data(); }

 private:
  std::array<unsigned char, kKeySize> bytes_{};
};

const unsigned char* Bytes(std::string_view text) {
  // An empty view may have no storage; libsodium wants a pointer all the same.
  static const unsigned char kNothing = 0;
  return text.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

void PutU32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

std::uint32_t GetU32(std::string_view in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  return v;
}

bool CostAtLeastLeast(const KdfCost& cost) {
  return cost.passes >= kLeastCost.passes && cost.memory_kib >= kLeastCost.memory_kib;
}

// 0 on success, -1 when Argon2id could not have its memory.
int DeriveKey(Key& key, std::string_view password, std::string_view salt, const KdfCost& cost) {
  return crypto_pwhash(key.data(), kKeySize, reinterpret_cast<const char*>(Bytes(password)), password.size(),
                       Bytes(salt), cost.passes, std::size_t{cost.memory_kib} * 1024, crypto_pwhash_ALG_ARGON2ID13);
}

void Draw(const RandomSource& random, std::string& out, std::size_t at, std::size_t size) {
  DrawRandom(random, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()) + at, size));
}

bool HoldsEndMarker(std::string_view text) { return text.find(codec::kEndMarker) != std::string_view::npos; }

}  // namespace

bool IsSealed(std::string_view bytes) { return bytes.starts_with(kSignature); }

bool CostAccepted(const KdfCost& cost) {
  return cost.memory_kib <= kMaxMemoryKib &&
         std::uint64_t{cost.memory_kib} * cost.passes <= kMaxWorkKibPasses;
}

std::optional<KdfCost> HeaderCost(std::string_view bytes) {
  if (!IsSealed(bytes) || bytes.size() < kHeaderSize || static_cast<unsigned char>(bytes[kVersionAt]) != kVersion) {
    return std::nullopt;
  }
  return KdfCost{GetU32(bytes, kPassesAt), GetU32(bytes, kMemoryAt)};
}

SealResult Seal(std::string_view message_utf8, std::string_view password, const SealSettings& settings) {
  if (!LibraryReady()) return {SealError::LibraryUnavailable, {}};
  if (!codec::IsUtf8(message_utf8)) return {SealError::NotUtf8, {}};
  if (!CostAtLeastLeast(settings.cost) || !CostAccepted(settings.cost)) return {SealError::CostOutOfRange, {}};

  std::string out(kOverhead + message_utf8.size(), '\0');
  out.replace(0, kSignature.size(), kSignature);
  out[kVersionAt] = static_cast<char>(kVersion);
  out[kKdfAt] = static_cast<char>(kKdfArgon2id);
  PutU32(out, kPassesAt, settings.cost.passes);
  PutU32(out, kMemoryAt, settings.cost.memory_kib);

  // A marker wholly inside the fixed fields and the salt would survive any
  // nonce, so the salt is drawn until they are free of one.
  bool clean_salt = false;
  for (int draw = 0; draw < kMostDraws && !clean_salt; ++draw) {
    Draw(settings.random, out, kSaltAt, kSaltSize);
    clean_salt = !HoldsEndMarker(std::string_view(out).substr(0, kNonceAt));
  }
  if (!clean_salt) return {SealError::NoCleanSeal, {}};

  Key key;
  if (DeriveKey(key, password, std::string_view(out).substr(kSaltAt, kSaltSize), settings.cost) != 0) {
    return {SealError::OutOfMemory, {}};
  }
  for (int draw = 0; draw < kMostDraws; ++draw) {
    Draw(settings.random, out, kNonceAt, kNonceSize);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(Bytes(out) + kHeaderSize, &written, Bytes(message_utf8),
                                               message_utf8.size(), Bytes(out), kHeaderSize, nullptr,
                                               Bytes(out) + kNonceAt, key.data());
    if (codec::ReadsBackWhole(out)) return {SealError::None, std::move(out)};
  }
  return {SealError::NoCleanSeal, {}};
}

OpenResult Open(std::string_view bytes, std::string_view password) {
  if (!LibraryReady()) return {OpenError::LibraryUnavailable, {}};
  if (!IsSealed(bytes)) return {OpenError::NotSealed, {}};
  // The version decides the layout, so it is read before the size is judged.
  if (bytes.size() <= kVersionAt) return {OpenError::Truncated, {}};
  if (static_cast<unsigned char>(bytes[kVersionAt]) != kVersion) return {OpenError::UnknownVersion, {}};
  if (bytes.size() < kOverhead) return {OpenError::Truncated, {}};
  if (static_cast<unsigned char>(bytes[kKdfAt]) != kKdfArgon2id) return {OpenError::UnknownKdf, {}};
  const KdfCost cost{GetU32(bytes, kPassesAt), GetU32(bytes, kMemoryAt)};
  // No sealer writes less than the least cost, so such a header was changed.
  if (!CostAtLeastLeast(cost)) return {OpenError::WrongPasswordOrDamaged, {}};
  if (!CostAccepted(cost)) return {OpenError::CostTooHigh, {}};

  Key key;
  if (DeriveKey(key, password, bytes.substr(kSaltAt, kSaltSize), cost) != 0) return {OpenError::OutOfMemory, {}};
  const std::string_view sealed = bytes.substr(kHeaderSize);
  std::string message(sealed.size() - kTagSize, '\0');
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(Bytes(message), &written, nullptr, Bytes(sealed), sealed.size(),
                                                 Bytes(bytes), kHeaderSize, Bytes(bytes) + kNonceAt,
                                                 key.data()) != 0) {
    return {OpenError::WrongPasswordOrDamaged, {}};
  }
  if (!codec::IsUtf8(message)) {
    codec::Wipe(message.data(), message.size());
    return {OpenError::WrongPasswordOrDamaged, {}};
  }
  return {OpenError::None, std::move(message)};
}

}  // namespace quarrow::seal
