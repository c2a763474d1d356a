#pragma once
// A QIODevice over a file descriptor the caller keeps open, for the encoders
// and the read-back checks of a save. Writes are buffered here and reach the
// descriptor when the buffer fills, on Flush() and on seek(); the errno of
// the first failing call is kept.

#include <QIODevice>
#include <vector>

namespace quarrow::pictures {

class FdDevice final : public QIODevice {
 public:
  // fd stays open and owned by the caller.
  explicit FdDevice(int fd) : fd_(fd) {}
  ~FdDevice() override;
  FdDevice(const FdDevice&) = delete;
  FdDevice& operator=(const FdDevice&) = delete;

  bool isSequential() const override { return false; }
  qint64 size() const override;
  bool seek(qint64 pos) override;

  // Writes out what the buffer holds; false on a failure (Errno() says it).
  bool Flush();
  // The errno of the first failed read, write or seek; 0 when none failed.
  int Errno() const { return errno_; }

 protected:
  qint64 readData(char* data, qint64 max_size) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  bool WriteOut(const char* data, std::size_t size);

  int fd_;
  int errno_ = 0;
  std::vector<char> pending_;
};

}  // namespace quarrow::pictures
