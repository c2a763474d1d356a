// The message box's view: the rows in view laid out and painted, the cursor
// blinking, and the scroll bars following the text and the cursor.
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "MessageEditorParts.h"
#include "window/MessageEditor.h"

namespace quarrow::window {

using namespace message_editor;

int MessageEditor::RowCount() const { return rows_->Count(); }

int MessageEditor::CursorRow() const { return rows_->Of(position_, at_row_end_).index; }

int MessageEditor::RowLengthForView() const {
  // Rows of a long line as wide as the view for everyday text (letters,
  // digits, base64): the view's width over the average advance of those
  // characters, less a sixteenth for rows that hold more wide ones.
  static const QString kSample =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
  const qreal average =
      QFontMetricsF(font(), viewport()).horizontalAdvance(kSample) / static_cast<qreal>(kSample.size());
  const qreal width = viewport()->width() - 2 * kMargin;
  if (average <= 0) return 64;
  return std::clamp(static_cast<int>(width / average * 15 / 16), 16, 1024);
}

void MessageEditor::UpdateMetrics() {
  rows_->SetRowLength(RowLengthForView());
  QTextLayout sample(QStringLiteral("x"), font(), viewport());
  sample.beginLayout();
  QTextLine line = sample.createLine();
  line.setLeadingIncluded(true);
  sample.endLayout();
  qreal height = line.height();
  if (line.leading() < 0) height += std::ceil(line.leading());
  row_height_ = std::max<qreal>(1, height);
  cache_.clear();
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    if (auto* data = static_cast<LineWidth*>(block.userData())) data->width = 0;
  }
  widest_ = 0;
  widest_stale_ = false;
  UpdateScrollBars();
  viewport()->update();
}

QString MessageEditor::RowText(const QTextBlock& block, int start, int end) const {
  QString text = start == block.position() && end == block.position() + block.length() - 1 ? block.text()
                                                                                            : Text(start, end);
  // A line separator put into the document directly would break the row
  // in two; it shows as a space.
  if (specials_.line_separators > 0) text.replace(QChar(kLineSeparator), u' ');
  return text;
}

void MessageEditor::NoteRowWidth(const QTextBlock& block, qreal width) const {
  QTextBlock line = block;
  auto* data = static_cast<LineWidth*>(line.userData());
  if (data == nullptr) {
    data = new LineWidth;
    line.setUserData(data);
  }
  data->width = std::max(data->width, width);
  widest_ = std::max(widest_, width);
}

const MessageEditor::LaidOutRow& MessageEditor::RowLayout(const MessageRows::Row& row) const {
  const QString text = RowText(row.block, row.start, row.end);
  QString preedit;
  int preedit_at = -1;
  if (!preedit_.isEmpty() && position_ >= row.start && position_ <= row.end &&
      rows_->Of(position_, at_row_end_).index == row.index) {
    preedit = preedit_;
    preedit_at = position_ - row.start;
  }
  std::unique_ptr<LaidOutRow>& slot = cache_[row.start];
  if (slot && slot->text == text && slot->preedit == preedit && slot->preedit_at == preedit_at) return *slot;

  slot = std::make_unique<LaidOutRow>(text, font(), viewport());
  slot->preedit = preedit;
  slot->preedit_at = preedit_at;
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  slot->layout.setTextOption(option);
  if (preedit_at >= 0) slot->layout.setPreeditArea(preedit_at, preedit);
  slot->layout.setCacheEnabled(true);
  slot->layout.beginLayout();
  QTextLine line = slot->layout.createLine();
  if (line.isValid()) {
    line.setLeadingIncluded(true);
    line.setLineWidth(std::max(1, viewport()->width() - 2 * kMargin));
    line.setPosition(QPointF(0, 0));
  }
  slot->layout.endLayout();
  slot->width = line.isValid() ? line.naturalTextWidth() : 0;
  NoteRowWidth(row.block, slot->width);
  return *slot;
}

qreal MessageEditor::XOf(int position, bool at_row_end) const {
  const MessageRows::Row row = rows_->Of(position, at_row_end);
  const LaidOutRow& laid = RowLayout(row);
  return laid.layout.lineAt(0).cursorToX(position - row.start);
}

int MessageEditor::RowTop(int row) const {
  // The first row keeps the margin above it only while it is at the top.
  const qreal top = top_row_ == 0 ? kMargin : 0;
  return static_cast<int>(top + (row - top_row_) * row_height_);
}

int MessageEditor::FullyVisibleRows() const {
  return std::max(1, static_cast<int>((viewport()->height() - 1) / row_height_));
}

int MessageEditor::PageRows() const {
  return std::max(1, static_cast<int>((viewport()->height() - 1 - 2 * kMargin) / row_height_));
}

QRect MessageEditor::CursorRect(int position, bool at_row_end) const {
  const MessageRows::Row row = rows_->Of(position, at_row_end);
  const qreal x = kMargin - horizontalScrollBar()->value() + XOf(position, at_row_end);
  return QRect(static_cast<int>(x), RowTop(row.index), kCursorWidth, static_cast<int>(row_height_));
}

