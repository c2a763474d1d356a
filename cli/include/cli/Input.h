#pragma once
// Reading the message and the password, and writing whole buffers to a
// descriptor. The password is held only in memory, its bytes wiped wherever
// this program lets go of them, and never written anywhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "operations/Secret.h"

namespace quarrow::cli {

enum class ReadError {
  None,
  CannotOpen,      // missing, no permission
  CannotRead,      // a read failed (a folder, an I/O error)
  TooLarge,        // more bytes than the limit
  NoQuietTerminal, // echo could not be turned off, so nothing was asked
};

struct ReadResult {
  ReadError error = ReadError::None;
  // The errno of the call that failed; 0 when there was none (TooLarge).
  int cause = 0;
  // TooLarge from a regular file: the bytes its size says follow those read.
  // 0 for a stream, whose length is unknown.
  std::uint64_t unread_bytes = 0;
  // TooLarge from ReadMessageFile: the characters of the bytes read.
  std::int64_t characters = 0;
  bool ok() const { return error == ReadError::None; }
};

// The password's buffer: wiped when it grows, is cleared or is destroyed.
using operations::Secret;

// The most bytes a message can have and still fit in capacity characters:
// a character takes at most four bytes in UTF-8, and hiding only adds
// characters (a lone LF becomes CR LF). A message with more bytes cannot
// fit, so nothing beyond this needs to be read. 0 for a capacity below 1.
std::size_t MessageByteLimit(std::int64_t capacity);

// Every byte of the file ("-": standard input), when it holds at most limit
// bytes. A longer one gives TooLarge as soon as limit + 1 bytes are read;
// out then holds exactly those, and unread_bytes what a regular file's size
// says is left. Never reads more than limit + 1 bytes.
ReadResult ReadWholeFile(const std::string& path, std::string& out, std::size_t limit);

// The same for a message that may have at most characters characters as
// the program counts them (UTF-8 characters, a lone LF as two): TooLarge as
// soon as what was read holds more and the input goes on after it, so that
// no more than about characters bytes and two reads' worth (64 KiB each)
// are read of an ASCII message, and never more than
// MessageByteLimit(characters) + 1 bytes of any. A message that ends
// within MessageByteLimit(characters) bytes is read whole, whatever its
// count, so that its refusal can tell its excess exactly.
ReadResult ReadMessageFile(const std::string& path, std::string& out, std::int64_t characters);

// The longest password line read.
inline constexpr std::size_t kMaxPasswordBytes = std::size_t{1} << 20;

// The first line of fd's stream, without its LF or CR LF (a line without a
// line break ends at the end of the stream). Reads no further than the
// first LF when fd is not a regular file.
ReadResult ReadFirstLine(int fd, Secret& out, std::size_t limit = kMaxPasswordBytes);

// As ReadFirstLine, from the file at path ("-": standard input), without a
// UTF-8 byte-order mark at its start. When that is a terminal, it is asked
// as AskPassword does, with prompt on prompt_fd: a password is never echoed.
ReadResult ReadPasswordFile(const std::string& path, Secret& out, int prompt_fd, const char* prompt);

// Writes prompt to prompt_fd, reads one line from terminal_fd with echo off,
// then ends the line on prompt_fd. The terminal's settings come back on every
// path: a normal return, an error, and SIGINT, SIGTERM, SIGHUP or SIGQUIT
// while waiting (the signal then takes its default action).
ReadResult AskPassword(int terminal_fd, int prompt_fd, const char* prompt, Secret& out);

// Keeps the password out of core files for the rest of the process: core
// files off (RLIMIT_CORE 0) and the process not dumpable (no core through a
// pipe handler either; other processes of the same user can no longer read
// its memory). Copies made outside this program's reach (the operations
// take their own) may be freed unwiped, so this is never undone. False when
// either step failed.
bool KeepSecretsOutOfDumps();

// Writes every byte, retrying after signals and short writes. False when a
// write fails or writes nothing (a closed pipe, a full disk).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace quarrow::cli
