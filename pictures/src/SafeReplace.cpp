#include "pictures/SafeReplace.h"

#include <QIODevice>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <system_error>
#include <thread>

#include "Fd.h"
#include "FdDevice.h"

namespace quarrow::pictures {

namespace {

SaveResult Failed(SaveError error, int cause = 0) { return {error, cause}; }
SaveResult CannotWrite(int cause) { return {SaveError::CannotWrite, cause}; }

// The kernel's limit on links in one name.
constexpr int kMaxLinks = 40;
constexpr std::size_t kMaxName = 255;

// Linux's fs.protected_symlinks rule: in a folder that is both sticky and
// world-writable (such as /tmp), a link is followed only when it belongs to
// the user or to the folder's owner.
bool MayFollow(const struct stat& folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return folder.st_uid == link.st_uid;
}

std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t slash = path.find('/', at);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > at) {
      std::string part = path.substr(at, end - at);
      if (part != ".") parts.push_back(std::move(part));
    }
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return parts;
}

// Where a save goes: the folder, held open, and the last name in it.
struct Target {
  Fd folder;
  std::string name;
  bool exists = false;
  struct stat old {};  // the regular file being replaced, when exists
};

// Reads the link that `name` is in `folder` through a descriptor of the link
// itself, so that the link checked is the link read.
SaveResult ReadLink(const Fd& folder, const std::string& name, const struct stat& folder_stat, std::string& target) {
  const Fd link(::openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!link.valid()) return CannotWrite(errno);
  struct stat st {};
  if (::fstat(link.get(), &st) != 0) return CannotWrite(errno);
  if (!S_ISLNK(st.st_mode)) return CannotWrite(EAGAIN);  // changed under us
  if (!MayFollow(folder_stat, st)) return Failed(SaveError::UnsafeLink);
  std::array<char, 4096> buffer{};
  const ssize_t n = ::readlinkat(link.get(), "", buffer.data(), buffer.size());
  if (n < 0) return CannotWrite(errno);
  if (static_cast<std::size_t>(n) >= buffer.size()) return CannotWrite(ENAMETOOLONG);
  target.assign(buffer.data(), static_cast<std::size_t>(n));
  return {};
}

