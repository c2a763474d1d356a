#include "seal/HiddenWell.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "codec/CostMap.h"
#include "codec/Secret.h"
#include "Sodium.h"
#include "codec/Trellis.h"
#include "seal/WellPlaces.h"

namespace quarrow::seal {

namespace {

using Key64 = std::array<std::uint8_t, kWellKeyBytes>;
using Salt = std::array<std::uint8_t, kWellSaltSize>;

constexpr std::uint32_t kPasses = 2;
constexpr std::size_t kMemoryBytes = std::size_t{64} * 1024 * 1024;
constexpr std::size_t kHeaderColumns = kWellHeaderElements / kWellHeaderBits;
static_assert(kHeaderColumns == 32);

// Progress marks, in thousandths of a run.
constexpr std::int64_t kHideKeysDone = 300;
constexpr std::int64_t kHideCostsDone = 500;
constexpr std::int64_t kReadFirstKeyDone = 400;
constexpr std::int64_t kReadSecondKeyDone = 800;

// Key material, wiped on every way out of its scope.
template <std::size_t N>
class Wiped {
 public:
  Wiped() = default;
  ~Wiped() { codec::Wipe(bytes.data(), bytes.size()); }
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
  std::array<std::uint8_t, N> bytes{};
};

std::uint64_t Le64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The most elements a well works on: the places are kept as 32-bit
// numbers (pictures load up to 2^28 pixels, 3 * 2^28 elements).
constexpr std::int64_t kMostElements = std::int64_t{1} << 32;

std::int64_t Elements(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return 0;
  return 3 * width * height;
}

bool Argon2id(std::span<std::uint8_t, kWellKeyBytes> out, std::string_view password,
              std::span<const std::uint8_t, kWellSaltSize> salt) {
  static const char kNothing = 0;
  return crypto_pwhash(out.data(), out.size(), password.empty() ? &kNothing : password.data(), password.size(),
                       salt.data(), kPasses, kMemoryBytes, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

bool Derive(const WellSettings& settings, std::span<std::uint8_t, kWellKeyBytes> out, std::string_view password,
            std::span<const std::uint8_t, kWellSaltSize> salt) {
  return settings.derive ? settings.derive(out, password, salt) : Argon2id(out, password, salt);
}

// The domain string followed by W and H, as u32 little-endian.
std::string DomainWithSize(std::int64_t width, std::int64_t height) {
  std::string text(kWellDomain);
  std::array<std::uint8_t, 8> size{};
  PutLe32(size.data(), static_cast<std::uint32_t>(width));
  PutLe32(size.data() + 4, static_cast<std::uint32_t>(height));
  text.append(reinterpret_cast<const char*>(size.data()), size.size());
  return text;
}

Salt FirstSalt(std::int64_t width, std::int64_t height) {
  const std::string text = DomainWithSize(width, height);
  std::array<std::uint8_t, 32> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     nullptr, 0);
  Salt salt{};
  std::copy_n(hash.begin(), salt.size(), salt.begin());
  return salt;
}

// What the first key gives: the places and the code's columns.
struct Layout {
  Layout(std::uint64_t n, const Key64& k0)
      : places(n, [&k0] {
          std::array<std::uint64_t, WellPlaces::kRounds> keys{};
          for (std::size_t r = 0; r < keys.size(); ++r) keys[r] = Le64(k0.data() + 8 * r);
          return keys;
        }()),
        column_seed(Le64(k0.data() + 48)) {}

  // Columns 0 .. count-1: 0x41 | (top five bits of Mix(seed ^ k)) << 1.
  std::vector<std::uint8_t> Columns(std::size_t count) const {
    std::vector<std::uint8_t> columns(count);
    for (std::size_t k = 0; k < count; ++k) {
      columns[k] = static_cast<std::uint8_t>(0x41u | (WellPlaces::Mix(column_seed ^ k) >> 59) << 1);
    }
    return columns;
  }

  WellPlaces places;
  std::uint64_t column_seed;
};

// A run of sequence positions coded as one trellis: n elements from
// sequence position start, carrying message bits bit_start .. bit_start+m-1.
struct Block {
  std::int64_t start = 0;
  std::int64_t n = 0;
  std::int64_t bit_start = 0;
  std::int64_t m = 0;
};

// Segment A: the salt and the length, the first block of every well.
constexpr Block kHeaderBlock{0, kWellHeaderElements, 0, kWellHeaderBits};

// Segment A as block 0, then segment B's blocks for a record of
// record_bytes: M = 8 (L + 16) bits over N_B = min(n - 5120, 64 M) elements,
// cut into k = ceil(N_B / 2^18) blocks, block i from floor(i N_B / k) and
// bits from floor(i M / k).
std::vector<Block> Blocks(std::int64_t elements, std::int64_t record_bytes) {
  std::vector<Block> blocks;
  blocks.push_back(kHeaderBlock);
  const std::int64_t bits = 8 * (record_bytes + static_cast<std::int64_t>(kTagSize));
  const std::int64_t spread = std::min(elements - kWellHeaderElements, kWellSpread * bits);
  const std::int64_t count = (spread + kWellBlockElements - 1) / kWellBlockElements;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t s0 = i * spread / count;
    const std::int64_t s1 = (i + 1) * spread / count;
    const std::int64_t b0 = i * bits / count;
    const std::int64_t b1 = (i + 1) * bits / count;
    blocks.push_back({kWellHeaderElements + s0, s1 - s0, b0, b1 - b0});
  }
  return blocks;
}

std::size_t WidestBlock(const std::vector<Block>& blocks) {
  std::size_t widest = 0;
  for (const Block& b : blocks) {
    widest = std::max(widest, codec::trellis::SubmatrixWidth(static_cast<std::size_t>(b.n), static_cast<std::size_t>(b.m)));
  }
  return widest;
}

class Elements3 {
 public:
  explicit Elements3(const WellPixels& p) : p_(p) {}
  // Only with pixel words.
  const codec::PixelWord* WordOf(std::uint64_t e) const {
    const std::uint64_t pixel = e / 3;
    const auto w = static_cast<std::uint64_t>(p_.width);
    return p_.rows + static_cast<std::ptrdiff_t>(pixel / w) * p_.stride + static_cast<std::ptrdiff_t>(pixel % w);
  }
  void Prefetch(std::uint64_t e) const {
    if (p_.rows != nullptr) __builtin_prefetch(WordOf(e));
  }
  std::uint8_t Value(std::uint64_t e) const {
    const int shift = 16 - 8 * static_cast<int>(e % 3);
    if (p_.rows != nullptr) return static_cast<std::uint8_t>(*WordOf(e) >> shift);
    // Each pixel is asked for once, whichever of its channels are places.
    const auto pixel = static_cast<std::int64_t>(e / 3);
    auto [at, fresh] = read_.try_emplace(pixel, 0);
    if (fresh) at->second = codec::WordFromColour(p_.surface->ReadPixel(pixel % p_.width, pixel / p_.width));
    return static_cast<std::uint8_t>(at->second >> shift);
  }
  // The lowest bit of element e: from the bits TakeLowBits read, when it did.
  std::uint8_t LowBit(std::uint64_t e) const {
    if (!low_bits_.empty()) return static_cast<std::uint8_t>(low_bits_[e / 8] >> (e % 8) & 1u);
    return Value(e) & 1u;
  }
  // A surface without pixel words answers one pixel at a time, and the
  // places lie anywhere in it: a BMP file worked on in place would read a
  // block of the file for nearly every place. Past the few places of the
  // salt and length, its lowest bits are read once, in the file's order
  // (an eighth of a byte an element); with pixel words, nothing to do.
  void TakeLowBits() {
    if (p_.rows != nullptr || p_.surface == nullptr || !low_bits_.empty()) return;
    const auto n = static_cast<std::size_t>(Elements(p_.width, p_.height));
    low_bits_.assign((n + 7) / 8, 0);
    std::size_t e = 0;
    for (std::int64_t y = 0; y < p_.height; ++y) {
      for (std::int64_t x = 0; x < p_.width; ++x) {
        const codec::PixelWord w = codec::WordFromColour(p_.surface->ReadPixel(x, y));
        for (const int shift : {16, 8, 0}) {
          low_bits_[e / 8] |= static_cast<std::uint8_t>((w >> shift & 1u) << (e % 8));
          ++e;
        }
      }
    }
  }
  bool HasLowBits() const { return !low_bits_.empty(); }

