#pragma once
// What both sealed formats take from libsodium the same way: the library
// made ready once, and random bytes from the caller's source or libsodium's.

#include <sodium.h>

#include <cstdint>
#include <span>

#include "seal/Seal.h"

namespace quarrow::seal {

// sodium_init picks the fastest code for this processor and opens the random
// generator; a function-local static runs it once, whichever thread is first.
inline bool LibraryReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Fills out from random when it is set (the tests' replayed bytes), else
// from libsodium's generator; an empty out draws nothing.
inline void DrawRandom(const RandomSource& random, std::span<std::uint8_t> out) {
  if (out.empty()) return;
  if (random) {
    random(out);
  } else {
    randombytes_buf(out.data(), out.size());
  }
}

}  // namespace quarrow::seal
