#include "KeptAttributes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace quarrow::pictures {

namespace {

SaveResult CannotWrite(int cause) { return {SaveError::CannotWrite, cause}; }

// The process's umask: from /proc where it can be read, else by setting it
// and setting it back (which another thread creating a file at that moment
// could see).
mode_t CurrentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// The permission bits a POSIX ACL in its extended-attribute form gives:
// its owner, mask (or owning group, without a mask) and other entries.
std::optional<mode_t> AclModeBits(const std::vector<char>& acl) {
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  if (acl.size() < kHeader || (acl.size() - kHeader) % kEntry != 0) return std::nullopt;
  mode_t owner = 0;
  mode_t group = 0;
  mode_t mask = 0;
  mode_t other = 0;
  bool has_mask = false;
  for (std::size_t at = kHeader; at < acl.size(); at += kEntry) {
    std::uint16_t tag = 0;
    std::uint16_t perm = 0;
    std::memcpy(&tag, acl.data() + at, 2);
    std::memcpy(&perm, acl.data() + at + 2, 2);
    perm &= 7;
    switch (tag) {
      case 0x01: owner = perm; break;  // the owner
      case 0x04: group = perm; break;  // the owning group
      case 0x10: mask = perm; has_mask = true; break;
      case 0x20: other = perm; break;
      default: break;
    }
  }
  return static_cast<mode_t>(owner << 6 | (has_mask ? mask : group) << 3 | other);
}

// The bytes of one extended attribute of fd; nothing when it has none of that
// name or the file system keeps none, and error set for any other failure.
std::optional<std::vector<char>> Attribute(int fd, const char* name, int& error) {
  error = 0;
  for (int tries = 0; tries < 8; ++tries) {
    const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
    if (size < 0) break;
    std::vector<char> value(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) break;
  }
  if (errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ERANGE) error = errno;
  return std::nullopt;
}

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The names of fd's extended attributes; empty where the file system keeps
// none.
SaveResult AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::vector<char> list;
  for (int tries = 0;; ++tries) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP || errno == EOPNOTSUPP ? SaveResult{} : CannotWrite(errno);
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE || tries == 8) return CannotWrite(errno);
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::find(list.begin() + static_cast<std::ptrdiff_t>(at), list.end(), '\0') - list.begin();
    if (end > at) names.emplace_back(list.data() + at, end - at);
    at = end + 1;
  }
  return {};
}

// The old file's extended attributes that belong to the file rather than to
// its place: its ACL, exactly, the user's own attributes (user.*), and the
// security attributes (security.*, such as file capabilities or a security
// label) where this user may set them. A folder's default ACL, which the
// temporary file took on, never outlives the save: the old file's access
// ACL, or its mode when it had none, wins. Losing the ACL or a user
// attribute is a failed save, with its cause.
SaveResult TakeAttributes(int old_fd, int fd) {
  std::vector<std::string> names;
  if (const SaveResult listed = AttributeNames(old_fd, names); !listed.ok()) return listed;
  if (std::find(names.begin(), names.end(), kAccessAcl) == names.end() && ::fremovexattr(fd, kAccessAcl) != 0 &&
      errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP) {
    return CannotWrite(errno);
  }
  for (const std::string& name : names) {
    const bool security = name.rfind("security.", 0) == 0;
    if (name != kAccessAcl && name.rfind("user.", 0) != 0 && !security) continue;
    int error = 0;
    const std::optional<std::vector<char>> value = Attribute(old_fd, name.c_str(), error);
    if (!value) {
      if (error != 0 && !security) return CannotWrite(error);
      continue;  // gone meanwhile
    }
    if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) == 0) continue;
    const int failed = errno;
    if (security && (failed == EPERM || failed == EACCES || failed == ENOTSUP || failed == EOPNOTSUPP)) continue;
    return CannotWrite(failed);
  }
  return {};
}

}  // namespace

bool CannotKeepModes(int error) { return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM; }

mode_t PlainCreateMode(const Fd& folder) {
  const Fd readable(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int error = 0;
  if (readable.valid()) {
    if (const auto acl = Attribute(readable.get(), "system.posix_acl_default", error)) {
      if (const std::optional<mode_t> bits = AclModeBits(*acl)) return 0666 & *bits;
    }
  }
  return 0666 & ~CurrentUmask();
}

SaveResult TakeOver(int fd, int old_fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  struct stat now {};
  if (::fstat(fd, &now) != 0) return CannotWrite(errno);
  mode_t mode = old.st_mode & 07777;
  if (now.st_uid != old.st_uid) mode &= ~mode_t{S_ISUID};
  if (now.st_gid != old.st_gid) mode &= ~mode_t{S_ISGID};
  // After chown, which drops file capabilities; the mode last: it agrees
  // with the ACL's bits, and puts back a set-group bit that setting the ACL
  // may have cleared.
  if (const SaveResult attributes = TakeAttributes(old_fd, fd); !attributes.ok()) return attributes;
  if (::fchmod(fd, mode) != 0 && !CannotKeepModes(errno)) return CannotWrite(errno);
  return {};
}

}  // namespace quarrow::pictures
