/*
 * Converts text between the editor's document form and UTF-8 messages, and counts a message's
 * length. All three functions use WalkBreaks, so they agree on what a line break is. Breaks become
 * CR LF in a message and a newline in the document, and MessageLength counts two for each to match
 * the message form.
 */
#include "window/MessageText.h"

#include <QByteArray>

namespace quarrow::window {

namespace {

// Qt's raw document text separates blocks with the first of these and marks breaks inside a block
// with the second.
constexpr char16_t kParagraphSeparator = u'\u2029';
constexpr char16_t kLineSeparator = u'\u2028';

bool IsBreak(char16_t c) { return c == kParagraphSeparator || c == kLineSeparator || c == u'\n' || c == u'\r'; }

// Calls emit_break for each line break of text and emit_run for each stretch
// between breaks (as [begin, end) indexes).
template <typename Run, typename Break>
void WalkBreaks(const QString& text, Run emit_run, Break emit_break) {
  const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype n = text.size();
  qsizetype run_start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = data[i];
    if (!IsBreak(c)) continue;
    // Empty runs are skipped: "a", two newlines and "b" give a run, two breaks and a run.
    if (i > run_start) emit_run(run_start, i);
    emit_break();
    // CR LF is one break, so its second half is stepped over.
    if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n') ++i;
    run_start = i + 1;
  }
  if (n > run_start) emit_run(run_start, n);
}

}  // namespace

std::string MessageFromDocument(const QString& raw) {
  QString text;
  text.reserve(raw.size() + raw.size() / 16);
  WalkBreaks(
      raw, [&](qsizetype begin, qsizetype end) { text.append(QStringView(raw).sliced(begin, end - begin)); },
      [&] { text.append(u"\r\n"); });
  return text.toStdString();
}

QString DocumentFromMessage(std::string_view utf8) {
  // Invalid UTF-8 does not fail here; Qt puts replacement characters in its place.
  const QString decoded = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  QString text;
  text.reserve(decoded.size());
  WalkBreaks(
      decoded,
      [&](qsizetype begin, qsizetype end) { text.append(QStringView(decoded).sliced(begin, end - begin)); },
      [&] { text.append(u'\n'); });
  return text;
}

std::int64_t MessageLength(const QString& raw) {
  std::int64_t length = 0;
  WalkBreaks(
      raw,
      [&](qsizetype begin, qsizetype end) {
        // Characters, not UTF-16 units: a surrogate pair is one character.
        length += end - begin;
        for (qsizetype i = begin; i < end; ++i) {
          // An "a" and one pair are 3 units and count as 2; an unpaired half still counts as 1.
          if (raw.at(i).isLowSurrogate() && i > begin && raw.at(i - 1).isHighSurrogate()) --length;
        }
      },
      [&] { length += 2; });
  return length;
}

}  // namespace quarrow::window
