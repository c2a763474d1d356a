#pragma once
// Every outcome Hide and UnHide report, as values: which notice, and its
// details. The services turn a notice into a box (the window) or a line and
// an exit status (the command line); operations/NoticeTable.h holds the texts.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quarrow::operations {

enum class Notice {
  FieldsBlank,              // Hide: password or message blank after trimming spaces
  PasswordBlank,            // UnHide: password blank after trimming spaces
  NoPicture,                // Hide, UnHide: nothing loaded yet
  Unrepresentable,          // the message holds characters outside the code page; detail: characters
  PasswordUnrepresentable,  // the password does; its characters are never listed
  MessageHoldsEndMarker,    // Hide: UnHide would stop early inside the message
  MessageLooksSealed,       // Hide, unsealed: UnHide would take the message for a damaged seal
  MessageTooLong,           // Hide: the framed text does not fit; detail: excess
  Hidden,                   // Hide succeeded
  Retrieved,                // UnHide succeeded
  NoHiddenMessage,          // UnHide: no well-formed framed text for this password
  SealNotOpened,            // UnHide: a sealed message that this password does not open, or a damaged seal
  SealTooNew,               // UnHide: a sealed message in a format this version cannot open
  UnexpectedFailure,        // Hide, UnHide: a fault of the surface or the window
};

struct NoticeDetail {
  std::int64_t excess = 0;           // MessageTooLong
  std::vector<char32_t> characters;  // Unrepresentable, distinct, in order of first appearance
  // How the notice is worded, set where the outcome is shown: the excess of
  // MessageTooLong counts UTF-8 bytes (a sealed message); Unrepresentable
  // adds that a sealed message could hold the characters (the seal is off).
  bool excess_in_bytes = false;
  bool seal_would_take = false;
  bool out_of_memory = false;        // UnexpectedFailure: the fault was a lack of memory

  static NoticeDetail WithExcess(std::int64_t excess) { return {excess, {}}; }
  static NoticeDetail WithCharacters(std::vector<char32_t> characters) { return {0, std::move(characters)}; }
};

// Unrepresentable lists at most this many characters, then " ...".
inline constexpr std::size_t kMaxListedCharacters = 20;

}  // namespace quarrow::operations
