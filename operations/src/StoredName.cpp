#include "operations/StoredName.h"

#include <optional>

#include "codec/CodePage.h"

namespace quarrow::operations {

namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsBidiFormatting(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

SafeName FallbackName(FallbackReason reason) {
  return {std::string(kFallbackName), StoredNameOutcome::FellBack, reason};
}

SafeName SafeStoredName(std::string_view stored) {
  std::string_view base = stored;
  const std::size_t cut = base.find_last_of("/\\");
  const bool path_dropped = cut != std::string_view::npos;
  if (path_dropped) {
    base = base.substr(cut + 1);
  }
  const std::optional<std::u32string> chars = codec::CodePointsOf(base);
  if (!chars) {
    return FallbackName(FallbackReason::NotUtf8);
  }
  if (base.empty()) {
    return FallbackName(FallbackReason::Empty);
  }
  if (base == "." || base == "..") {
    return FallbackName(FallbackReason::DotName);
  }
  if (base.front() == '.') {
    return FallbackName(FallbackReason::Hidden);
  }
  for (const char32_t c : *chars) {
    if (IsControl(c)) {
      return FallbackName(FallbackReason::Control);
    }
    if (IsBidiFormatting(c)) {
      return FallbackName(FallbackReason::Bidi);
    }
  }
  if (base.size() > kMaxStoredNameBytes) {
    return FallbackName(FallbackReason::TooLong);
  }
  return {std::string(base), path_dropped ? StoredNameOutcome::PathDropped : StoredNameOutcome::Kept, FallbackReason::None};
}

}  // namespace quarrow::operations
