#pragma once
// What the message box's source files share: its measures, the widest row
// each line has shown, and a row laid out for the view. Private to the box.

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextObject>

#include "window/MessageEditor.h"

class QPaintDevice;

namespace quarrow::window {

namespace message_editor {

constexpr int kMargin = 4;       // around the text, as QPlainTextEdit's document keeps it
constexpr int kCursorWidth = 1;
constexpr int kWindow = 256;     // characters read around a position for its neighbourhood
constexpr int kHorizontalStep = 20;
constexpr int kAutoscrollMs = 100;

constexpr char16_t kLineSeparator = u'\u2028';

// The widest row each line has shown, for the horizontal scroll range.
struct LineWidth final : QTextBlockUserData {
  qreal width = 0;
};

}  // namespace message_editor

struct MessageEditor::LaidOutRow {
  LaidOutRow(const QString& row_text, const QFont& font, const QPaintDevice* device)
      : text(row_text), layout(row_text, font, device) {}
  QString text;
  QString preedit;
  int preedit_at = -1;
  QTextLayout layout;
  qreal width = 0;
};

}  // namespace quarrow::window
