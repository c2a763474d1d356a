#include "pictures/SafeReplace.h"

#include <QIODevice>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "Fd.h"
#include "FdDevice.h"
#include "KeptAttributes.h"
#include "pictures/PosixIo.h"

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

// Linux's fs.protected_regular rule (its first level): in a folder that is
// both sticky and world-writable, an existing regular file is opened for
// writing only when it belongs to the user or to the folder's owner.
// Otherwise another user's planted file would become the saved picture, and
// root's save would hand it to them.
bool MayReplace(const struct stat& folder, const struct stat& file) {
  if (file.st_uid == ::geteuid()) return true;
  if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return folder.st_uid == file.st_uid;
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
    struct stat folder_stat {};
    if (::fstat(folder.get(), &folder_stat) != 0) return CannotWrite(errno);
    // What the kernel answers where the rule is on.
    if (!MayReplace(folder_stat, st)) return CannotWrite(EACCES);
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

// Signals during a save. A named temporary file is removed when SIGINT,
// SIGTERM or SIGHUP ends the process mid-save (where they would end it: a
// signal the program ignores or handles itself is left to it), and SIGXFSZ
// is ignored, so that a write beyond the file size limit (ulimit -f) fails
// with EFBIG, the save error, instead of killing the process without a word.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kPendingSlots = 8;

// A named temporary file for the handler to remove: its folder's descriptor
// (-1: the slot is free) and its name.
struct PendingName {
  std::atomic<int> folder{-1};
  char name[kMaxName + 1] = {};
};
PendingName g_pending[kPendingSlots];

extern "C" void RemovePendingAndEnd(int signal_number) {
  const int saved = errno;
  for (PendingName& pending : g_pending) {
    const int folder = pending.folder.load();
    if (folder >= 0) ::unlinkat(folder, pending.name, 0);
  }
  errno = saved;
  // The default action, taken as the signal returns (it is blocked in here).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  ::raise(signal_number);
}

// Process-wide while any save is under way: the first save in sets the
// dispositions, the last one out puts back those it set.
class SaveSignals {
 public:
  SaveSignals() {
    const std::lock_guard lock(Mutex());
    if (Users()++ > 0) return;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction now {};
      Changed()[i] = false;
      if (::sigaction(kEndingSignals[i], nullptr, &now) != 0) continue;
      if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL) continue;
      struct sigaction ours {};
      ours.sa_handler = RemovePendingAndEnd;
      sigemptyset(&ours.sa_mask);
      Changed()[i] = ::sigaction(kEndingSignals[i], &ours, nullptr) == 0;
    }
    struct sigaction now {};
    FileSizeChanged() = false;
    if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      FileSizeChanged() = ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
    }
  }
  ~SaveSignals() {
    const std::lock_guard lock(Mutex());
    if (--Users() > 0) return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      if (Changed()[i]) ::sigaction(kEndingSignals[i], &fallback, nullptr);
    }
    if (FileSizeChanged()) ::sigaction(SIGXFSZ, &fallback, nullptr);
  }
  SaveSignals(const SaveSignals&) = delete;
  SaveSignals& operator=(const SaveSignals&) = delete;

  // Names a temporary file for the handler; the slot, or -1 when all are
  // taken (the file is then only removed on the ordinary paths).
  static int Remember(int folder, const std::string& name) {
    const std::lock_guard lock(Mutex());
    for (std::size_t i = 0; i < kPendingSlots; ++i) {
      if (g_pending[i].folder.load() >= 0) continue;
      std::memcpy(g_pending[i].name, name.c_str(), std::min(name.size() + 1, sizeof g_pending[i].name));
      g_pending[i].name[kMaxName] = '\0';
      g_pending[i].folder.store(folder);
      return static_cast<int>(i);
    }
    return -1;
  }
  static void Forget(int slot) {
    if (slot < 0) return;
    const std::lock_guard lock(Mutex());
    g_pending[slot].folder.store(-1);
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static int& Users() {
    static int users = 0;
    return users;
  }
  static std::array<bool, std::size(kEndingSignals)>& Changed() {
    static std::array<bool, std::size(kEndingSignals)> changed{};
    return changed;
  }
  static bool& FileSizeChanged() {
    static bool changed = false;
    return changed;
  }
};

