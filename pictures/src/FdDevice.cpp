#include "FdDevice.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "pictures/PosixIo.h"

namespace quarrow::pictures {

namespace {
// Large enough that a row of the widest picture seldom costs a call of its
// own, small beside the picture.
constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;
}  // namespace

FdDevice::~FdDevice() {
  // Unwritten bytes are dropped: a save that did not flush has failed.
  if (isOpen()) QIODevice::close();
}

qint64 FdDevice::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<qint64>(st.st_size) + static_cast<qint64>(pending_.size());
}

bool FdDevice::seek(qint64 pos) {
  if (!Flush()) return false;
  if (::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) {
    if (errno_ == 0) errno_ = errno;
    return false;
  }
  return QIODevice::seek(pos);
}

bool FdDevice::Flush() {
  if (pending_.empty()) return errno_ == 0;
  const bool written = WriteOut(pending_.data(), pending_.size());
  pending_.clear();
  return written;
}

qint64 FdDevice::readData(char* data, qint64 max_size) {
  const ssize_t n = RetryOnInterrupt([&] { return ::read(fd_, data, static_cast<std::size_t>(max_size)); });
  if (n >= 0) return n;
  if (errno_ == 0) errno_ = errno;
  return -1;
}

qint64 FdDevice::writeData(const char* data, qint64 size) {
  if (errno_ != 0) return -1;
  const auto count = static_cast<std::size_t>(size);
  if (pending_.size() + count > kWriteBuffer && !Flush()) return -1;
  if (count >= kWriteBuffer) return WriteOut(data, count) ? size : -1;
  if (pending_.capacity() < kWriteBuffer) pending_.reserve(kWriteBuffer);
  pending_.insert(pending_.end(), data, data + count);
  return size;
}

bool FdDevice::WriteOut(const char* data, std::size_t size) {
  int error = 0;
  if (WriteWhole(fd_, data, size, error)) return true;
  if (errno_ == 0) errno_ = error;
  return false;
}

}  // namespace quarrow::pictures
