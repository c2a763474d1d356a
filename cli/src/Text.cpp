#include "cli/Text.h"
#include "operations/ProgramText.h"
#include "pictures/CauseLine.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace quarrow::cli {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

// Appends the character at text[i] as shown: a control character (C0, DEL
// or C1) or a byte that begins no UTF-8 sequence escaped, one \xHH a byte,
// any other character as it is. Gives how many bytes it took.
std::size_t AppendShown(std::string& out, std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  const std::size_t length = operations::Utf8SequenceLength(text.substr(i));
  // C1 controls are U+0080..U+009F: 0xC2 followed by 0x80..0x9F.
  const bool control = byte < 0x20 || byte == 0x7F ||
                       (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
  if (length == 0 || control) {
    const std::size_t escaped = length == 0 ? 1 : length;
    for (std::size_t k = 0; k < escaped; ++k) AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
    return escaped;
  }
  out.append(text.substr(i, length));
  return length;
}

}  // namespace

std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (text[i] == '\r' || text[i] == '\n') {
      out.push_back(' ');
      ++i;
      continue;
    }
    i += AppendShown(out, text, i);
  }
  return out;
}

std::string ShownName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == '\r' || c == '\n') {
      AppendEscaped(out, static_cast<unsigned char>(c));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string ForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const bool line_end = text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
    if (text[i] == '\t' || line_end) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    i += AppendShown(out, text, i);
  }
  return out;
}

std::string WithReason(std::string text, int cause) {
  if (cause != 0) text += ".\r\n" + pictures::CauseLine(std::strerror(cause));
  return text;
}

std::string MemoryErrorText() { return WithReason(CliText("quarrow-cli", "not enough memory"), ENOMEM); }

std::string CliText(const char* context, const char* source) {
  return QCoreApplication::translate(context, source).toStdString();
}

std::string Fill(std::string text, std::string_view arg) {
  // Replaces the first %1 only, so a %1 inside arg stays as it is.
  if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

}  // namespace quarrow::cli
