#pragma once
// For the helper programs that load or save as another user.

#include <sys/types.h>

namespace quarrow::robustness {

// Run as root: gives up root for good and becomes uid (its group the same
// number, no supplementary groups). True when that worked, or when there was
// nothing to do (not root, or uid 0); false when root could not be dropped,
// or could be taken back, which would make the caller's test prove nothing.
bool BecomeUser(uid_t uid);

}  // namespace quarrow::robustness
