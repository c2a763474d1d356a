#pragma once
// The name a hidden file comes back under. A name read from a picture is
// hostile: whoever made the picture chose it. SafeStoredName reduces it to
// one plain base name that names a new entry in the chosen folder and
// nothing else, or gives the fixed fallback name.
//
// The rule, in this order:
// 1. Only the part after the last '/' or '\' is kept (a path made on any
//    system loses its folders); that is told as PathDropped.
// 2. The rest falls back to kFallbackName, told with its reason, when it
//    - is not well-formed UTF-8 (overlong forms and surrogates included);
//    - is empty, or is "." or "..";
//    - begins with "." (a hidden file; "..x" among them): the user would not
//      see it, and shells read such files from the home folder;
//    - holds a control character: C0 (U+0000 to U+001F, NUL among them),
//      DEL (U+007F) or C1 (U+0080 to U+009F);
//    - holds a bidirectional formatting character (U+200E, U+200F, U+202A to
//      U+202E, U+2066 to U+2069), which can make "exe.txt" read as "txt.exe";
//    - is longer than 255 bytes, the most a Linux file system takes.
// Nothing is dropped from inside a name: it is kept whole or replaced whole,
// so the name shown is always the name written.
//
// Standard library only; safe from any thread.

#include <string>
#include <string_view>

namespace quarrow::operations {

inline constexpr std::string_view kFallbackName = "quarrow-file";
inline constexpr std::size_t kMaxStoredNameBytes = 255;

enum class StoredNameOutcome {
  Kept,         // the stored name, as it was
  PathDropped,  // the part after the last '/' or '\' of the stored name
  FellBack,     // kFallbackName; see reason
};

enum class FallbackReason {
  None,
  NotUtf8,
  Empty,    // nothing after the last separator, or nothing at all
  DotName,  // "." or ".."
  Hidden,   // begins with "."
  Control,  // a C0, DEL or C1 character
  Bidi,     // a bidirectional formatting character
  TooLong,  // over kMaxStoredNameBytes bytes
};

struct SafeName {
  std::string name;  // never empty; UTF-8; no '/', '\', NUL or control character
  StoredNameOutcome outcome = StoredNameOutcome::Kept;
  FallbackReason reason = FallbackReason::None;
};

SafeName SafeStoredName(std::string_view stored);

// kFallbackName, fallen back to for reason.
SafeName FallbackName(FallbackReason reason);

}  // namespace quarrow::operations