// Walks the name one component at a time, as the kernel would, but applies
// the protected-links rule to every link on the way whatever the system's
// own setting is.
SaveResult Resolve(const std::string& path, Target& out) {
  if (path.empty()) return CannotWrite(ENOENT);
  Fd folder(::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return CannotWrite(errno);
  std::deque<std::string> rest = Components(path);
  // "name/" asks for a folder.
  bool wants_folder = path.back() == '/';
  int links = 0;
  if (rest.empty()) return Failed(SaveError::NotARegularFile);

  while (!rest.empty()) {
    const std::string part = rest.front();
    rest.pop_front();
    const bool last = rest.empty();
    if (part == "..") {
      Fd up(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!up.valid()) return CannotWrite(errno);
      folder = std::move(up);
      if (last) return Failed(SaveError::NotARegularFile);
      continue;
    }
    struct stat st {};
    if (::fstatat(folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      if (error == ENOENT && last) {
        if (wants_folder) return CannotWrite(EISDIR);
        out.folder = std::move(folder);
        out.name = part;
        out.exists = false;
        return {};
      }
      return CannotWrite(error);
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return CannotWrite(ELOOP);
      struct stat folder_stat {};
      if (::fstat(folder.get(), &folder_stat) != 0) return CannotWrite(errno);
      std::string target;
      if (const SaveResult read = ReadLink(folder, part, folder_stat, target); !read.ok()) return read;
      if (target.empty()) return CannotWrite(ENOENT);
      if (last && target.back() == '/') wants_folder = true;
      std::deque<std::string> spliced = Components(target);
      rest.insert(rest.begin(), spliced.begin(), spliced.end());
      if (target.front() == '/') {
        folder = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid()) return CannotWrite(errno);
      }
      // A link to "/" or to "." names a folder.
      if (rest.empty()) return Failed(SaveError::NotARegularFile);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (last) return Failed(SaveError::NotARegularFile);
      // O_NOFOLLOW: a link put in its place meanwhile is refused, not followed.
      Fd down(::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!down.valid()) return CannotWrite(errno);
      folder = std::move(down);
      continue;
    }
    if (!last) return CannotWrite(ENOTDIR);
    if (!S_ISREG(st.st_mode)) return Failed(SaveError::NotARegularFile);
    if (wants_folder) return CannotWrite(ENOTDIR);
    out.folder = std::move(folder);
    out.name = part;
    out.exists = true;
    out.old = st;
    return {};
  }
  return Failed(SaveError::NotARegularFile);
}

// "NAME.quarrow-unfinished-XXXXXX", shortened at the front of NAME to fit
// the longest name a folder takes.
std::string TemporaryName(const std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 6> random{};
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
    // The kernel's pool cannot run dry here; the clock still makes clashes
    // unlikely, and O_EXCL makes them harmless.
    unsigned long long seed = static_cast<unsigned long long>(::getpid()) * 2654435761ULL ^
                              static_cast<unsigned long long>(clock());
    for (auto& r : random) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      r = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string suffix = kUnfinishedMark;
  for (const unsigned char r : random) suffix += kLetters[r % (sizeof kLetters - 1)];
  const std::size_t room = kMaxName - suffix.size();
  return (name.size() > room ? name.substr(0, room) : name) + suffix;
}

// The temporary file being written, unnamed or named; removed when it goes
// unless published.
class Temporary {
 public:
  explicit Temporary(const Target& target) : target_(target) {}
  ~Temporary() {
    if (!name_.empty()) ::unlinkat(target_.folder.get(), name_.c_str(), 0);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  int fd() const { return fd_.get(); }
  // The mode a plain create in this folder gives, umask and default ACL
  // applied.
  mode_t created_mode() const { return created_mode_; }

  SaveResult Create() {
#ifdef O_TMPFILE
    Fd unnamed(::openat(target_.folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (unnamed.valid()) {
      if (Nameable(unnamed)) {
        fd_ = std::move(unnamed);
        return Created();
      }
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return CannotWrite(errno);
    }
#endif
    for (int tries = 0; tries < 100; ++tries) {
      std::string name = TemporaryName(target_.name);
      Fd named(::openat(target_.folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (named.valid()) {
        fd_ = std::move(named);
        name_ = std::move(name);
        if (const SaveResult created = Created(); !created.ok()) return created;
        // Private while it is written, until it takes its final mode.
        if (::fchmod(fd_.get(), 0600) != 0) return CannotWrite(errno);
        return {};
      }
      if (errno != EEXIST) return CannotWrite(errno);
    }
    return CannotWrite(EEXIST);
  }

  // Puts the file under the target's name: over the old file by a rename, or
  // as a new name by a link that fails rather than replace what another
  // program put there meanwhile.
  SaveResult Publish() {
    const int folder = target_.folder.get();
    const char* name = target_.name.c_str();
    if (name_.empty()) {
      if (!target_.exists) {
        if (LinkUnnamed(name)) return {};
        if (errno != EEXIST) return CannotWrite(errno);
        struct stat st {};
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return CannotWrite(errno);
        if (!S_ISREG(st.st_mode)) return Failed(SaveError::NotARegularFile);
      }
      for (int tries = 0;; ++tries) {
        std::string temporary = TemporaryName(target_.name);
        if (LinkUnnamed(temporary.c_str())) {
          name_ = std::move(temporary);
          break;
        }
        if (errno != EEXIST || tries == 100) return CannotWrite(errno);
      }
    }
    if (::renameat(folder, name_.c_str(), folder, name) != 0) return CannotWrite(errno);
    name_.clear();
    return {};
  }

 private:
  SaveResult Created() {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return CannotWrite(errno);
    created_mode_ = st.st_mode & 07777;
    return {};
  }

#ifdef O_TMPFILE
  static std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

  // An unnamed file can be given a name later only through /proc; without
  // it (or where it shows another file) the named way is taken.
  static bool Nameable(const Fd& unnamed) {
    struct stat direct {};
    struct stat through {};
    return ::fstat(unnamed.get(), &direct) == 0 && ::stat(ProcName(unnamed.get()).c_str(), &through) == 0 &&
           direct.st_dev == through.st_dev && direct.st_ino == through.st_ino;
  }
#endif

  bool LinkUnnamed(const char* name) const {
#ifdef O_TMPFILE
    return ::linkat(AT_FDCWD, ProcName(fd_.get()).c_str(), target_.folder.get(), name, AT_SYMLINK_FOLLOW) == 0;
#else
    (void)name;
    errno = ENOTSUP;
    return false;
#endif
  }

  const Target& target_;
  Fd fd_;
  std::string name_;  // set while a named temporary file exists
  mode_t created_mode_ = 0600;
};

// The old file's owner, group and mode, as far as this user may set them. A
// set-user or set-group bit stays only with the owner or group it was for,
// as chown itself clears them.
SaveResult TakeOver(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  struct stat now {};
  if (::fstat(fd, &now) != 0) return CannotWrite(errno);
  mode_t mode = old.st_mode & 07777;
  if (now.st_uid != old.st_uid) mode &= ~mode_t{S_ISUID};
  if (now.st_gid != old.st_gid) mode &= ~mode_t{S_ISGID};
  if (::fchmod(fd, mode) != 0) return CannotWrite(errno);
  return {};
}

void FlushFolder(const Target& target) {
  // Makes the new name last through a power cut; the file itself is already
  // on the disk, so a failure here loses nothing.
  const Fd folder(::openat(target.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) ::fsync(folder.get());
}

// Flushes fd while check reads it, on a second thread when one can be
// started, else one after the other. Reading the file back costs about a
// tenth of flushing it, and the two need nothing of each other: the read
// comes from the page cache while the flush waits for the disk.
SaveResult FlushWhileChecking(int fd, const std::function<bool(int)>& check, const std::function<int()>& check_cause) {
  int flushed = -1;
  int flush_error = 0;
  const auto flush = [fd, &flushed, &flush_error] {
    do {
      flushed = ::fsync(fd);
    } while (flushed != 0 && errno == EINTR);
    flush_error = flushed != 0 ? errno : 0;
  };
  std::optional<std::thread> flusher;
  try {
    flusher.emplace(flush);
  } catch (const std::system_error&) {
    flush();
    if (flushed != 0) return CannotWrite(flush_error);
  }
  bool matches = false;
  try {
    matches = check(fd);
  } catch (...) {
    if (flusher) flusher->join();
    throw;
  }
  if (flusher) flusher->join();
  if (flushed != 0) return CannotWrite(flush_error);
  if (!matches) return Failed(SaveError::VerifyFailed, check_cause ? check_cause() : 0);
  return {};
}

}  // namespace

struct Replacement::State {
  Target target;
  std::optional<Temporary> temporary;
  bool committed = false;
};

Replacement::Replacement(const QByteArray& native_path) : name_(native_path) {}

Replacement::~Replacement() = default;

SaveResult Replacement::Open() {
  if (state_) return CannotWrite(EBUSY);
  // A NUL would end the name early: that is some other file.
  if (name_.contains('\0')) return CannotWrite(EINVAL);
  auto state = std::make_unique<State>();
  if (const SaveResult resolved = Resolve(name_.toStdString(), state->target);
      !resolved.ok()) {
    return resolved;
  }
  const Target& target = state->target;
  if (target.exists && ::faccessat(target.folder.get(), target.name.c_str(), W_OK, AT_EACCESS) != 0) {
    return CannotWrite(errno);
  }
  state->temporary.emplace(target);
  if (const SaveResult created = state->temporary->Create(); !created.ok()) return created;
  state_ = std::move(state);
  return {};
}

int Replacement::Descriptor() const { return state_ && !state_->committed ? state_->temporary->fd() : -1; }

SaveResult Replacement::Commit(const std::function<bool(int descriptor)>& check, const std::function<int()>& check_cause) {
  if (!state_ || state_->committed) return CannotWrite(EBADF);
  const Target& target = state_->target;
  Temporary& temporary = *state_->temporary;
  const SaveResult owned = target.exists ? TakeOver(temporary.fd(), target.old)
                                         : (::fchmod(temporary.fd(), temporary.created_mode()) == 0
                                                ? SaveResult{}
                                                : CannotWrite(errno));
  if (!owned.ok()) return owned;
  if (const SaveResult checked = FlushWhileChecking(temporary.fd(), check, check_cause); !checked.ok()) return checked;
  if (const SaveResult published = temporary.Publish(); !published.ok()) return published;
  state_->committed = true;
  FlushFolder(target);
  return {};
}

SaveResult SafeReplace(const QByteArray& native_path, const ContentWriter& write, const ContentCheck& check) {
  Replacement replacement(native_path);
  if (const SaveResult opened = replacement.Open(); !opened.ok()) return opened;
  {
    FdDevice out(replacement.Descriptor());
    if (!out.open(QIODevice::WriteOnly)) return CannotWrite(EIO);
    const bool written = write(out);
    if (!written || !out.Flush()) return CannotWrite(out.Errno());
  }
  int read_error = 0;
  return replacement.Commit(
      [&check, &read_error](int fd) {
        FdDevice in(fd);
        const bool ok = in.open(QIODevice::ReadOnly) && in.seek(0) && check(in);
        read_error = in.Errno();
        return ok;
      },
      [&read_error] { return read_error; });
}

}  // namespace quarrow::pictures
