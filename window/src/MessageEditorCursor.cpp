// The message box's cursor: where each move key takes it, by character,
// word, row, line, page and text, and the selection it draws out.
#include <QAccessible>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <algorithm>

#include "MessageEditorParts.h"
#include "window/MessageEditor.h"

namespace quarrow::window {

using namespace message_editor;

namespace {

// Characters that end a word for the word keys, besides white space.
bool IsWordSeparator(QChar c) {
  switch (c.unicode()) {
    case '.': case ',': case '?': case '!': case '@': case '#': case '$': case ':': case ';': case '-':
    case '<': case '>': case '[': case ']': case '(': case ')': case '{': case '}': case '=': case '/':
    case '+': case '%': case '&': case '^': case '*': case '\'': case '"': case '`': case '~': case '|':
    case '\\':
      return true;
    default:
      return false;
  }
}

// Reads the characters of one line, one at a time from the document while
// few are read, then from a copy of the line: a word can be millions of
// characters long.
class LineReader {
 public:
  LineReader(const QTextDocument& document, const QTextBlock& block)
      : document_(document), block_(block), start_(block.position()) {}
  QChar operator()(int position) {
    if (line_.isNull() && ++reads_ > kWindow) line_ = block_.text();
    if (line_.isNull()) return document_.characterAt(position);
    return line_.at(position - start_);
  }

