#pragma once
// Version 2 of the sealed format, the "hidden well": a sealed payload kept in
// a picture with no marker, no length, no signature and no fixed place. The
// password alone finds it: Argon2id of the password chooses the places and
// the code; a second Argon2id, salted by a random salt hidden in those places,
// gives the keys of the length and of XChaCha20-Poly1305. Each change is +1
// or -1 on one channel value, where the picture is busy (HILL costs), coded
// with syndrome-trellis codes of height 7. docs/hidden-well-format.md gives
// every byte, with a worked example.
//
// Elements: the n = 3 * W * H channel values of a W x H picture, element
// e = 3 * (y * W + x) + c, c = 0 red, 1 green, 2 blue.
//
// A reader cannot tell "wrong password" from "nothing there": both give
// WellError::NotFound after the same work.
//
// Threads: the work runs on the calling thread and on worker threads
// (codec/Parallel.h; see kWellThreads); when no worker can start, all of it
// runs on the caller. Every function is safe to call from any thread for
// different pictures.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/Parallel.h"
#include "codec/Surface.h"
#include "seal/Seal.h"

namespace quarrow::seal {

// The domain string, 21 ASCII bytes, in the first salt and in the
// associated data.
inline constexpr std::string_view kWellDomain = "quarrow hidden well 2";
// Segment A: 160 bits (salt 16 bytes, length 4 bytes) in 5120 elements.
inline constexpr std::size_t kWellSaltSize = 16;
inline constexpr std::size_t kWellHeaderBytes = kWellSaltSize + 4;
inline constexpr std::int64_t kWellHeaderBits = 8 * kWellHeaderBytes;
inline constexpr std::int64_t kWellHeaderElements = 32 * kWellHeaderBits;
// Segment B spreads its bits over at most this many elements per bit.
inline constexpr std::int64_t kWellSpread = 64;
// Segment B is cut into blocks of at most this many elements.
inline constexpr std::int64_t kWellBlockElements = std::int64_t{1} << 18;
// The key derivation's output: 64 bytes.
inline constexpr std::size_t kWellKeyBytes = 64;
// Most threads hiding uses (each trellis block holds about 7 MB); reading,
// at about 2.5 MB a block, uses up to codec::kMaxParallelThreads.
inline constexpr std::size_t kWellThreads = 8;

// The cap rate: payload bits per element that a sealed picture is allowed to
// carry, in thousandths. What this mode can hide without being caught is
// measured (bench/); this one constant sets it.
inline constexpr std::int64_t kCapRatePerMille = 100;
static_assert(kCapRatePerMille > 0 && kCapRatePerMille <= 500, "the reader takes rates up to 1/2");

// The payload record bytes (kind byte included) that a picture of
// pixel_count pixels takes under the cap: with n = 3 * pixel_count elements,
// floor((n - 5120) * kCapRatePerMille / 8000) - 16, and 0 when that is below
// 0. pixel_count up to 2^40.
std::int64_t WellRecordCapacity(std::int64_t pixel_count);
// UTF-8 bytes of a text that fits: the record capacity less the kind byte,
// 0 when none fits.
std::int64_t WellTextCapacity(std::int64_t pixel_count);
// The longest record a reader accepts: 16 * (L + 16) <= n - 5120 (segment B
// at a rate up to 1/2), so a later, higher cap still reads; 0 when none.
std::int64_t WellRecordLimit(std::int64_t pixel_count);

// The key derivation: writes 64 bytes from the password's bytes and a 16-byte
// salt; false when it cannot have its memory. The default (an empty
// function) is Argon2id version 0x13, 2 passes over 65,536 KiB, one lane.
// Tests and fuzz targets pass a cheap stand-in; nothing else should.
using WellDerivation = std::function<bool(std::span<std::uint8_t, kWellKeyBytes> out, std::string_view password,
                                          std::span<const std::uint8_t, kWellSaltSize> salt)>;

// Progress of a run, in thousandths, and its stop flag. The work writes
// done; anyone may set stop, after which the work ends at its next step with
// WellError::Stopped.
struct WellProgress {
  static constexpr std::int64_t kTotal = 1000;
  std::atomic<std::int64_t> done{0};
  std::atomic<bool> stop{false};
};

struct WellSettings {
  WellDerivation derive;  // empty: Argon2id as above
  // Empty: the system's random generator. Called once for the salt (16
  // bytes), then once for the sign bits (one bit per changed element).
  RandomSource random;
  WellProgress* progress = nullptr;
  // Worker threads: how they start (empty: std::thread) and how many
  // (0: as many as the machine has, at most kWellThreads).
  codec::ThreadStarter start_thread;
  std::size_t max_threads = 0;
};

enum class WellError {
  None,
  NotFound,            // reading: no payload for this password (or none at all)
  NotUtf8,             // hiding: the text is not well-formed UTF-8
  TooLong,             // hiding: the record is beyond WellRecordCapacity
  OutOfMemory,         // the key derivation, the costs or the trellis could not have memory
  LibraryUnavailable,  // libsodium could not start
  Stopped,             // WellProgress::stop was set
};

// Read-only pixel words of a picture: row y starts at rows + y * stride.
// ReadWell also takes a surface without pixel words (rows nullptr, surface
// set): it then reads only the pixels it needs, through ReadPixel, on one
// thread (the calling one, or the one worker it is run on).
struct WellPixels {
  const codec::PixelWord* rows = nullptr;
  std::ptrdiff_t stride = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  const codec::PictureSurface* surface = nullptr;
};

// One changed channel value: element e gets value.
struct WellChange {
  std::int64_t element = 0;
  std::uint8_t value = 0;
  friend bool operator==(const WellChange&, const WellChange&) = default;
};

struct WellPlan {
  WellError error = WellError::None;
  std::vector<WellChange> changes;  // in sequence order; empty on error
  bool ok() const { return error == WellError::None; }
};

// Works out the changes that hide record (a payload record: kind byte and
// its bytes) with password (its bytes exactly as given; any UTF-8) in the
// picture (at most 2^32 elements; TooLong beyond), which must come with its
// pixel words (PixelsOf; std::invalid_argument otherwise). Reads pixels only; nothing is written. Memory: 4 bytes an element
// for the costs (12 bytes a pixel) plus about 8 MB a thread.
WellPlan PlanWell(const WellPixels& pixels, std::string_view record, std::string_view password,
                  const WellSettings& settings = {});

struct WellRead {
  WellError error = WellError::None;
  std::string record;  // the payload record; empty on error
  bool ok() const { return error == WellError::None; }
};

// Finds the record that password hid in the picture. NotFound for a wrong
// password, a picture without a well, and a damaged one alike. A fault of
// the surface's ReadPixel goes to the caller.
WellRead ReadWell(const WellPixels& pixels, std::string_view password, const WellSettings& settings = {});

// Writes changes into a surface (through its pixel words when it has them,
// else WritePixel, each pixel read and written once).
void ApplyWell(codec::PictureSurface& surface, std::span<const WellChange> changes);

// The surface's pixels for PlanWell: its own words when it has them, else a
// copy read once through ReadPixel into copy.
WellPixels PixelsOf(codec::PictureSurface& surface, std::vector<codec::PixelWord>& copy);
// The surface for ReadWell: its own words when it has them, else the surface
// itself, read pixel by pixel as needed.
WellPixels ReadableOf(codec::PictureSurface& surface);

}  // namespace quarrow::seal
