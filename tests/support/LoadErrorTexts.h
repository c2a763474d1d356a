#pragma once
// The load error box's text for a refused file, made by the picture files'
// own text function from the failure the test expects: the words themselves
// are pinned once, in the picture texts' table (tests/pictures). Header
// only; the tests that include it link the picture library.

#include <QImage>
#include <QSize>
#include <QString>
#include <string>
#include <utility>

#include "pictures/LoadPicture.h"

namespace quarrow::testing {

// A cause of a failed load: kind with its system error, count or decoder
// words (UTF-8).
inline pictures::LoadCause Cause(pictures::LoadCause::Kind kind, int system_error = 0, qint64 count = 0,
                                 std::string text = {}) {
  pictures::LoadCause cause;
  cause.kind = kind;
  cause.system_error = system_error;
  cause.count = count;
  cause.text = std::move(text);
  return cause;
}

// A failed load as LoadPicture reports it.
inline pictures::LoadedPicture Failed(pictures::LoadError error, QSize size = {}, pictures::LoadCause cause = {}) {
  pictures::LoadedPicture failed;
  failed.error = error;
  failed.size = size;
  failed.cause = std::move(cause);
  return failed;
}

// The text of a file refused for cause, UTF-8 with CR LF line breaks, as
// LoadErrorText gives it.
inline std::string RefusedText(pictures::LoadCause cause) {
  return pictures::LoadErrorText(Failed(pictures::LoadError::Undecodable, {}, std::move(cause)));
}
inline std::string RefusedText(pictures::LoadCause::Kind kind) { return RefusedText(Cause(kind)); }
// Refused by the system with errno value code.
inline std::string RefusedBySystem(int code) { return RefusedText(Cause(pictures::LoadCause::Kind::System, code)); }
// Refused by the decoder in words (Qt's own, or the decoder library's).
inline std::string RefusedByDecoder(std::string words) {
  return RefusedText(Cause(pictures::LoadCause::Kind::Decoder, 0, 0, std::move(words)));
}
// The text of a picture refused for its size.
inline std::string TooLargeText(int width, int height) {
  return pictures::LoadErrorText(Failed(pictures::LoadError::TooLarge, QSize(width, height)));
}

// A text as the window shows it.
inline QString Shown(const std::string& text) { return QString::fromStdString(text); }

}  // namespace quarrow::testing
