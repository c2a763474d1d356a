#pragma once
// System calls on file descriptors that a signal may interrupt (EINTR),
// retried until they are not, and whole reads and writes built on them. For
// the picture files, the command line's own files and streams, and the
// window's file to hide.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quarrow::pictures {

// call() again for as long as it fails (a negative result) with EINTR; what
// the last call gave, errno included.
template <typename Call>
auto RetryOnInterrupt(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// Reads into to until size bytes are read, the file ends or a read fails:
// the bytes read. error is the errno of the failed read, 0 when none failed
// (fewer than size bytes then means the file ended). The At form reads from
// offset (pread), leaving the file's position as it was; the other reads on
// from the position (read).
std::size_t ReadUpTo(int fd, void* to, std::size_t size, int& error);
std::size_t ReadUpToAt(int fd, void* to, std::size_t size, std::int64_t offset, int& error);

// Writes all size bytes of from; false when a write fails, error then its
// errno, or ENOSPC for a write that took nothing (a full device in
// practice). The At form writes at offset (pwrite); the other at the
// position (write).
bool WriteWhole(int fd, const void* from, std::size_t size, int& error);
bool WriteWholeAt(int fd, const void* from, std::size_t size, std::int64_t offset, int& error);

// The whole of the file fd from its start (pread), but never more than
// limit + 1 bytes: a result longer than limit means the file holds more.
// expected (the size the file had) sizes the first buffer. error as
// ReadUpTo; the bytes read before a failed read are given back too.
std::string ReadAtMost(int fd, std::size_t limit, std::size_t expected, int& error);

}  // namespace quarrow::pictures