// Whether the folder only takes new names (chattr +a): nothing in it can be
// renamed or removed, so neither a replacement nor a named temporary file
// could ever be cleared away.
bool AppendOnly(const Fd& folder) {
  const Fd readable(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int flags = 0;
  return readable.valid() && ::ioctl(readable.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

// The temporary file being written, unnamed or named; removed when it goes
// unless published.
class Temporary {
 public:
  explicit Temporary(const Target& target) : target_(target) {}
  ~Temporary() {
    if (!name_.empty() && ::unlinkat(target_.folder.get(), name_.c_str(), 0) != 0 && fd_.valid()) {
      // Where the name cannot go, neither the bytes nor the mode stay:
      // what is left is empty and private.
      (void)::ftruncate(fd_.get(), 0);
      (void)::fchmod(fd_.get(), 0600);
    }
    SaveSignals::Forget(slot_);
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
    // A named file could never be removed again, nor renamed.
    if (AppendOnly(target_.folder)) return CannotWrite(EPERM);
    for (int tries = 0; tries < 100; ++tries) {
      std::string name = TemporaryName(target_.name);
      // Private from the start while it is written, until it takes its
      // final mode.
      Fd named(::openat(target_.folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (named.valid()) {
        fd_ = std::move(named);
        Named(std::move(name));
        created_mode_ = PlainCreateMode(target_.folder);
        // The umask or a default ACL may have left it even less open; a
        // default ACL's named users keep nothing beyond the mask this sets.
        if (::fchmod(fd_.get(), 0600) != 0 && !CannotKeepModes(errno)) return CannotWrite(errno);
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
          Named(std::move(temporary));
          break;
        }
        if (errno != EEXIST || tries == 100) return CannotWrite(errno);
      }
    }
    if (::renameat(folder, name_.c_str(), folder, name) != 0) return CannotWrite(errno);
    name_.clear();
    SaveSignals::Forget(slot_);
    slot_ = -1;
    return {};
  }

 private:
  void Named(std::string name) {
    name_ = std::move(name);
    slot_ = SaveSignals::Remember(target_.folder.get(), name_);
  }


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
  int slot_ = -1;     // its place among the names the signal handler removes
  mode_t created_mode_ = 0600;
};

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
    flushed = RetryOnInterrupt([fd] { return ::fsync(fd); });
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
  SaveSignals signal_dispositions;
  Target target;
  Fd old;  // the file being replaced, open for its attributes
  std::optional<Temporary> temporary;
  bool committed = false;
};

namespace {

// The file that Resolve found, opened without following a link and checked
// to be that very file. Read access where it has it, else write access
// (which the saver has): either gives its attributes.
SaveResult OpenOld(const Target& target, Fd& out) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  Fd old(::openat(target.folder.get(), target.name.c_str(), O_RDONLY | kFlags));
  if (!old.valid() && errno == EACCES) old = Fd(::openat(target.folder.get(), target.name.c_str(), O_WRONLY | kFlags));
  if (!old.valid()) return CannotWrite(errno);
  struct stat st {};
  if (::fstat(old.get(), &st) != 0) return CannotWrite(errno);
  if (st.st_dev != target.old.st_dev || st.st_ino != target.old.st_ino) return CannotWrite(EAGAIN);  // changed under us
  out = std::move(old);
  return {};
}

}  // namespace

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
  if (target.exists) {
    if (const SaveResult opened = OpenOld(target, state->old); !opened.ok()) return opened;
    // Nothing in such a folder can be renamed over.
    if (AppendOnly(target.folder)) return CannotWrite(EPERM);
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
  const SaveResult owned =
      target.exists ? TakeOver(temporary.fd(), state_->old.get(), target.old)
                    : (::fchmod(temporary.fd(), temporary.created_mode()) == 0 || CannotKeepModes(errno)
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
