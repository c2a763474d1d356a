// Loads pictures as another user and under process limits, for the tests of
// loads that must finish when no thread can start or memory is short, and of
// the causes a user meets (a file they may not read). Root ignores file
// permissions and the process-count limit, so a test running as root has the
// loads made by this process after it has given up root.
//
// Usage: robustness_load_as_user UID THREADS SPARE_MIB PATH...
// When run as root it first becomes UID (user and group) for good. THREADS
// above 0 limits the user's processes and threads to that many (1: no
// thread can start); SPARE_MIB above 0 limits the address space to what the
// process holds after start-up plus that many MiB. Prints one line a PATH:
// "loaded W x H", or the load error text with each line break as " | ".
// Exit status: 0 every path tried, 64 wrong usage, 65 root could not be
// given up, 66 a limit could not be set.
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BecomeUser.h"
#include "pictures/LoadPicture.h"

namespace {

using quarrow::robustness::BecomeUser;

// The address space the process holds now, in bytes.
long long AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  statm >> pages;
  return pages * ::sysconf(_SC_PAGESIZE);
}

bool Limit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  return ::setrlimit(resource, &limit) == 0;
}

std::string OneLine(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.replace(at, 2, " | ");
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s UID THREADS SPARE_MIB PATH...\n", argv[0]);
    return 64;
  }
  if (!BecomeUser(static_cast<uid_t>(std::strtoul(argv[1], nullptr, 10)))) {
    std::perror("giving up root");
    return 65;
  }
  QCoreApplication app(argc, argv);
  const long threads = std::strtol(argv[2], nullptr, 10);
  const long long spare = std::strtoll(argv[3], nullptr, 10);
  if (threads > 0 && !Limit(RLIMIT_NPROC, static_cast<rlim_t>(threads))) return 66;
  if (spare > 0 && !Limit(RLIMIT_AS, static_cast<rlim_t>(AddressSpaceBytes() + (spare << 20)))) return 66;

  for (int i = 4; i < argc; ++i) {
    const quarrow::pictures::LoadedPicture loaded = quarrow::pictures::LoadPicture(QString::fromLocal8Bit(argv[i]));
    if (loaded.error == quarrow::pictures::LoadError::None) {
      std::printf("loaded %d x %d\n", loaded.image.width(), loaded.image.height());
    } else {
      std::printf("%s\n", OneLine(quarrow::pictures::LoadErrorText(loaded)).c_str());
    }
    std::fflush(stdout);
  }
  return 0;
}
