#include "window/MessageText.h"

#include <QByteArray>

#include "operations/ProgramText.h"

namespace quarrow::window {

namespace {

std::u16string_view Units(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.constData()), static_cast<std::size_t>(text.size())};
}

// text with each line break (operations::IsDocumentLineBreak) replaced by
// line_break.
QString WithLineBreaks(const QString& text, QStringView line_break) {
  QString out;
  out.reserve(text.size() + text.size() / 16);
  operations::ForEachDocumentLine(
      Units(text),
      [&](std::size_t begin, std::size_t end) {
        out.append(QStringView(text).sliced(static_cast<qsizetype>(begin), static_cast<qsizetype>(end - begin)));
      },
      [&] { out.append(line_break); });
  return out;
}

}  // namespace

std::string MessageFromDocument(const QString& raw) { return WithLineBreaks(raw, u"\r\n").toStdString(); }

QString DocumentFromMessage(std::string_view utf8) {
  return WithLineBreaks(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), u"\n");
}

std::int64_t MessageLength(const QString& raw) { return operations::DocumentCharacterCount(Units(raw)); }

}  // namespace quarrow::window
