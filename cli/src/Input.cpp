#include "cli/Input.h"
#include "operations/ProgramText.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "pictures/PosixIo.h"

namespace quarrow::cli {

namespace {

// Owns a file descriptor opened here; standard input is borrowed, not closed.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) {
    if (path == "-") {
      fd_ = STDIN_FILENO;
    } else {
      // A terminal named here is read, never made the controlling one.
      fd_ = pictures::RetryOnInterrupt([&path] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
      owned_ = fd_ >= 0;
      if (!owned_) error_ = errno;
    }
  }
  ~OpenFile() {
    if (owned_) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }
  // The errno of a failed open.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
  int error_ = 0;
};

// Bytes read into buffer, 0 at the end of the stream, -1 on an error.
ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
  return pictures::RetryOnInterrupt([=] { return ::read(fd, buffer, size); });
}

}  // namespace

std::size_t MessageByteLimit(std::int64_t capacity) {
  return capacity < 1 ? 0 : 4 * static_cast<std::size_t>(capacity);
}

namespace {

// Reads as ReadWholeFile promises; with count, also stops with TooLarge once
// more than characters characters were read.
ReadResult ReadUpTo(const std::string& path, std::string& out, std::size_t limit, operations::ProgramCharacterCounter* count,
                    std::int64_t characters) {
  out.clear();
  OpenFile file(path);
  if (file.fd() < 0) return {ReadError::CannotOpen, file.error()};
  struct stat info {};
  const bool regular = ::fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  const std::uint64_t size = regular ? static_cast<std::uint64_t>(info.st_size) : 0;
  // One byte past the limit tells that the input is too large; reading on
  // would cost time and memory in proportion to whatever is offered.
  const std::size_t wanted = limit < SIZE_MAX ? limit + 1 : limit;
  std::uint64_t expected = std::min<std::uint64_t>(size, wanted);
  // A message counted as it is read stops at about one byte a character,
  // one read past the count and one more to see whether it ends there.
  if (count != nullptr) expected = std::min<std::uint64_t>(expected, static_cast<std::uint64_t>(characters) + (2 << 16));
  out.reserve(static_cast<std::size_t>(expected));
  std::array<char, 1 << 16> chunk;
  bool over_count = false;
  for (;;) {
    const ssize_t n = ReadSome(file.fd(), chunk.data(), std::min(chunk.size(), wanted - out.size()));
    if (n < 0) return {ReadError::CannotRead, errno};
    if (n == 0) return {};
    out.append(chunk.data(), static_cast<std::size_t>(n));
    if (count != nullptr) count->Add(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    if (out.size() <= limit && count != nullptr && count->Count() > characters && !over_count) {
      // Too many characters already, but a message that ends here is still
      // taken whole, so that its refusal can tell its exact excess: one more
      // read tells.
      over_count = true;
      continue;
    }
    if (out.size() > limit || over_count) {
      ReadResult result{ReadError::TooLarge};
      if (count != nullptr) result.characters = count->Count();
      if (size > out.size()) result.unread_bytes = size - out.size();
      return result;
    }
  }
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& out, std::size_t limit) {
  return ReadUpTo(path, out, limit, nullptr, 0);
}

ReadResult ReadMessageFile(const std::string& path, std::string& out, std::int64_t characters) {
  operations::ProgramCharacterCounter count;
  return ReadUpTo(path, out, MessageByteLimit(characters), &count, std::max<std::int64_t>(characters, 0));
}

ReadResult ReadFirstLine(int fd, Secret& out, std::size_t limit) {
  out.Clear();
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // From a pipe or a terminal take one byte at a time, so nothing after the
  // first line is taken from whoever shares the stream.
  std::array<char, 4096> chunk;
  const std::size_t step = regular ? chunk.size() : 1;
  ReadResult result;
  for (bool done = false; !done;) {
    const ssize_t n = ReadSome(fd, chunk.data(), step);
    if (n < 0) {
      result = {ReadError::CannotRead, errno};
      break;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[static_cast<std::size_t>(i)] == '\n') {
        done = true;
        break;
      }
      if (out.value().size() >= limit) {
        result = {ReadError::TooLarge};
        done = true;
        break;
      }
      out.Append(chunk[static_cast<std::size_t>(i)]);
    }
  }
  operations::Wipe(chunk.data(), chunk.size());
  if (!result.ok()) {
    out.Clear();
    return result;
  }
  if (!out.value().empty() && out.value().back() == '\r') out.value().pop_back();
  return result;
}

ReadResult ReadPasswordFile(const std::string& path, Secret& out, int prompt_fd, const char* prompt) {
  OpenFile file(path);
  if (file.fd() < 0) return {ReadError::CannotOpen, file.error()};
  if (::isatty(file.fd()) == 1) return AskPassword(file.fd(), prompt_fd, prompt, out);
  ReadResult result = ReadFirstLine(file.fd(), out);
  // Editors that mark a file as UTF-8 begin it with a byte-order mark, which
  // is no part of the password.
  if (result.ok() && out.value().rfind("\xEF\xBB\xBF", 0) == 0) {
    std::string& value = out.value();
    value.erase(0, 3);
    // The bytes moved down stay behind the new end until wiped.
    const std::size_t length = value.size();
    value.resize(value.capacity());
    operations::Wipe(value.data() + length, value.size() - length);
    value.resize(length);
  }
  return result;
}

bool KeepSecretsOutOfDumps() {
  const struct rlimit none {};
  const bool no_core_files = ::setrlimit(RLIMIT_CORE, &none) == 0;
  const bool not_dumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  return no_core_files && not_dumpable;
}

bool WriteAll(int fd, std::string_view bytes) {
  int error = 0;
  return pictures::WriteWhole(fd, bytes.data(), bytes.size(), error);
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
    if (::tcgetattr(fd, &g_saved_terminal) != 0) {
      error_ = errno;
      return;
    }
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
    if (!quiet_) error_ = errno;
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
  // The errno of the step that failed, when echo could not be turned off.
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
  bool installed_ = false;
  bool quiet_ = false;
  std::array<struct sigaction, kRestoringSignals.size()> previous_{};
};

}  // namespace

ReadResult AskPassword(int terminal_fd, int prompt_fd, const char* prompt, Secret& out) {
  out.Clear();
  ReadResult result;
  {
    QuietTerminal terminal(terminal_fd);
    if (!terminal.quiet()) return {ReadError::NoQuietTerminal, terminal.error()};
    WriteAll(prompt_fd, prompt);
    result = ReadFirstLine(terminal_fd, out);
  }
  // Echo was off, so the user's Enter left the cursor on the prompt's line.
  WriteAll(prompt_fd, "\n");
  return result;
}

}  // namespace quarrow::cli
