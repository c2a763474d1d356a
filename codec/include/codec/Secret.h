#pragma once
// Secrets in memory: the one wipe and the one buffer type for a password, a
// key or a message while it is held. Standard library only.

#include <cstddef>
#include <string>
#include <string_view>

namespace quarrow::codec {

// Overwrites size bytes at bytes with zeros, also where nothing reads them
// again (a plain memset there may be left out by the compiler). A null
// pointer with size 0 is fine.
void Wipe(void* bytes, std::size_t size) noexcept;

// Wipes text's whole capacity, not only its size (an earlier, longer value
// may still lie beyond the end), and leaves it empty.
void Wipe(std::string& text) noexcept;

// A string that wipes its bytes when it grows, is cleared, is moved from or
// is destroyed, so that no buffer is handed back to the allocator still
// holding them. Copies are made only on purpose (the constructor from a
// view).
class Secret {
 public:
  Secret() = default;
  // A copy of text in a buffer of this secret's own; text stays as it is.
  explicit Secret(std::string_view text);
  // Takes text's buffer; what text kept (a short string's bytes live in
  // the string itself) is wiped.
  explicit Secret(std::string&& text) noexcept;
  ~Secret() { Clear(); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;

  // Read freely; grow only through Append, which wipes the buffer it
  // leaves. Changing the size within the capacity is fine.
  std::string& value() { return value_; }
  const std::string& value() const { return value_; }
  std::string_view view() const { return value_; }
  void Append(char c);
  void Clear() noexcept { Wipe(value_); }

 private:
  std::string value_;
};

}  // namespace quarrow::codec
