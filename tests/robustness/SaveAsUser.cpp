// Saves a picture as another user, for the tests of folders that refuse
// writes: root ignores file permissions, so a test running as root has the
// save made by this process after it has given up root.
//
// Usage: robustness_save_as_user UID PATH SEED
// Saves a 64 x 48 noise picture made from SEED to PATH with SavePicture.
// When run as root it first becomes UID (user and group) for good.
// Exit status: 0 saved, 1 cannot write, 2 verify failed, 64 wrong usage,
// 65 root could not be given up.
#include <QCoreApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <random>
#include <sys/prctl.h>
#include <unistd.h>

#include "pictures/PictureFiles.h"

namespace {

bool BecomeUser(uid_t uid) {
  if (::getuid() != 0) return true;
  if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) return false;
  // Root must be gone for good, or the test proves nothing.
  if (::setuid(0) == 0 || ::geteuid() == 0) return false;
  // Giving up root makes the process undumpable, which keeps the leak
  // checker of sanitized builds from inspecting it.
  ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s UID PATH SEED\n", argv[0]);
    return 64;
  }
  if (!BecomeUser(static_cast<uid_t>(std::strtoul(argv[1], nullptr, 10)))) {
    std::perror("giving up root");
    return 65;
  }
  QCoreApplication app(argc, argv);

  QImage picture(64, 48, QImage::Format_RGB32);
  std::mt19937 random(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
  }
  switch (quarrow::pictures::SavePicture(picture, QString::fromLocal8Bit(argv[2]))) {
    case quarrow::pictures::SaveError::None:
      return 0;
    case quarrow::pictures::SaveError::CannotWrite:
      return 1;
    case quarrow::pictures::SaveError::VerifyFailed:
      return 2;
  }
  return 3;
}
