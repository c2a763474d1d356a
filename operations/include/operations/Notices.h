#pragma once
// Every outcome Hide and UnHide report, and the one place that turns an
// outcome into the text, title and icon of its box.

#include <cstdint>
#include <string>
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
  UnexpectedFailure,  // Hide: a fault of the surface or the window
};

struct NoticeDetail {
  std::int64_t excess = 0;           // MessageTooLong
  std::vector<char32_t> characters;  // Unrepresentable, in order of first appearance
};

struct NoticeBox {
  std::string prompt;  // UTF-8, CR LF line breaks
  std::string title;
  BoxIcon icon;
};

NoticeBox NoticeText(Notice notice, const NoticeDetail& detail = {});

}  // namespace quarrow::operations