 private:
  const QTextDocument& document_;
  QTextBlock block_;
  int start_;
  QString line_;
  int reads_ = 0;
};

}  // namespace

void MessageEditor::SetSelection(int anchor, int position) {
  const int old_position = position_;
  const int old_anchor = anchor_;
  anchor_ = std::clamp(anchor, 0, LastPosition());
  position_ = std::clamp(position, 0, LastPosition());
  at_row_end_ = false;
  wanted_x_ = -1;
  CursorChanged(old_position, old_anchor);
}

void MessageEditor::MoveTo(int position, bool keep_anchor, bool at_row_end, bool keep_x) {
  const int old_position = position_;
  const int old_anchor = anchor_;
  position_ = std::clamp(position, 0, LastPosition());
  if (!keep_anchor) anchor_ = position_;
  at_row_end_ = at_row_end;
  if (!keep_x) wanted_x_ = -1;
  CursorChanged(old_position, old_anchor);
}

void MessageEditor::CursorChanged(int old_position, int old_anchor, bool show_cursor) {
  RestartBlinking();
  if (show_cursor) EnsureCursorVisible();
  viewport()->update();
  updateMicroFocus();
  const bool had_selection = old_position != old_anchor;
  if (position_ != old_position) {
    emit cursorPositionChanged();
    if (QAccessible::isActive()) {
      QAccessibleTextCursorEvent event(this, position_);
      QAccessible::updateAccessibility(&event);
    }
  }
  if ((HasSelection() || had_selection) &&
      (SelectionStart() != std::min(old_position, old_anchor) || SelectionEnd() != std::max(old_position, old_anchor))) {
    emit selectionChanged();
  }
}

int MessageEditor::NextCharacter(int position) const {
  const QTextBlock block = document_->findBlock(position);
  const int end = block.position() + block.length() - 1;
  if (position >= end) return std::min(position + 1, LastPosition());
  // The next grapheme boundary, from the characters just after.
  const QString text = Text(position, std::min(end, position + kWindow));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype next = finder.toNextBoundary();
  return position + static_cast<int>(next > 0 ? next : text.size());
}

int MessageEditor::PreviousCharacter(int position) const {
  const QTextBlock block = document_->findBlock(position);
  if (position <= block.position()) return std::max(position - 1, 0);
  const int from = std::max(block.position(), position - kWindow);
  const QString text = Text(from, position);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.toEnd();
  const qsizetype previous = finder.toPreviousBoundary();
  return from + static_cast<int>(previous >= 0 ? previous : 0);
}

int MessageEditor::PreviousCodePoint(int position) const {
  if (position <= 0) return 0;
  if (position >= 2 && document_->characterAt(position - 1).isLowSurrogate() &&
      document_->characterAt(position - 2).isHighSurrogate()) {
    return position - 2;
  }
  return position - 1;
}

// Word moves as QTextCursor makes them: past the rest of the word (or of a
// run of separators), then past the spaces after it; at a line's end, to the
// next line.
int MessageEditor::NextWord(int position) const {
  const QTextBlock block = document_->findBlock(position);
  const int end = block.position() + block.length() - 1;
  if (position >= end) return std::min(position + 1, LastPosition());
  LineReader at(*document_, block);
  if (IsWordSeparator(at(position))) {
    ++position;
    while (position < end && IsWordSeparator(at(position))) ++position;
  } else {
    while (position < end && !at(position).isSpace() && !IsWordSeparator(at(position))) ++position;
  }
  while (position < end && at(position).isSpace()) ++position;
  return position;
}

int MessageEditor::PreviousWord(int position) const {
  const QTextBlock block = document_->findBlock(position);
  const int start = block.position();
  if (position <= start) return std::max(position - 1, 0);
  LineReader at(*document_, block);
  while (position > start && at(position - 1).isSpace()) --position;
  if (position > start && IsWordSeparator(at(position - 1))) {
    --position;
    while (position > start && IsWordSeparator(at(position - 1))) --position;
  } else {
    while (position > start && !at(position - 1).isSpace() && !IsWordSeparator(at(position - 1))) --position;
  }
  return position;
}

// The word (by Unicode's word boundaries) that a double click at position
// selects, read from the characters around it.
void MessageEditor::WordAround(int position, int* start, int* end) const {
  const QTextBlock block = document_->findBlock(position);
  const int line_start = block.position();
  const int line_end = line_start + block.length() - 1;
  const int from = std::max(line_start, position - kWindow);
  const int to = std::min(line_end, position + kWindow);
  const QString text = Text(from, to);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  finder.setPosition(position - from);
  qsizetype before = finder.isAtBoundary() ? position - from : finder.toPreviousBoundary();
  finder.setPosition(position - from);
  qsizetype after = finder.toNextBoundary();
  // Clicked just after a word: take that word rather than what follows.
  if (after < 0 || (before == position - from && position > from && position == to)) {
    finder.setPosition(position - from);
    before = finder.toPreviousBoundary();
    after = position - from;
  }
  *start = from + static_cast<int>(std::max<qsizetype>(before, 0));
  *end = from + static_cast<int>(after < 0 ? text.size() : after);
}

int MessageEditor::Destination(Move move, int from, bool* at_row_end) {
  *at_row_end = false;
  const MessageRows::Row row = rows_->Of(from, from == position_ && at_row_end_);
  const auto in_row = [&](int index) {
    const MessageRows::Row target = rows_->At(index);
    const LaidOutRow& laid = RowLayout(target);
    int offset = laid.layout.lineAt(0).xToCursor(wanted_x_);
    offset = std::clamp(offset, 0, target.end - target.start);
    *at_row_end = offset == target.end - target.start && !target.last_in_line;
    return target.start + offset;
  };
  switch (move) {
    case Move::NextCharacter: return NextCharacter(from);
    case Move::PreviousCharacter: return PreviousCharacter(from);
    case Move::NextWord: return NextWord(from);
    case Move::PreviousWord: return PreviousWord(from);
    case Move::StartOfRow: return row.start;
    case Move::EndOfRow:
      *at_row_end = !row.last_in_line;
      return row.end;
    case Move::StartOfLine: return row.block.position();
    case Move::EndOfLine: return row.block.position() + row.block.length() - 1;
    case Move::StartOfText: return 0;
    case Move::EndOfText: return LastPosition();
    case Move::NextRow:
    case Move::PreviousRow:
    case Move::NextPage:
    case Move::PreviousPage: {
      if (wanted_x_ < 0) wanted_x_ = XOf(from, from == position_ && at_row_end_);
      const bool page = move == Move::NextPage || move == Move::PreviousPage;
      const int step = page ? PageRows() : 1;
      const bool down = move == Move::NextRow || move == Move::NextPage;
      const int target = row.index + (down ? step : -step);
      if (!page && (target < 0 || target >= rows_->Count())) {
        *at_row_end = from == position_ && at_row_end_;
        return from;
      }
      if (page) {
        // The view turns a page too, and the cursor keeps its place in it.
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + (down ? step : -step));
      }
      return in_row(std::clamp(target, 0, rows_->Count() - 1));
    }
  }
  return from;
}

