// Saves a picture as another user, for the save tests that depend on who
// saves: root ignores file permissions, so a test running as root has the
// save made by this process after it has given up root.
//
// Usage: robustness_save_as_user UID PATH SEED [OPTION...]
// Saves the 64 x 48 noise picture NoiseImage(64, 48, SEED) of the test kit
// to PATH. When run as root and UID is not 0 it first becomes UID (user and
// group) for good. Options:
//   --png             save as PNG (else BMP)
//   --umask=OCTAL     set this umask first
//   --no-proc-fd      hide /proc/self/fd first, in a mount namespace of its
//                     own (root only): what a system without /proc lacks,
//                     so the save must do without unnamed files; the rest
//                     of /proc stays for the sanitizers' leak checker
//   --fail-check      save through SafeReplace with a read-back check that
//                     always fails
//   --stop-mid-write  start the save, write half the file, print "writing"
//                     on standard output and wait to be killed
//   --no-modes        answer fchmod and fchown with ENOSYS and the extended
//                     attribute calls with ENOTSUP, as a FAT file system
//                     through FUSE does
//   --file-size-limit=BYTES
//                     set RLIMIT_FSIZE (ulimit -f) to BYTES first
// A failed save prints "cause N" (its errno) on standard output.
// Exit status: 0 saved, 1 cannot write, 2 verify failed, 3 not a regular
// file, 4 unsafe link, 64 wrong usage, 65 root could not be given up,
// 66 /proc/self/fd could not be hidden.
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QIODevice>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <cerrno>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "BecomeUser.h"
#include "NoiseImage.h"
#include "pictures/SafeReplace.h"
#include "pictures/SavePicture.h"

namespace {
bool g_no_modes = false;
}  // namespace

// The calls a file system without modes refuses, put in place of the C
// library's for this program (and the library it links) alone.
extern "C" int fchmod(int fd, mode_t mode) {
  if (g_no_modes) {
    errno = ENOSYS;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}
extern "C" int fchown(int fd, uid_t owner, gid_t group) {
  if (g_no_modes) {
    errno = ENOSYS;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fchown, fd, owner, group));
}
extern "C" ssize_t flistxattr(int fd, char* list, size_t size) {
  if (g_no_modes) {
    errno = ENOTSUP;
    return -1;
  }
  return ::syscall(SYS_flistxattr, fd, list, size);
}
extern "C" int fremovexattr(int fd, const char* name) {
  if (g_no_modes) {
    errno = ENOTSUP;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fremovexattr, fd, name));
}

namespace {

using quarrow::robustness::BecomeUser;

using quarrow::pictures::SaveError;

// An empty /proc/self/fd in a mount namespace of this process alone.
bool HideProcFd() {
  const std::string fds = "/proc/" + std::to_string(::getpid()) + "/fd";
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", fds.c_str(), "tmpfs", MS_RDONLY, "size=4k") == 0;
}

QByteArray Bmp(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "bmp").write(picture);
  return bytes;
}

int Status(SaveError error) {
  switch (error) {
    case SaveError::None: return 0;
    case SaveError::CannotWrite: return 1;
    case SaveError::VerifyFailed: return 2;
    case SaveError::NotARegularFile: return 3;
    case SaveError::UnsafeLink: return 4;
  }
  return 5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s UID PATH SEED [OPTION...]\n", argv[0]);
    return 64;
  }
  bool png = false;
  bool no_proc = false;
  bool fail_check = false;
  bool stop_mid_write = false;
  bool no_modes = false;
  unsigned long long size_limit = 0;
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--png") {
      png = true;
    } else if (option.rfind("--umask=", 0) == 0) {
      ::umask(static_cast<mode_t>(std::strtoul(option.c_str() + 8, nullptr, 8)));
    } else if (option == "--no-proc-fd") {
      no_proc = true;
    } else if (option == "--fail-check") {
      fail_check = true;
    } else if (option == "--stop-mid-write") {
      stop_mid_write = true;
    } else if (option == "--no-modes") {
      no_modes = true;
    } else if (option.rfind("--file-size-limit=", 0) == 0) {
      size_limit = std::strtoull(option.c_str() + 18, nullptr, 10);
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 64;
    }
  }
  if (no_proc && !HideProcFd()) {
    std::perror("hiding /proc/self/fd");
    return 66;
  }
  if (!BecomeUser(static_cast<uid_t>(std::strtoul(argv[1], nullptr, 10)))) {
    std::perror("giving up root");
    return 65;
  }
  QCoreApplication app(argc, argv);
  if (size_limit > 0) {
    const struct rlimit limit {size_limit, size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      std::perror("setting the file size limit");
      return 64;
    }
  }
  g_no_modes = no_modes;
  const auto report = [](quarrow::pictures::SaveResult result) {
    if (!result.ok()) std::printf("cause %d\n", result.cause);
    return Status(result.error);
  };

  const QImage picture =
      quarrow::testing::NoiseImage(64, 48, static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  const QByteArray path(argv[2]);  // the name as bytes, exactly
  if (!fail_check && !stop_mid_write) {
    return report(quarrow::pictures::SavePicture(picture, path,
                                                 png ? quarrow::pictures::SaveType::Png : quarrow::pictures::SaveType::Bmp));
  }
  const QByteArray bytes = Bmp(picture);
  const auto write = [&](QIODevice& out) {
    if (!stop_mid_write) return out.write(bytes) == bytes.size();
    const qint64 half = bytes.size() / 2;
    if (out.write(bytes.constData(), half) != half) return false;
    std::fputs("writing\n", stdout);
    std::fflush(stdout);
    for (;;) ::pause();
  };
  return report(quarrow::pictures::SafeReplace(path, write, [](QIODevice&) { return false; }));
}
