// Reading a payload record from any bytes, as a hostile writer could seal
// it, and making its stored name safe. Every input must give a result, never
// a crash, and:
// - a text record gives its bytes after the kind, exactly;
// - a file record gives exactly the size it states, never above the limit,
//   and packing those bytes again reads back the same;
// - the safe name is one plain base name: not empty, at most 255 bytes,
//   UTF-8, no '/', '\' or control character, not beginning with '.'.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codec/CodePage.h"
#include "operations/StoredName.h"
#include "seal/Payload.h"

namespace {

using namespace quarrow;

// Small enough that each run stays short, large enough for any bomb a
// short input can state.
constexpr std::uint64_t kLimit = std::uint64_t{64} << 20;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "payload fuzz: %s\n", what);
  std::abort();
}

void CheckSafe(const operations::SafeName& safe) {
  const std::string& n = safe.name;
  if (n.empty() || n.size() > operations::kMaxStoredNameBytes) Fail("a safe name is empty or too long");
  if (!codec::IsUtf8(n)) Fail("a safe name is not UTF-8");
  if (n.front() == '.') Fail("a safe name begins with a dot");
  for (const char c : n) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '/' || b == '\\' || b < 0x20 || b == 0x7F) Fail("a safe name holds a separator or a control byte");
  }
  if ((safe.outcome == operations::StoredNameOutcome::FellBack) != (safe.reason != operations::FallbackReason::None)) {
    Fail("a fallback without its reason, or a reason without a fallback");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view record(reinterpret_cast<const char*>(data), size);
  const seal::DecodedPayload read = seal::DecodePayload(record, kLimit);
  if (!read.ok()) {
    if (!read.text.empty() || !read.bytes.empty() || !read.name.empty()) Fail("a refused record gave bytes");
    return 0;
  }
  if (read.kind == seal::PayloadKind::Text) {
    if (read.text != record.substr(1)) Fail("a text is not the record's bytes after the kind");
    return 0;
  }
  if (read.bytes.size() > kLimit) Fail("a file beyond the limit was given");
  std::uint64_t stated = 0;
  const std::size_t at = 3 + static_cast<unsigned char>(record[2]);
  for (std::size_t i = 0; i < 8; ++i) stated |= std::uint64_t{static_cast<unsigned char>(record[at + i])} << (8 * i);
  if (stated != read.bytes.size()) Fail("a file is not the size its record states");
  if (read.name != record.substr(3, static_cast<unsigned char>(record[2]))) Fail("the name is not as stored");

  const operations::SafeName safe = operations::SafeStoredName(read.name);
  CheckSafe(safe);
  const seal::EncodeResult again = seal::EncodeFile(safe.name, read.bytes, read.bytes.size() + 1024);
  if (!again.ok()) Fail("a file read back could not be packed again");
  const seal::DecodedPayload back = seal::DecodePayload(again.record, kLimit);
  if (!back.ok() || back.bytes != read.bytes || back.name != safe.name) Fail("a file packed again does not read back");
  return 0;
}
