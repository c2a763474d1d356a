#include "pictures/PosixIo.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>

namespace quarrow::pictures {

namespace {

// Repeats transfer (of what is left, at how far it has come) until done,
// ended or failed: how far it came.
template <typename Transfer>
std::size_t Repeat(std::size_t size, int& error, Transfer transfer) {
  error = 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = RetryOnInterrupt([&] { return transfer(done); });
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool Whole(std::size_t size, std::size_t written, int& error) {
  if (written == size) return true;
  if (error == 0) error = ENOSPC;
  return false;
}

}  // namespace

std::size_t ReadUpTo(int fd, void* to, std::size_t size, int& error) {
  auto* bytes = static_cast<char*>(to);
  return Repeat(size, error, [&](std::size_t done) { return ::read(fd, bytes + done, size - done); });
}

std::size_t ReadUpToAt(int fd, void* to, std::size_t size, std::int64_t offset, int& error) {
  auto* bytes = static_cast<char*>(to);
  return Repeat(size, error, [&](std::size_t done) {
    return ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
  });
}

bool WriteWhole(int fd, const void* from, std::size_t size, int& error) {
  const auto* bytes = static_cast<const char*>(from);
  return Whole(size, Repeat(size, error, [&](std::size_t done) { return ::write(fd, bytes + done, size - done); }),
               error);
}

bool WriteWholeAt(int fd, const void* from, std::size_t size, std::int64_t offset, int& error) {
  const auto* bytes = static_cast<const char*>(from);
  return Whole(size, Repeat(size, error, [&](std::size_t done) {
                 return ::pwrite(fd, bytes + done, size - done,
                                 static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
               }),
               error);
}

std::string ReadAtMost(int fd, std::size_t limit, std::size_t expected, int& error) {
  error = 0;
  std::string bytes(std::min(limit, expected) + 1, '\0');
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have > limit) break;
      bytes.resize(std::min(limit + 1, have * 2 + 4096));
    }
    const std::size_t wanted = bytes.size() - have;
    const std::size_t got = ReadUpToAt(fd, bytes.data() + have, wanted, static_cast<std::int64_t>(have), error);
    have += got;
    if (error != 0 || got < wanted) break;
  }
  bytes.resize(have);
  return bytes;
}

}  // namespace quarrow::pictures