bool MessageEditor::HandleMoveKey(QKeyEvent* event) {
  struct MoveKey {
    QKeySequence::StandardKey key;
    Move move;
    bool select;
  };
  static const MoveKey kKeys[] = {
      {QKeySequence::MoveToNextChar, Move::NextCharacter, false},
      {QKeySequence::SelectNextChar, Move::NextCharacter, true},
      {QKeySequence::MoveToPreviousChar, Move::PreviousCharacter, false},
      {QKeySequence::SelectPreviousChar, Move::PreviousCharacter, true},
      {QKeySequence::MoveToNextWord, Move::NextWord, false},
      {QKeySequence::SelectNextWord, Move::NextWord, true},
      {QKeySequence::MoveToPreviousWord, Move::PreviousWord, false},
      {QKeySequence::SelectPreviousWord, Move::PreviousWord, true},
      {QKeySequence::MoveToStartOfLine, Move::StartOfRow, false},
      {QKeySequence::SelectStartOfLine, Move::StartOfRow, true},
      {QKeySequence::MoveToEndOfLine, Move::EndOfRow, false},
      {QKeySequence::SelectEndOfLine, Move::EndOfRow, true},
      {QKeySequence::MoveToStartOfBlock, Move::StartOfLine, false},
      {QKeySequence::SelectStartOfBlock, Move::StartOfLine, true},
      {QKeySequence::MoveToEndOfBlock, Move::EndOfLine, false},
      {QKeySequence::SelectEndOfBlock, Move::EndOfLine, true},
      {QKeySequence::MoveToStartOfDocument, Move::StartOfText, false},
      {QKeySequence::SelectStartOfDocument, Move::StartOfText, true},
      {QKeySequence::MoveToEndOfDocument, Move::EndOfText, false},
      {QKeySequence::SelectEndOfDocument, Move::EndOfText, true},
      {QKeySequence::MoveToNextLine, Move::NextRow, false},
      {QKeySequence::SelectNextLine, Move::NextRow, true},
      {QKeySequence::MoveToPreviousLine, Move::PreviousRow, false},
      {QKeySequence::SelectPreviousLine, Move::PreviousRow, true},
      {QKeySequence::MoveToNextPage, Move::NextPage, false},
      {QKeySequence::SelectNextPage, Move::NextPage, true},
      {QKeySequence::MoveToPreviousPage, Move::PreviousPage, false},
      {QKeySequence::SelectPreviousPage, Move::PreviousPage, true},
  };
  for (const MoveKey& key : kKeys) {
    if (!event->matches(key.key)) continue;
    const bool vertical = key.move == Move::NextRow || key.move == Move::PreviousRow || key.move == Move::NextPage ||
                          key.move == Move::PreviousPage;
    // Left and right without Shift close a selection at its end on that
    // side.
    if (!key.select && HasSelection() &&
        (key.move == Move::NextCharacter || key.move == Move::PreviousCharacter)) {
      MoveTo(key.move == Move::NextCharacter ? SelectionEnd() : SelectionStart(), false);
      return true;
    }
    bool at_row_end = false;
    const int destination = Destination(key.move, position_, &at_row_end);
    MoveTo(destination, key.select, at_row_end, vertical);
    return true;
  }
  return false;
}

}  // namespace quarrow::window