 private:
  WellPixels p_;
  std::vector<std::uint8_t> low_bits_;
  // The pixels read one at a time (the salt's and length's places of a
  // surface without pixel words): a few thousand, on one thread.
  mutable std::unordered_map<std::int64_t, codec::PixelWord> read_;
};

// How far ahead the gathers below ask for the memory they will read: the
// places are spread over the whole picture, so nearly every read misses the
// caches, and asking early lets many misses overlap.
constexpr std::size_t kAhead = 16;

// The elements at sequence positions start .. start + count - 1.
// (Below 2^32: pictures have at most 2^28 pixels, 3 elements each.)
void PlacesOf(const WellPlaces& places, std::int64_t start, std::span<std::uint32_t> out) {
  for (std::size_t j = 0; j < out.size(); ++j) {
    out[j] = static_cast<std::uint32_t>(places.Place(static_cast<std::uint64_t>(start) + j));
  }
}

codec::ParallelOptions Parallel(const WellSettings& settings, std::size_t cap = kWellThreads) {
  codec::ParallelOptions options;
  options.stop = settings.progress != nullptr ? &settings.progress->stop : nullptr;
  const std::size_t most = settings.max_threads != 0 ? settings.max_threads : codec::DefaultParallelThreads();
  options.max_threads = std::min(most, cap);
  options.start_thread = settings.start_thread;
  return options;
}

bool Stopped(const WellSettings& settings) {
  return settings.progress != nullptr && settings.progress->stop.load(std::memory_order_relaxed);
}

void Mark(const WellSettings& settings, std::int64_t done) {
  if (settings.progress != nullptr) settings.progress->done.store(done, std::memory_order_relaxed);
}

void AddProgress(const WellSettings& settings, std::int64_t step) {
  if (settings.progress != nullptr) settings.progress->done.fetch_add(step, std::memory_order_relaxed);
}

// The length's keystream: the first 4 bytes of XChaCha20 under the length
// key (the second key's first 32 bytes), nonce 24 zero bytes.
std::uint32_t LengthMask(const Key64& k1) {
  std::array<std::uint8_t, 4> stream{};
  const std::array<std::uint8_t, crypto_stream_xchacha20_NONCEBYTES> nonce{};
  crypto_stream_xchacha20(stream.data(), stream.size(), nonce.data(), k1.data());
  return Le32(stream.data());
}

std::string AssociatedData(std::int64_t width, std::int64_t height, const std::array<std::uint8_t, kWellHeaderBytes>& a) {
  std::string ad = DomainWithSize(width, height);
  ad.append(reinterpret_cast<const char*>(a.data()), a.size());
  return ad;
}

void BitsOf(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> bits) {
  for (std::size_t t = 0; t < bits.size(); ++t) bits[t] = (bytes[t / 8] >> (t % 8)) & 1u;
}

void BytesOf(std::span<const std::uint8_t> bits, std::span<std::uint8_t> bytes) {
  std::fill(bytes.begin(), bytes.end(), 0);
  for (std::size_t t = 0; t < bits.size(); ++t) bytes[t / 8] |= static_cast<std::uint8_t>((bits[t] & 1u) << (t % 8));
}

// The syndrome of one block of the sequence, into bits[bit_start ..].
void ExtractBlock(const Block& block, const WellPlaces& places, const Elements3& values,
                  std::span<const std::uint8_t> columns, std::span<std::uint8_t> bits) {
  const auto size = static_cast<std::size_t>(block.n);
  std::vector<std::uint32_t> elements(size);
  PlacesOf(places, block.start, elements);
  std::vector<std::uint8_t> stego(size);
  for (std::size_t j = 0; j < size; ++j) {
    if (j + kAhead < size) values.Prefetch(elements[j + kAhead]);
    stego[j] = values.LowBit(elements[j]);
  }
  codec::trellis::Extract(stego, static_cast<std::size_t>(block.m), columns,
                          bits.subspan(static_cast<std::size_t>(block.bit_start), static_cast<std::size_t>(block.m)));
}

struct Changed {
  std::int64_t element;
  std::uint8_t old_value;
};

}  // namespace

std::int64_t WellRecordCapacity(std::int64_t pixel_count) {
  const std::int64_t room = 3 * std::max<std::int64_t>(pixel_count, 0) - kWellHeaderElements;
  if (room <= 0) return 0;
  return std::max<std::int64_t>(0, room * kCapRatePerMille / 8000 - static_cast<std::int64_t>(kTagSize));
}

std::int64_t WellTextCapacity(std::int64_t pixel_count) {
  return std::max<std::int64_t>(0, WellRecordCapacity(pixel_count) - 1);
}

std::int64_t WellRecordLimit(std::int64_t pixel_count) {
  const std::int64_t room = 3 * std::max<std::int64_t>(pixel_count, 0) - kWellHeaderElements;
  if (room <= 0) return 0;
  return std::max<std::int64_t>(0, room / 16 - static_cast<std::int64_t>(kTagSize));
}

WellPlan PlanWell(const WellPixels& pixels, std::string_view record, std::string_view password,
                  const WellSettings& settings) {
  if (pixels.rows == nullptr) throw std::invalid_argument("hiding needs the picture's pixel words");
  if (!LibraryReady()) return {WellError::LibraryUnavailable, {}};
  const std::int64_t n = Elements(pixels.width, pixels.height);
  const std::int64_t capacity = WellRecordCapacity(n / 3);
  const auto length = static_cast<std::int64_t>(record.size());
  if (length < 1 || length > capacity || n > kMostElements) return {WellError::TooLong, {}};
  const codec::ParallelOptions options = Parallel(settings);
  Mark(settings, 0);
  try {
    Salt salt1{};
    DrawRandom(settings.random, salt1);
    const Salt salt0 = FirstSalt(pixels.width, pixels.height);
    Wiped<kWellKeyBytes> k0;
    Wiped<kWellKeyBytes> k1;
    // The two derivations are independent: side by side they cost one.
    std::array<bool, 2> derived{};
    codec::ParallelFor(
        2,
        [&](std::size_t i) {
          derived[i] = i == 0 ? Derive(settings, k0.bytes, password, salt0) : Derive(settings, k1.bytes, password, salt1);
        },
        options);
    if (Stopped(settings)) return {WellError::Stopped, {}};
    if (!derived[0] || !derived[1]) return {WellError::OutOfMemory, {}};
    Mark(settings, kHideKeysDone);

    std::array<std::uint8_t, kWellHeaderBytes> head{};
    std::copy(salt1.begin(), salt1.end(), head.begin());
    PutLe32(head.data() + kWellSaltSize, static_cast<std::uint32_t>(length) ^ LengthMask(k1.bytes));

    const std::string ad = AssociatedData(pixels.width, pixels.height, head);
    std::vector<std::uint8_t> sealed(record.size() + kTagSize);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data(), &written, reinterpret_cast<const unsigned char*>(record.data()), record.size(),
        reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr,
        std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES>{}.data(), k1.bytes.data() + 32);

    std::vector<float> costs(static_cast<std::size_t>(n));
    if (!codec::PictureCosts(pixels.rows, pixels.stride, pixels.width, pixels.height, costs.data(), options)) {
      return {WellError::Stopped, {}};
    }
    Mark(settings, kHideCostsDone);

    const Layout layout(static_cast<std::uint64_t>(n), k0.bytes);
    const std::vector<Block> blocks = Blocks(n, length);
    const std::vector<std::uint8_t> columns = layout.Columns(WidestBlock(blocks));
    std::vector<std::uint8_t> head_bits(kWellHeaderBits);
    BitsOf(head, head_bits);
    std::vector<std::uint8_t> body_bits(sealed.size() * 8);
    BitsOf(sealed, body_bits);
    codec::Wipe(sealed.data(), sealed.size());

    const Elements3 values(pixels);
    std::vector<std::vector<Changed>> changed(blocks.size());
    const std::int64_t share = (WellProgress::kTotal - kHideCostsDone) / static_cast<std::int64_t>(blocks.size());
    const bool all = codec::ParallelFor(
        blocks.size(),
        [&](std::size_t i) {
          const Block& block = blocks[i];
          const auto size = static_cast<std::size_t>(block.n);
          std::vector<std::uint32_t> elements(size);
          PlacesOf(layout.places, block.start, elements);
          std::vector<std::uint8_t> cover(size);
          std::vector<std::uint8_t> stego(size);
          std::vector<float> block_costs(size);
          for (std::size_t j = 0; j < size; ++j) {
            if (j + kAhead < size) {
              values.Prefetch(elements[j + kAhead]);
              __builtin_prefetch(&costs[elements[j + kAhead]]);
            }
            cover[j] = values.Value(elements[j]) & 1u;
            block_costs[j] = costs[elements[j]];
          }
          const std::span<const std::uint8_t> message =
              i == 0 ? std::span<const std::uint8_t>(head_bits)
                     : std::span<const std::uint8_t>(body_bits).subspan(static_cast<std::size_t>(block.bit_start),
                                                                        static_cast<std::size_t>(block.m));
          codec::trellis::Embed(cover, block_costs, message, columns, stego);
          for (std::size_t j = 0; j < size; ++j) {
            if (stego[j] != cover[j]) {
              changed[i].push_back({static_cast<std::int64_t>(elements[j]), values.Value(elements[j])});
            }
          }
          AddProgress(settings, share);
        },
        options);
    if (!all || Stopped(settings)) return {WellError::Stopped, {}};

    std::size_t total = 0;
    for (const auto& c : changed) total += c.size();
    std::vector<std::uint8_t> signs((total + 7) / 8);
    DrawRandom(settings.random, signs);
    WellPlan plan;
    plan.changes.reserve(total);
    std::size_t k = 0;
    for (const auto& block : changed) {
      for (const Changed& c : block) {
        const bool up = c.old_value == 0 || (c.old_value != 255 && ((signs[k / 8] >> (k % 8)) & 1u) != 0);
        plan.changes.push_back({c.element, static_cast<std::uint8_t>(up ? c.old_value + 1 : c.old_value - 1)});
        ++k;
      }
    }
    Mark(settings, WellProgress::kTotal);
    return plan;
  } catch (const std::bad_alloc&) {
    return {WellError::OutOfMemory, {}};
  }
}

