// Opening a seal from any bytes, with the password "fuzz". Every input must
// give a result, never a crash, and:
// - bytes without the signature are NotSealed;
// - an opened seal gives UTF-8 of exactly the size its bytes announce, and
//   sealing that message again with the same password, cost, salt and nonce
//   gives the input back byte for byte: nothing but the one seal of a
//   message opens.
//
// A header may ask for up to 256 MiB of key derivation that Open accepts; so
// that each run stays short, inputs asking for more than the work of a few
// hundred KiB are left out here. Costs beyond what Open accepts are still
// tried, since Open refuses them before any work.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SealCost.h"
#include "SealRecords.h"
#include "codec/CodePage.h"
#include "codec/Frame.h"
#include "seal/Seal.h"

namespace {

using namespace quarrow;

constexpr std::string_view kPassword = "fuzz";
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "open fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (fuzzing::TooCostlyToOpen(bytes)) return 0;

  const seal::OpenResult opened = seal::Open(bytes, kPassword);
  if (!seal::IsSealed(bytes) && opened.error != seal::OpenError::NotSealed) {
    Fail("bytes without the signature were not NotSealed");
  }
  if (!opened.ok()) {
    if (!opened.message.empty()) Fail("a refused seal gave a message");
    return 0;
  }
  if (!codec::IsUtf8(opened.message)) Fail("an opened message is not UTF-8");
  if (quarrow::testing::SealedSize(static_cast<std::int64_t>(opened.message.size())) != static_cast<std::int64_t>(size)) {
    Fail("an opened seal is not the size of its message");
  }

  // Sealing again with the input's own salt and nonce. A seal that holds
  // the end marker is one Seal never writes: it must refuse that nonce.
  seal::SealSettings settings{*seal::HeaderCost(bytes), [data](std::span<std::uint8_t> out) {
                                const std::size_t at = out.size() == seal::kSaltSize ? seal::kSaltAt : seal::kNonceAt;
                                std::copy_n(data + at, out.size(), out.begin());
                              }};
  const seal::SealResult again = seal::Seal(opened.message, kPassword, settings);
  if (!codec::ReadsBackWhole(bytes)) {
    if (again.error != seal::SealError::NoCleanSeal) Fail("Seal wrote the end marker");
  } else if (!again.ok() || again.bytes != bytes) {
    Fail("the opened seal is not the one seal of its message");
  }
  return 0;
}
