#pragma once
// File descriptors for the picture files: one owner that closes, and the one
// way a picture file is opened for reading.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quarrow::pictures {

// A descriptor closed when it goes; errno survives the close.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor on; this owns none after.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset() {
    if (fd_ >= 0) {
      const int saved = errno;
      ::close(fd_);
      errno = saved;
    }
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Opens path for reading only when it is a regular file: the name is
// checked before it is opened (a device is never opened, nor made the
// controlling terminal), the descriptor is opened without blocking and
// checked again, so a pipe put in its place meanwhile cannot make a read
// wait. On success size is the file's size. On failure the Fd is invalid and
// error is the system's reason (EISDIR for a folder), or 0 for something
// that is not a file at all (a device, a pipe, a socket).
inline Fd OpenRegularFile(const char* path, int& error, off_t& size) {
  struct stat st {};
  if (::stat(path, &st) != 0) {
    error = errno;
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : 0;
    return {};
  }
  Fd fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) {
    error = errno;
    return {};
  }
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = 0;
    return {};
  }
  size = st.st_size;
  return fd;
}

}  // namespace quarrow::pictures
