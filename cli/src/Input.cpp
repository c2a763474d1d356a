#include "cli/Input.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace quarrow::cli {

Secret::~Secret() { Clear(); }

void Secret::Clear() {
  // The whole capacity, not only the size: an earlier, longer value may
  // still lie beyond the end.
  value_.resize(value_.capacity());
  explicit_bzero(value_.data(), value_.size());
  value_.clear();
}

namespace {

// Owns a file descriptor opened here; standard input is borrowed, not closed.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) {
    if (path == "-") {
      fd_ = STDIN_FILENO;
    } else {
      do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      } while (fd_ < 0 && errno == EINTR);
      owned_ = fd_ >= 0;
    }
  }
  ~OpenFile() {
    if (owned_) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
};

// Bytes read into buffer, 0 at the end of the stream, -1 on an error.
ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

ReadError ReadWholeFile(const std::string& path, std::string& out, std::size_t limit) {
  OpenFile file(path);
  if (file.fd() < 0) return ReadError::CannotOpen;
  out.clear();
  struct stat info {};
  if (::fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<std::size_t>(info.st_size) <= limit) {
    out.reserve(static_cast<std::size_t>(info.st_size));
  }
  std::array<char, 1 << 16> chunk;
  for (;;) {
    const ssize_t n = ReadSome(file.fd(), chunk.data(), chunk.size());
    if (n < 0) return ReadError::CannotRead;
    if (n == 0) return ReadError::None;
    if (out.size() + static_cast<std::size_t>(n) > limit) return ReadError::TooLarge;
    out.append(chunk.data(), static_cast<std::size_t>(n));
  }
}

ReadError ReadFirstLine(int fd, Secret& out, std::size_t limit) {
  out.Clear();
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // From a pipe or a terminal take one byte at a time, so nothing after the
  // first line is taken from whoever shares the stream.
  std::array<char, 4096> chunk;
  const std::size_t step = regular ? chunk.size() : 1;
  ReadError result = ReadError::None;
  for (bool done = false; !done;) {
    const ssize_t n = ReadSome(fd, chunk.data(), step);
    if (n < 0) {
      result = ReadError::CannotRead;
      break;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[static_cast<std::size_t>(i)] == '\n') {
        done = true;
        break;
      }
      if (out.value().size() >= limit) {
        result = ReadError::TooLarge;
        done = true;
        break;
      }
      out.value().push_back(chunk[static_cast<std::size_t>(i)]);
    }
  }
  explicit_bzero(chunk.data(), chunk.size());
  if (result != ReadError::None) {
    out.Clear();
    return result;
  }
  if (!out.value().empty() && out.value().back() == '\r') out.value().pop_back();
  return ReadError::None;
}

ReadError ReadPasswordFile(const std::string& path, Secret& out) {
  OpenFile file(path);
  if (file.fd() < 0) return ReadError::CannotOpen;
  return ReadFirstLine(file.fd(), out);
}

namespace {

// What the signal handler needs to give the terminal back. Only one prompt
// is ever open at a time.
volatile sig_atomic_t g_prompt_fd = -1;
struct termios g_saved_terminal;

constexpr std::array<int, 4> kRestoringSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreTerminalAndRethrow(int signal_number) {
  if (g_prompt_fd >= 0) ::tcsetattr(g_prompt_fd, TCSAFLUSH, &g_saved_terminal);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Echo off for its lifetime; the saved settings come back on every path.
class QuietTerminal {
 public:
  explicit QuietTerminal(int fd) : fd_(fd) {
    if (::tcgetattr(fd, &g_saved_terminal) != 0) return;
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndRethrow;
    sigemptyset(&action.sa_mask);
    g_prompt_fd = fd;
    for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
      ::sigaction(kRestoringSignals[i], &action, &previous_[i]);
    }
    installed_ = true;
    struct termios quiet = g_saved_terminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
    quiet.c_lflag |= ICANON;
    quiet_ = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    // tcsetattr succeeds when any one change took; make sure echo is off.
    struct termios now {};
    if (quiet_ && (::tcgetattr(fd, &now) != 0 || (now.c_lflag & ECHO) != 0)) quiet_ = false;
  }
  ~QuietTerminal() {
    if (!installed_) return;
    ::tcsetattr(fd_, TCSAFLUSH, &g_saved_terminal);
    for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
      ::sigaction(kRestoringSignals[i], &previous_[i], nullptr);
    }
    g_prompt_fd = -1;
  }
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;

  bool quiet() const { return quiet_; }

 private:
  int fd_;
  bool installed_ = false;
  bool quiet_ = false;
  std::array<struct sigaction, kRestoringSignals.size()> previous_{};
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

ReadError AskPassword(int terminal_fd, int prompt_fd, const char* prompt, Secret& out) {
  out.Clear();
  ReadError result;
  {
    QuietTerminal terminal(terminal_fd);
    if (!terminal.quiet()) return ReadError::NoQuietTerminal;
    WriteAll(prompt_fd, prompt);
    result = ReadFirstLine(terminal_fd, out);
  }
  // Echo was off, so the user's Enter left the cursor on the prompt's line.
  WriteAll(prompt_fd, "\n");
  return result;
}

}  // namespace quarrow::cli