WellRead ReadWell(const WellPixels& pixels, std::string_view password, const WellSettings& settings) {
  if (!LibraryReady()) return {WellError::LibraryUnavailable, {}};
  const std::int64_t n = Elements(pixels.width, pixels.height);
  const std::int64_t limit = WellRecordLimit(n / 3);
  if (limit < 1 || n > kMostElements) return {WellError::NotFound, {}};
  // Reading holds about 2.5 MB a block, so it may use every thread there is;
  // a surface read through ReadPixel is read on one.
  const codec::ParallelOptions options =
      Parallel(settings, pixels.rows != nullptr ? codec::kMaxParallelThreads : std::size_t{1});
  if (pixels.rows == nullptr && pixels.surface == nullptr) return {WellError::NotFound, {}};
  Mark(settings, 0);
  try {
    Wiped<kWellKeyBytes> k0;
    if (!Derive(settings, k0.bytes, password, FirstSalt(pixels.width, pixels.height))) {
      return {WellError::OutOfMemory, {}};
    }
    if (Stopped(settings)) return {WellError::Stopped, {}};
    Mark(settings, kReadFirstKeyDone);
    const Layout layout(static_cast<std::uint64_t>(n), k0.bytes);
    Elements3 values(pixels);

    std::vector<std::uint8_t> head_bits(kWellHeaderBits);
    ExtractBlock(kHeaderBlock, layout.places, values, layout.Columns(kHeaderColumns), head_bits);
    std::array<std::uint8_t, kWellHeaderBytes> head{};
    BytesOf(head_bits, head);

    Salt salt1{};
    std::copy_n(head.begin(), salt1.size(), salt1.begin());
    Wiped<kWellKeyBytes> k1;
    if (!Derive(settings, k1.bytes, password, salt1)) return {WellError::OutOfMemory, {}};
    if (Stopped(settings)) return {WellError::Stopped, {}};
    Mark(settings, kReadSecondKeyDone);
    const std::int64_t length = Le32(head.data() + kWellSaltSize) ^ LengthMask(k1.bytes);
    if (length < 1 || length > limit) return {WellError::NotFound, {}};

    values.TakeLowBits();
    // Bits in memory may be read on every thread, whatever gave them.
    const codec::ParallelOptions body_options =
        values.HasLowBits() ? Parallel(settings, codec::kMaxParallelThreads) : options;
    const std::vector<Block> blocks = Blocks(n, length);
    const std::vector<std::uint8_t> columns = layout.Columns(WidestBlock(blocks));
    std::vector<std::uint8_t> body_bits(static_cast<std::size_t>(8 * (length + static_cast<std::int64_t>(kTagSize))));
    const std::int64_t share = (WellProgress::kTotal - kReadSecondKeyDone) / static_cast<std::int64_t>(blocks.size());
    const bool all = codec::ParallelFor(
        blocks.size() - 1,
        [&](std::size_t i) {
          ExtractBlock(blocks[i + 1], layout.places, values, columns, body_bits);
          AddProgress(settings, share);
        },
        body_options);
    if (!all || Stopped(settings)) return {WellError::Stopped, {}};
    std::vector<std::uint8_t> sealed(body_bits.size() / 8);
    BytesOf(body_bits, sealed);

    const std::string ad = AssociatedData(pixels.width, pixels.height, head);
    WellRead read;
    read.record.assign(static_cast<std::size_t>(length), '\0');
    unsigned long long written = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(read.record.data()), &written, nullptr, sealed.data(), sealed.size(),
            reinterpret_cast<const unsigned char*>(ad.data()), ad.size(),
            std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES>{}.data(),
            k1.bytes.data() + 32) != 0) {
      return {WellError::NotFound, {}};
    }
    Mark(settings, WellProgress::kTotal);
    return read;
  } catch (const std::bad_alloc&) {
    return {WellError::OutOfMemory, {}};
  }
}

