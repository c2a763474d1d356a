// Preloaded (LD_PRELOAD) into quarrow-cli by hidden_well_test.py in place of
// libsodium's randombytes_buf: each call gets the bytes 0, 1, 2, ... counting
// on from the call before, and its bytes are appended as one line of hex to
// the file QUARROW_TEST_RANDOM_LOG names, so that a second writer can be
// handed the very same bytes. For tests only: nothing about it is random.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {
unsigned char nextByte = 0;
}

extern "C" void randombytes_buf(void* buf, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buf);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = nextByte++;
  }
  const char* path = std::getenv("QUARROW_TEST_RANDOM_LOG");
  if (path == nullptr) {
    return;
  }
  if (std::FILE* log = std::fopen(path, "a")) {
    for (std::size_t i = 0; i < size; ++i) {
      std::fprintf(log, "%02x", bytes[i]);
    }
    std::fputc('\n', log);
    std::fclose(log);
  }
}
