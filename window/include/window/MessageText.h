#pragma once
// The message box's text at the window boundary. The operations see a line
// break as CR LF; the Qt text box keeps one paragraph separator per break.
// Every other character passes unchanged, a no-break space included.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarrow::window {

// raw is QTextDocument::toRawText(): U+2029 and U+2028 are line breaks, as is
// a CR LF pair, a lone CR or a lone LF. Gives UTF-8 with CR LF for each break.
std::string MessageFromDocument(const QString& raw);

// utf8 as the operations give it: each CR LF, and each lone CR or LF, becomes
// one "\n" for QPlainTextEdit::setPlainText. Invalid UTF-8 sequences become
// U+FFFD (never produced by the operations).
QString DocumentFromMessage(std::string_view utf8);

// The length the length label shows for raw (as MessageFromDocument reads
// it): characters, with each line break counted as two (CR and LF).
std::int64_t MessageLength(const QString& raw);

}  // namespace quarrow::window
