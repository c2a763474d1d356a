#include "BecomeUser.h"

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace quarrow::robustness {

bool BecomeUser(uid_t uid) {
  if (::getuid() != 0 || uid == 0) return true;
  if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) return false;
  if (::setuid(0) == 0 || ::geteuid() == 0) return false;
  // Giving up root makes the process undumpable, which keeps the leak
  // checker of sanitized builds from inspecting it.
  ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  return true;
}

}  // namespace quarrow::robustness
