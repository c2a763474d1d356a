#pragma once
// Every outcome Hide and UnHide report, and the one place that turns an
// outcome into the text, title and icon of its box.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "operations/WindowServices.h"

namespace quarrow::operations {

enum class Notice {
  FieldsBlank,        // Hide: password or message blank after trimming spaces
  PasswordBlank,      // UnHide: password blank after trimming spaces
  NoPicture,          // Hide, UnHide: nothing loaded yet
  Unrepresentable,    // characters outside the code page
  MessageTooLong,     // Hide: the framed text does not fit; detail: excess
  Hidden,             // Hide succeeded
  Retrieved,          // UnHide succeeded
  NoHiddenMessage,    // UnHide: no well-formed framed text for this password
  UnexpectedFailure,  // Hide, UnHide: a fault of the surface or the window
};

struct NoticeDetail {
  std::int64_t excess = 0;           // MessageTooLong
  std::vector<char32_t> characters;  // Unrepresentable, distinct, in order of first appearance

  static NoticeDetail WithExcess(std::int64_t excess) { return {excess, {}}; }
  static NoticeDetail WithCharacters(std::vector<char32_t> characters) { return {0, std::move(characters)}; }
};

// Unrepresentable lists at most this many characters, then " ...".
inline constexpr std::size_t kMaxListedCharacters = 20;

struct NoticeBox {
  std::string prompt;  // UTF-8, CR LF line breaks
  std::string title;
  BoxIcon icon;
};

// The box for an outcome: every user text of Hide and UnHide comes from here.
NoticeBox NoticeText(Notice notice, const NoticeDetail& detail = {});

}  // namespace quarrow::operations
