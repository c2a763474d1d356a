#include "codec/Secret.h"

#include <cstring>

namespace quarrow::codec {

namespace {

// Called through a volatile pointer, the compiler cannot know the call is
// memset, nor leave it out as a store that nothing reads.
void* (*const volatile g_set_bytes)(void*, int, std::size_t) = std::memset;

}  // namespace

void Wipe(void* bytes, std::size_t size) noexcept {
  if (size == 0) return;
  g_set_bytes(bytes, 0, size);
}

void Wipe(std::string& text) noexcept {
  // Within the capacity resize never allocates, so it cannot throw here.
  text.resize(text.capacity());
  Wipe(text.data(), text.size());
  text.clear();
}

Secret::Secret(std::string_view text) {
  value_.reserve(text.size());
  value_.append(text);
}

// By swaps, not moves: the string left behind is wiped whole, also where a
// short string kept its bytes inside itself.
Secret::Secret(std::string&& text) noexcept {
  value_.swap(text);
  Wipe(text);
}

Secret::Secret(Secret&& other) noexcept {
  value_.swap(other.value_);
  other.Clear();
}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    Clear();
    value_.swap(other.value_);
    other.Clear();
  }
  return *this;
}

void Secret::Append(char c) {
  if (value_.size() == value_.capacity()) {
    // Growing in place would hand the old buffer back unwiped: copy into a
    // larger one, wipe the old, keep the new.
    std::string grown;
    grown.reserve(2 * value_.capacity() + 1);
    grown.append(value_);
    Clear();
    value_.swap(grown);
  }
  value_.push_back(c);
}

}  // namespace quarrow::codec