MessageEditor::Hit MessageEditor::HitTest(QPoint point) const {
  const qreal top = top_row_ == 0 ? kMargin : 0;
  const int index = std::clamp(top_row_ + static_cast<int>(std::floor((point.y() - top) / row_height_)), 0,
                               rows_->Count() - 1);
  const MessageRows::Row row = rows_->At(index);
  const LaidOutRow& laid = RowLayout(row);
  const qreal x = point.x() + horizontalScrollBar()->value() - kMargin;
  const int length = row.end - row.start;
  const int offset = std::clamp(laid.layout.lineAt(0).xToCursor(x), 0, length);
  return Hit{row.start + offset, offset == length && !row.last_in_line};
}

void MessageEditor::UpdateScrollBars() {
  if (widest_stale_) {
    widest_ = 0;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
      if (const auto* data = static_cast<const LineWidth*>(block.userData())) widest_ = std::max(widest_, data->width);
    }
    widest_stale_ = false;
  }
  const int page = PageRows();
  QScrollBar* vertical = verticalScrollBar();
  vertical->setRange(0, std::max(0, rows_->Count() - page));
  vertical->setPageStep(page);
  top_row_ = vertical->value();
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width();
  horizontal->setRange(0, std::max(0, static_cast<int>(widest_ + 2 * kMargin) - width));
  horizontal->setPageStep(width);
}

void MessageEditor::EnsureCursorVisible() {
  const MessageRows::Row row = rows_->Of(position_, at_row_end_);
  const qreal x = XOf(position_, at_row_end_);
  UpdateScrollBars();
  QScrollBar* vertical = verticalScrollBar();
  if (row.index < top_row_) {
    vertical->setValue(row.index);
  } else if (RowTop(row.index) + row_height_ >= viewport()->height()) {
    vertical->setValue(row.index - FullyVisibleRows() + 1);
  }
  top_row_ = vertical->value();
  QScrollBar* horizontal = horizontalScrollBar();
  const qreal left = kMargin + x - horizontal->value();
  if (left < 0 || left + kCursorWidth > viewport()->width()) {
    horizontal->setValue(static_cast<int>(kMargin + x) - viewport()->width() / 2);
  }
}

void MessageEditor::RestartBlinking() {
  if (!hasFocus()) return;
  cursor_shown_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (flash > 0) {
    blink_.start(flash / 2, this);
  } else {
    blink_.stop();
  }
}

void MessageEditor::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.setClipRect(area);
  painter.setPen(palette().color(QPalette::Text));
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  QTextCharFormat selected;
  selected.setBackground(palette().brush(group, QPalette::Highlight));
  selected.setForeground(palette().brush(group, QPalette::HighlightedText));

  const qreal widest_before = widest_;
  const int h_offset = horizontalScrollBar()->value();
  const int cursor_row = cursor_shown_ || !preedit_.isEmpty() ? rows_->Of(position_, at_row_end_).index : -1;
  const int drop_row = drop_position_ >= 0 ? rows_->Of(drop_position_).index : -1;
  std::unordered_set<int> shown;
  for (int index = top_row_; index < rows_->Count(); ++index) {
    const int y = RowTop(index);
    if (y > area.bottom() || y > viewport()->height()) break;
    // Rows in view but outside a partial paint (a cursor blink) keep their
    // layout.
    const MessageRows::Row row = rows_->At(index);
    shown.insert(row.start);
    if (y + row_height_ < area.top()) continue;
    const LaidOutRow& laid = RowLayout(row);
    QList<QTextLayout::FormatRange> ranges;
    if (HasSelection()) {
      // A selected line break shows as a space's width of selection.
      const int from = std::max(SelectionStart(), row.start);
      const int to = std::min(SelectionEnd(), row.end + (row.last_in_line ? 1 : 0));
      if (to > from) ranges.append({from - row.start, to - from, selected});
    }
    const QPointF origin(kMargin - h_offset, y);
    laid.layout.draw(&painter, origin, ranges, area);
    if (index == cursor_row) {
      const int at = position_ - row.start + (preedit_.isEmpty() ? 0 : preedit_cursor_);
      laid.layout.drawCursor(&painter, origin, at, kCursorWidth);
    }
    if (index == drop_row) laid.layout.drawCursor(&painter, origin, drop_position_ - row.start, kCursorWidth);
  }
  // Rows out of view are laid out again when they come back.
  for (auto it = cache_.begin(); it != cache_.end();) {
    it = shown.count(it->first) != 0 ? std::next(it) : cache_.erase(it);
  }
  if (widest_ != widest_before) {
    QMetaObject::invokeMethod(this, [this] { UpdateScrollBars(); }, Qt::QueuedConnection);
  }
}

void MessageEditor::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  rows_->SetRowLength(RowLengthForView());
  cache_.clear();
  UpdateScrollBars();
}

void MessageEditor::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateMetrics();
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ActivationChange) viewport()->update();
}

void MessageEditor::scrollContentsBy(int, int) {
  top_row_ = verticalScrollBar()->value();
  viewport()->update();
  updateMicroFocus();
}

void MessageEditor::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    cursor_shown_ = !cursor_shown_;
    viewport()->update(CursorRect(position_, at_row_end_).adjusted(-1, 0, 1, 0));
  } else if (event->timerId() == triple_click_.timerId()) {
    triple_click_.stop();
  } else if (event->timerId() == autoscroll_.timerId()) {
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (mouse_selecting_) {
      const Hit hit = HitTest(at);
      MoveTo(hit.position, true, hit.at_row_end);
    }
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

}  // namespace quarrow::window
