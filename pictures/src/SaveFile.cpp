#include "pictures/SaveFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "Fd.h"
#include "pictures/PosixIo.h"
#include "pictures/SafeReplace.h"

namespace quarrow::pictures {

namespace {

constexpr std::size_t kMaxName = 255;
constexpr mode_t kNewMode = 0600;

FileSaveResult Fail(FileSaveResult r, FileSaveError error, int cause) {
  r.error = error;
  r.cause = cause;
  return r;
}

bool WriteAll(int fd, std::string_view bytes) {
  int error = 0;
  return WriteWhole(fd, bytes.data(), bytes.size(), error);
}

// Reads the file back from its start and compares; -1 with errno on a read
// error, 0 when it differs, 1 when it holds bytes exactly.
int ReadsBack(int fd, std::string_view bytes) {
  std::array<char, 1 << 16> buffer{};
  off_t at = 0;
  for (;;) {
    const ssize_t n = RetryOnInterrupt([&] { return ::pread(fd, buffer.data(), buffer.size(), at); });
    if (n < 0) return -1;
    if (n == 0) break;
    const auto got = static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(at) + got > bytes.size() ||
        std::memcmp(buffer.data(), bytes.data() + at, got) != 0) {
      return 0;
    }
    at += n;
  }
  return static_cast<std::size_t>(at) == bytes.size() ? 1 : 0;
}

std::string UnfinishedName(const std::string& name) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 6> random{};
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
    const auto t = static_cast<unsigned long>(::getpid()) ^ static_cast<unsigned long>(::time(nullptr));
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<unsigned char>(t >> (4 * i));
  }
  std::string tail(kUnfinishedMark);
  for (const unsigned char r : random) tail += kAlphabet[r % (sizeof kAlphabet - 1)];
  // The mark must survive in full, so a long name gives way, cut on a byte
  // that starts no UTF-8 continuation.
  std::string head = name;
  if (head.size() + tail.size() > kMaxName) {
    head.resize(kMaxName - tail.size());
    while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80) head.pop_back();
    if (!head.empty() && static_cast<unsigned char>(head.back()) >= 0xC0) head.pop_back();
  }
  return head + tail;
}

int RenameNoReplace(int dir, const char* from, const char* to) {
#ifdef SYS_renameat2
  if (::syscall(SYS_renameat2, dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // No renameat2 here: a second link fails just the same on any entry at
  // the name, then the temporary name goes.
  if (::linkat(dir, from, dir, to, 0) != 0) return -1;
  ::unlinkat(dir, from, 0);
  return 0;
}

}  // namespace

FileSaveResult SaveFileInto(const std::string& folder, const std::string& name, std::string_view bytes, bool replace) {
  FileSaveResult result;
  result.path = (folder.empty() || folder.back() == '/') ? folder + name : folder + "/" + name;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return Fail(result, FileSaveError::BadName, EINVAL);
  }
  if (folder.find('\0') != std::string::npos) {
    return Fail(result, FileSaveError::NoFolder, EINVAL);
  }
  const Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) {
    return Fail(result, FileSaveError::NoFolder, errno);
  }
  if (name.size() > kMaxName) {
    return Fail(result, FileSaveError::CannotWrite, ENAMETOOLONG);
  }

  struct stat old {};
  bool exists = false;
  if (::fstatat(dir.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    exists = true;
    if (!replace) return Fail(result, FileSaveError::Exists, EEXIST);
    if (!S_ISREG(old.st_mode)) return Fail(result, FileSaveError::NotARegularFile, 0);
  } else if (errno != ENOENT) {
    return Fail(result, FileSaveError::CannotWrite, errno);
  }

  // Unnamed where offered; a replacement still needs a name to rename from,
  // so it always takes the named way.
  std::string unfinished;
  Fd file;
  if (!exists && ::access("/proc/self/fd", X_OK) == 0) {
    file = Fd(::openat(dir.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kNewMode));
  }
  if (!file.valid()) {
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
      unfinished = UnfinishedName(name);
      file = Fd(::openat(dir.get(), unfinished.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, kNewMode));
      if (!file.valid() && errno != EEXIST) break;
    }
    if (!file.valid()) return Fail(result, FileSaveError::CannotWrite, errno);
  }
  const auto abandon = [&](FileSaveError error, int cause) {
    if (!unfinished.empty()) ::unlinkat(dir.get(), unfinished.c_str(), 0);
    return Fail(result, error, cause);
  };

  if (!WriteAll(file.get(), bytes)) return abandon(FileSaveError::CannotWrite, errno);
  if (exists) {
    // The owner and group where this user may give them (root may); the
    // mode exactly, less the set-user and set-group bits, which belonged to
    // the file it replaces.
    if (::fchown(file.get(), old.st_uid, old.st_gid) != 0 && errno != EPERM) {
      return abandon(FileSaveError::CannotWrite, errno);
    }
    if (::fchmod(file.get(), old.st_mode & 0777) != 0) return abandon(FileSaveError::CannotWrite, errno);
  }
  if (::fsync(file.get()) != 0) return abandon(FileSaveError::CannotWrite, errno);
  const int back = ReadsBack(file.get(), bytes);
  if (back < 0) return abandon(FileSaveError::CannotWrite, errno);
  if (back == 0) return abandon(FileSaveError::VerifyFailed, 0);

  if (unfinished.empty()) {
    const std::string proc = "/proc/self/fd/" + std::to_string(file.get());
    if (::linkat(AT_FDCWD, proc.c_str(), dir.get(), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int cause = errno;
      return Fail(result, cause == EEXIST ? FileSaveError::Exists : FileSaveError::CannotWrite, cause);
    }
  } else if (exists) {
    // Checked again just before: a link or folder put at the name since is
    // refused. rename itself never follows a link at its target.
    struct stat now {};
    if (::fstatat(dir.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(now.st_mode)) {
      return abandon(FileSaveError::NotARegularFile, 0);
    }
    if (::renameat(dir.get(), unfinished.c_str(), dir.get(), name.c_str()) != 0) {
      return abandon(FileSaveError::CannotWrite, errno);
    }
  } else if (RenameNoReplace(dir.get(), unfinished.c_str(), name.c_str()) != 0) {
    const int cause = errno;
    return abandon(cause == EEXIST ? FileSaveError::Exists : FileSaveError::CannotWrite, cause);
  }
  ::fsync(dir.get());
  return result;
}

}  // namespace quarrow::pictures
