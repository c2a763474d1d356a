#pragma once
// Reading the message and the password. The password is held only in memory,
// zeroed when its holder goes, and never written anywhere.

#include <cstddef>
#include <string>

namespace quarrow::cli {

enum class ReadError {
  None,
  CannotOpen,      // missing, no permission
  CannotRead,      // a read failed (a folder, an I/O error)
  TooLarge,        // more bytes than the limit
  NoQuietTerminal, // echo could not be turned off, so nothing was asked
};

// A string that zeroes its bytes when it is replaced or destroyed.
class Secret {
 public:
  Secret() = default;
  ~Secret();
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  std::string& value() { return value_; }
  const std::string& value() const { return value_; }
  void Clear();

 private:
  std::string value_;
};

// The largest message file read: more than any picture the program loads can
// carry, even at three UTF-8 bytes a character.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{1} << 30;
// The longest password line read.
inline constexpr std::size_t kMaxPasswordBytes = std::size_t{1} << 20;

// Every byte of the file ("-": standard input), at most limit bytes.
ReadError ReadWholeFile(const std::string& path, std::string& out, std::size_t limit = kMaxMessageBytes);

// The first line of fd's stream, without its LF or CR LF (a line without a
// line break ends at the end of the stream). Reads no further than the
// first LF when fd is not a regular file.
ReadError ReadFirstLine(int fd, Secret& out, std::size_t limit = kMaxPasswordBytes);
// As ReadFirstLine, from the file at path ("-": standard input).
ReadError ReadPasswordFile(const std::string& path, Secret& out);

// Writes prompt to prompt_fd, reads one line from terminal_fd with echo off,
// then ends the line on prompt_fd. The terminal's settings come back on every
// path: a normal return, an error, and SIGINT, SIGTERM, SIGHUP or SIGQUIT
// while waiting (the signal then takes its default action).
ReadError AskPassword(int terminal_fd, int prompt_fd, const char* prompt, Secret& out);

}  // namespace quarrow::cli
