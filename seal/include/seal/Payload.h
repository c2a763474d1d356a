#pragma once
// The payload record: what a version 2 seal encrypts. Either a text or a
// file, told apart by its first byte. docs/hidden-well-format.md gives the
// fields with a worked example.
//
// Text (kind 00):
//   kind       1  00
//   text       n  the text's UTF-8 bytes, exactly; nothing follows
//
// File (kind 01), numbers little-endian:
//   kind       1  01
//   method     1  00: stored (data is the file's bytes)
//                 01: zstd (data is one zstd frame, its content size given)
//   name size  1  N, 1 to 255
//   name       N  the file's base name as it was hidden, UTF-8
//   size       8  the file's size in bytes (before compression)
//   data       d  the rest of the record
//
// A record is the decrypted plaintext, so its size is known and every field
// is bounded by it. Decoding treats it as hostile: a field that runs past the
// end, a stored size that is not the data's, a zstd frame that gives more or
// fewer bytes than stated, or a stated size above the limit is refused before
// any memory is taken for the file's bytes; at most the stated size is ever
// allocated.
//
// The name is given back as it was stored: the caller reduces it to a safe
// base name (operations::StoredName) before it names anything.
//
// Every function is safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarrow::seal {

enum class PayloadKind : std::uint8_t { Text = 0x00, File = 0x01 };
enum class Compression : std::uint8_t { Stored = 0x00, Zstd = 0x01 };

// The zstd level files are compressed at (measured in the closing note of
// the feature: better than zlib's best on text and source, and several times
// faster on data that does not compress).
inline constexpr int kZstdLevel = 9;

// Bytes a file record adds to its data: kind, method, name size, name, size.
constexpr std::size_t FileRecordOverhead(std::size_t name_bytes) { return 1 + 1 + 1 + name_bytes + 8; }
inline constexpr std::size_t kMaxNameBytes = 255;

// The most a file may hold, compressed or not: 1 GiB, well beyond what the
// largest picture can carry.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

// 00 ‖ the UTF-8 bytes, as given (the caller checks they are UTF-8).
std::string EncodeText(std::string_view utf8);

enum class EncodeError {
  None,
  BadName,     // empty, longer than kMaxNameBytes, or holds '/' or NUL
  TooLarge,    // the record would be larger than max_record_bytes either way
  Compressor,  // zstd failed (out of memory)
};

struct EncodeResult {
  EncodeError error = EncodeError::None;
  Compression method = Compression::Stored;
  std::string record;  // empty on error
  // TooLarge: the smallest record the file makes, stored or compressed.
  std::size_t least_record_bytes = 0;
  bool ok() const { return error == EncodeError::None; }
};

// The file record of base name (UTF-8) and its bytes, compressed with zstd
// when that makes the record smaller, else stored. The record is at most
// max_record_bytes (the sealed capacity): the compressor writes into a
// buffer of that size and stops when it is full, so a file that compresses
// badly costs no more memory than the cover holds.
EncodeResult EncodeFile(std::string_view name, std::string_view bytes, std::size_t max_record_bytes);

enum class DecodeError {
  None,
  Empty,          // no kind byte
  UnknownKind,    // a kind this program does not know (a newer one)
  UnknownMethod,  // a compression this program does not know (a newer one)
  Truncated,      // a field runs past the record's end
  SizeMismatch,   // stored data not the stated size, or zstd gave more or fewer bytes
  TooLarge,       // the stated size is above the limit
  Corrupt,        // zstd refused the data, or more than one frame
  OutOfMemory,    // the stated size (within the limit) could not be had
};

struct DecodedPayload {
  DecodeError error = DecodeError::None;
  PayloadKind kind = PayloadKind::Text;
  std::string text;  // Text: the UTF-8 bytes as stored (unchecked)
  std::string name;  // File: the name's bytes exactly as stored (hostile)
  std::string bytes; // File: the file's bytes
  Compression method = Compression::Stored;
  bool ok() const { return error == DecodeError::None; }
};

// Reads a record; nothing but error is set unless it is whole and honest.
// max_file_bytes bounds the stated size (and so the allocation): at most
// kMaxFileBytes whatever is asked.
DecodedPayload DecodePayload(std::string_view record, std::uint64_t max_file_bytes = kMaxFileBytes);

}  // namespace quarrow::seal