void ApplyWell(codec::PictureSurface& surface, std::span<const WellChange> changes) {
  const std::int64_t width = surface.Width();
  if (changes.empty() || width <= 0) return;
  const codec::RawPixels raw = surface.Raw();
  const auto shift_of = [](std::int64_t e) { return 16 - 8 * static_cast<int>(e % 3); };
  if (raw.rows != nullptr) {
    for (const WellChange& c : changes) {
      const std::int64_t pixel = c.element / 3;
      codec::PixelWord& word = raw.rows[(pixel / width) * raw.stride + pixel % width];
      const int shift = shift_of(c.element);
      word = (word & ~(codec::PixelWord{0xFF} << shift)) | codec::PixelWord{c.value} << shift;
    }
    return;
  }
  std::vector<WellChange> sorted(changes.begin(), changes.end());
  std::sort(sorted.begin(), sorted.end(), [](const WellChange& a, const WellChange& b) { return a.element < b.element; });
  for (std::size_t i = 0; i < sorted.size();) {
    const std::int64_t pixel = sorted[i].element / 3;
    const std::int64_t x = pixel % width;
    const std::int64_t y = pixel / width;
    codec::PixelWord word = codec::WordFromColour(surface.ReadPixel(x, y));
    for (; i < sorted.size() && sorted[i].element / 3 == pixel; ++i) {
      const int shift = shift_of(sorted[i].element);
      word = (word & ~(codec::PixelWord{0xFF} << shift)) | codec::PixelWord{sorted[i].value} << shift;
    }
    surface.WritePixel(x, y, codec::ColourFromWord(word));
  }
}

WellPixels ReadableOf(codec::PictureSurface& surface) {
  const std::int64_t width = std::max<std::int64_t>(surface.Width(), 0);
  const std::int64_t height = std::max<std::int64_t>(surface.Height(), 0);
  const codec::RawPixels raw = surface.Raw();
  return {raw.rows, raw.stride, width, height, &surface};
}

WellPixels PixelsOf(codec::PictureSurface& surface, std::vector<codec::PixelWord>& copy) {
  const std::int64_t width = std::max<std::int64_t>(surface.Width(), 0);
  const std::int64_t height = std::max<std::int64_t>(surface.Height(), 0);
  const codec::RawPixels raw = surface.Raw();
  if (raw.rows != nullptr) return {raw.rows, raw.stride, width, height};
  copy.resize(static_cast<std::size_t>(width * height));
  std::size_t i = 0;
  for (std::int64_t y = 0; y < height; ++y) {
    for (std::int64_t x = 0; x < width; ++x) copy[i++] = codec::WordFromColour(surface.ReadPixel(x, y));
  }
  return {copy.data(), static_cast<std::ptrdiff_t>(width), width, height};
}

}  // namespace quarrow::seal
