// The code page both ways: any bytes as UTF-8 either become codes that turn
// back into the same text, or are refused with the offending characters
// listed once each; any bytes as codes become UTF-8 that encodes back exactly.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codec/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  using namespace quarrow::codec;

  const CodePageResult as_text = ToCodePage(bytes);
  if (as_text.ok()) {
    if (as_text.codes.size() > bytes.size()) std::abort();
    if (FromCodePage(as_text.codes) != bytes) std::abort();
  } else {
    if (!as_text.codes.empty()) std::abort();
    for (std::size_t i = 0; i < as_text.refused.size(); ++i) {
      if (CodeOf(as_text.refused[i]) >= 0) std::abort();
      if (std::count(as_text.refused.begin(), as_text.refused.end(), as_text.refused[i]) != 1) std::abort();
    }
  }

  const CodePageResult back = ToCodePage(FromCodePage(bytes));
  if (!back.ok() || back.codes != bytes) std::abort();
  return 0;
}
