#include "window/MessageEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QFocusEvent>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "MessageEditorAccessible.h"

namespace quarrow::window {

namespace {

constexpr int kMargin = 4;       // around the text, as QPlainTextEdit's document keeps it
constexpr int kCursorWidth = 1;
constexpr int kWindow = 256;     // characters read around a position for its neighbourhood
constexpr int kHorizontalStep = 20;
constexpr int kAutoscrollMs = 100;

constexpr char16_t kLineSeparator = u'\u2028';

// A layout that lays out nothing. The editor lays out the rows in view
// itself; a QTextCursor finding no layout to fill cannot measure a line.
class NoLayout final : public QAbstractTextDocumentLayout {
 public:
  using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
  void draw(QPainter*, const PaintContext&) override {}
  int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
  int pageCount() const override { return 1; }
  QSizeF documentSize() const override { return {}; }
  QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
  QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

 protected:
  void documentChanged(int, int, int) override {}
};

// The widest row each line has shown, for the horizontal scroll range.
struct LineWidth final : QTextBlockUserData {
  qreal width = 0;
};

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

// Whether text may change a count of Specials: anything but ASCII, or a
// line break (which counts more than its one unit).
bool HoldsSpecials(QStringView text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0x80 || u == u'\n' || u == u'\r') return true;
  }
  return false;
}

bool HoldsBreak(QStringView text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == kLineSeparator) return true;
  }
  return false;
}

// Keys whose press the box takes before the window's shortcuts see them.
bool IsEditShortcut(const QKeyEvent* key) {
  const Qt::KeyboardModifiers modifiers = key->modifiers();
  if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier || modifiers == Qt::KeypadModifier) {
    if (key->key() < Qt::Key_Escape) return true;
    switch (key->key()) {
      case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Delete: case Qt::Key_Home: case Qt::Key_End:
      case Qt::Key_Backspace: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
      case Qt::Key_Tab:
        return true;
      default:
        return false;
    }
  }
  for (const QKeySequence::StandardKey standard :
       {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Redo, QKeySequence::Undo,
        QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord, QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine, QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock, QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
        QKeySequence::SelectAll}) {
    if (key->matches(standard)) return true;
  }
  return false;
}

// Whether a key press types its text.
bool IsTyped(const QKeyEvent* key) {
  const QString text = key->text();
  if (text.isEmpty()) return false;
  const QChar c = text.at(0);
  // Formatting characters (joiners, marks) are typed with Ctrl+Shift on
  // some keyboards.
  if (c.category() == QChar::Other_Format) return true;
  // Ctrl and Ctrl+Shift are commands; AltGr (Ctrl+Alt) types.
  if (key->modifiers() == Qt::ControlModifier || key->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier)) {
    return false;
  }
  if (c.isPrint() || c.category() == QChar::Other_PrivateUse || c == u'\t') return true;
  return c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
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

struct MessageEditor::LaidOutRow {
  LaidOutRow(const QString& row_text, const QFont& font, const QPaintDevice* device)
      : text(row_text), layout(row_text, font, device) {}
  QString text;
  QString preedit;
  int preedit_at = -1;
  QTextLayout layout;
  qreal width = 0;
};

MessageEditor::MessageEditor(QWidget* parent)
    : QAbstractScrollArea(parent), document_(new QTextDocument(this)) {
  InstallMessageEditorAccessibility();
  document_->setDocumentLayout(new NoLayout(document_));
  document_->setUndoRedoEnabled(true);
  rows_ = std::make_unique<MessageRows>(*document_, 64);
  edit_ = QTextCursor(document_);

  connect(document_, &QTextDocument::contentsChange, this, &MessageEditor::DocumentChanged);
  connect(document_, &QTextDocument::contentsChanged, this, &MessageEditor::textChanged);

  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAcceptDrops(true);
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_KeyCompression);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  horizontalScrollBar()->setSingleStep(kHorizontalStep);
  verticalScrollBar()->setSingleStep(1);
  UpdateMetrics();
}

MessageEditor::~MessageEditor() = default;

// ---------------------------------------------------------------------------
// Text and edits

int MessageEditor::LastPosition() const { return document_->characterCount() - 1; }

QString MessageEditor::Text(int from, int to) const {
  from = std::clamp(from, 0, LastPosition());
  to = std::clamp(to, from, LastPosition());
  if (to - from > kWindow * 16) return document_->toRawText().mid(from, to - from);
  QString text(to - from, Qt::Uninitialized);
  for (int i = from; i < to; ++i) text[i - from] = document_->characterAt(i);
  return text;
}

std::int64_t MessageEditor::MessageLength() const {
  // Each line break is one paragraph separator (the document keeps no CR or
  // LF) and counts two; a surrogate pair counts one.
  return std::int64_t{document_->characterCount() - 1} + (document_->blockCount() - 1) + specials_.line_separators -
         specials_.surrogate_pairs;
}

std::int64_t MessageEditor::MessageUtf8Length() const {
  return std::int64_t{document_->characterCount() - 1} + specials_.utf8_extra;
}

QString MessageEditor::SelectedText() const { return Text(SelectionStart(), SelectionEnd()); }

int MessageEditor::RowCount() const { return rows_->Count(); }

int MessageEditor::CursorRow() const { return rows_->Of(position_, at_row_end_).index; }

QString MessageEditor::LinesAsNewlines(QString text) {
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar(kLineSeparator), u'\n');
  return text;
}

QString MessageEditor::Insertable(QString text) {
  if (text.contains(QChar(kLineSeparator))) text.replace(QChar(kLineSeparator), u'\n');
  return text;
}

void MessageEditor::setPlainText(const QString& text) {
  const QString insertable = Insertable(text);
  const int old_position = position_;
  const int old_anchor = anchor_;
  // Counted before the document changes: its change signals already show
  // the new length.
  specials_ = CountSpecials(insertable);
  pending_count_.recount = false;
  cache_.clear();
  widest_ = 0;
  widest_stale_ = false;
  own_edit_ = true;
  document_->setPlainText(insertable);
  own_edit_ = false;
  position_ = anchor_ = 0;
  at_row_end_ = false;
  wanted_x_ = -1;
  last_kind_ = EditKind::Other;
  last_edit_at_ = -1;
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  CursorChanged(old_position, old_anchor);
  viewport()->update();
}

void MessageEditor::ReplaceAll(const QString& text) {
  const QString insertable = Insertable(text);
  // A text that follows a replacement that emptied the box joins its step.
  const bool joins = last_kind_ == EditKind::Whole && LastPosition() == 0;
  if (LastPosition() == 0 && insertable.isEmpty()) return;
  Replace(0, LastPosition(), insertable, joins ? EditKind::Whole : EditKind::Other);
  last_kind_ = EditKind::Whole;
  last_edit_at_ = 0;
  const int old_position = position_;
  const int old_anchor = anchor_;
  position_ = anchor_ = 0;
  at_row_end_ = false;
  wanted_x_ = -1;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  CursorChanged(old_position, old_anchor);
}

void MessageEditor::Replace(int from, int to, const QString& text, EditKind kind) {
  from = std::clamp(from, 0, LastPosition());
  to = std::clamp(to, from, LastPosition());
  if (from == to && text.isEmpty()) return;
  // One undo step for a run of typing, of Delete or of Backspace, as the
  // document merges them on its own outside edit blocks.
  const bool joins = kind != EditKind::Other && kind == last_kind_ &&
                     last_edit_at_ == (kind == EditKind::Backspace ? to : from) &&
                     (kind != EditKind::Typing || from == to);
  const int old_position = position_;
  const int old_anchor = anchor_;
  CountBeforeEdit(from, to, specials_.any || HoldsSpecials(text));
  own_edit_ = true;
  if (joins) {
    edit_.joinPreviousEditBlock();
  } else {
    edit_.beginEditBlock();
  }
  edit_.setPosition(from);
  if (to > from) {
    edit_.setPosition(to, QTextCursor::KeepAnchor);
    edit_.removeSelectedText();
  }
  if (!text.isEmpty()) edit_.insertText(text);
  const int caret = edit_.position();
  pending_count_.end = caret;
  edit_.endEditBlock();
  own_edit_ = false;
  last_kind_ = kind;
  last_edit_at_ = kind == EditKind::Typing ? caret : from;
  position_ = anchor_ = caret;
  at_row_end_ = false;
  wanted_x_ = -1;
  CursorChanged(old_position, old_anchor);
}

void MessageEditor::InsertText(const QString& text, EditKind kind) {
  if (HasSelection() || HoldsBreak(text)) kind = EditKind::Other;
  Replace(SelectionStart(), SelectionEnd(), Insertable(text), kind);
}

void MessageEditor::DeleteSelectionOr(int from, int to, EditKind kind) {
  if (HasSelection()) {
    DeleteRange(SelectionStart(), SelectionEnd(), EditKind::Other);
  } else {
    DeleteRange(from, to, kind);
  }
}

void MessageEditor::DeleteRange(int from, int to, EditKind kind) {
  if (from > to) std::swap(from, to);
  // Joining two lines is a step of its own.
  if (document_->findBlock(from) != document_->findBlock(to)) kind = EditKind::Other;
  Replace(from, to, QString(), kind);
}

void MessageEditor::MoveText(int from, int to, int at) {
  const QString text = Text(from, to);
  const int old_position = position_;
  const int old_anchor = anchor_;
  // The text between the two places moves; the length stays.
  const int low = std::min(from, at);
  const int high = std::max(to, at);
  CountBeforeEdit(low, high, specials_.any);
  pending_count_.end = high;
  own_edit_ = true;
  edit_.beginEditBlock();
  edit_.setPosition(from);
  edit_.setPosition(to, QTextCursor::KeepAnchor);
  edit_.removeSelectedText();
  edit_.setPosition(at > to ? at - (to - from) : at);
  edit_.insertText(text);
  const int caret = edit_.position();
  edit_.endEditBlock();
  own_edit_ = false;
  last_kind_ = EditKind::Other;
  position_ = anchor_ = caret;
  at_row_end_ = false;
  CursorChanged(old_position, old_anchor);
}

void MessageEditor::DocumentChanged(int from, int removed, int added) {
  const int blocks_before = block_count_seen_;
  rows_->Change(from, removed, added);
  block_count_seen_ = document_->blockCount();

  const int last = LastPosition();
  if (from == 0 && added >= last) {
    // The whole text is new: no line has shown a row yet.
    widest_ = 0;
    widest_stale_ = false;
  } else {
    if (document_->blockCount() < blocks_before) widest_stale_ = true;
    const int end = std::clamp(from + std::max(added, 0), 0, last);
    for (QTextBlock block = document_->findBlock(std::clamp(from, 0, last)); block.isValid() && block.position() <= end;
         block = block.next()) {
      if (auto* data = static_cast<LineWidth*>(block.userData())) {
        if (data->width >= widest_) widest_stale_ = true;
        data->width = 0;
      }
    }
  }

  if (own_edit_) {
    CountAfterEdit();
  } else {
    RecountSpecials();
  }

  if (!own_edit_) {
    // Undo and redo leave the cursor at the end of what they put back; any
    // other change moves it as it would move a QTextCursor.
    const int old_position = position_;
    const int old_anchor = anchor_;
    const auto moved = [&](int p) {
      if (undoing_) return from + added;
      if (p < from) return p;
      if (p > from + removed) return p + added - removed;
      return from + added;
    };
    position_ = std::clamp(moved(position_), 0, last);
    anchor_ = undoing_ ? position_ : std::clamp(moved(anchor_), 0, last);
    at_row_end_ = false;
    wanted_x_ = -1;
    last_kind_ = EditKind::Other;
    CursorChanged(old_position, old_anchor);
  } else {
    position_ = std::clamp(position_, 0, last);
    anchor_ = std::clamp(anchor_, 0, last);
  }
  // The scroll ranges follow in EnsureCursorVisible (from CursorChanged,
  // here or at the end of the box's own edit), once the cursor's row is laid
  // out again: the changed lines' widths are unknown until then, and ranges
  // set now would shrink and pull the view sideways.
  viewport()->update();
  ReportChange(from, removed, added);
}

MessageEditor::Specials MessageEditor::CountSpecials(QStringView text) {
  Specials counted;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      // In the document a line break is one paragraph separator; in a text
      // given to setPlainText it may be LF, CR or CR LF (one break).
      if (c == u'\n' || (c == u'\r' && (i + 1 == n || text[i + 1].unicode() != u'\n'))) {
        ++counted.utf8_extra;
        counted.any = true;
      }
      continue;
    }
    counted.any = true;
    if (c < 0x800) {
      ++counted.utf8_extra;
    } else if (QChar::isSurrogate(c) || c == QChar::ParagraphSeparator || c == kLineSeparator) {
      ++counted.utf8_extra;
    } else {
      counted.utf8_extra += 2;
    }
    if (c == kLineSeparator) {
      ++counted.line_separators;
      counted.any = true;
    } else if (QChar::isSurrogate(c)) {
      counted.any = true;
      if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text[i - 1].unicode())) {
        ++counted.surrogate_pairs;
      }
    }
  }
  return counted;
}

void MessageEditor::RecountSpecials() { specials_ = CountSpecials(document_->toRawText()); }

void MessageEditor::CountBeforeEdit(int from, int to, bool may_change) {
  pending_count_ = {};
  if (!may_change) return;
  pending_count_.from = from;
  pending_count_.before = CountSpecials(Text(from - 1, to + 1));
  pending_count_.recount = true;
}

void MessageEditor::CountAfterEdit() {
  if (!pending_count_.recount) return;
  pending_count_.recount = false;
  const Specials after = CountSpecials(Text(pending_count_.from - 1, pending_count_.end + 1));
  specials_.surrogate_pairs += after.surrogate_pairs - pending_count_.before.surrogate_pairs;
  specials_.line_separators += after.line_separators - pending_count_.before.line_separators;
  specials_.utf8_extra += after.utf8_extra - pending_count_.before.utf8_extra;
  specials_.any = specials_.any || after.any;
}

void MessageEditor::ReportChange(int from, int removed, int added) {
  if (!QAccessible::isActive()) return;
  const int last = LastPosition();
  from = std::clamp(from, 0, last);
  const QString inserted = LinesAsNewlines(Text(from, std::min(last, from + added)));
  // The removed text is gone; its length is what counts.
  const QString gone(std::max(0, removed), u' ');
  if (removed == 0) {
    QAccessibleTextInsertEvent event(this, from, inserted);
    QAccessible::updateAccessibility(&event);
  } else if (added == 0) {
    QAccessibleTextRemoveEvent event(this, from, gone);
    QAccessible::updateAccessibility(&event);
  } else {
    QAccessibleTextUpdateEvent event(this, from, gone, inserted);
    QAccessible::updateAccessibility(&event);
  }
}

void MessageEditor::insertPlainText(const QString& text) { InsertText(text, EditKind::Other); }

void MessageEditor::selectAll() {
  // The view stays where it is.
  const int old_position = position_;
  const int old_anchor = anchor_;
  anchor_ = 0;
  position_ = LastPosition();
  at_row_end_ = false;
  wanted_x_ = -1;
  CursorChanged(old_position, old_anchor, false);
}

void MessageEditor::undo() {
  undoing_ = true;
  document_->undo();
  undoing_ = false;
  last_kind_ = EditKind::Other;
}

void MessageEditor::redo() {
  undoing_ = true;
  document_->redo();
  undoing_ = false;
  last_kind_ = EditKind::Other;
}

QMimeData* MessageEditor::MimeFromSelection() const {
  auto* data = new QMimeData;
  data->setText(LinesAsNewlines(SelectedText()));
  return data;
}

void MessageEditor::copy() {
  if (!HasSelection()) return;
  QGuiApplication::clipboard()->setMimeData(MimeFromSelection());
}

void MessageEditor::cut() {
  if (!HasSelection()) return;
  copy();
  DeleteRange(SelectionStart(), SelectionEnd(), EditKind::Other);
}

void MessageEditor::paste() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText() || data->text().isEmpty()) return;
  InsertText(data->text(), EditKind::Other);
}

void MessageEditor::SetSelectionClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (HasSelection() && clipboard->supportsSelection()) {
    clipboard->setMimeData(MimeFromSelection(), QClipboard::Selection);
  }
}

// ---------------------------------------------------------------------------
// The cursor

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

bool MessageEditor::HandleEditKey(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (event->matches(QKeySequence::Cut)) {
    cut();
  } else if (event->matches(QKeySequence::Paste)) {
    paste();
  } else if (event->matches(QKeySequence::Undo)) {
    undo();
  } else if (event->matches(QKeySequence::Redo)) {
    redo();
  } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator)) {
    InsertText(QStringLiteral("\n"), EditKind::Other);
  } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
    DeleteSelectionOr(PreviousCodePoint(position_), position_, EditKind::Backspace);
  } else if (event->matches(QKeySequence::Delete)) {
    DeleteSelectionOr(position_, NextCharacter(position_), EditKind::Delete);
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    DeleteSelectionOr(PreviousWord(position_), position_, EditKind::Other);
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    DeleteSelectionOr(position_, NextWord(position_), EditKind::Other);
  } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
    const QTextBlock block = document_->findBlock(position_);
    DeleteRange(position_, block.position() + block.length() - 1, EditKind::Other);
  } else if (event->matches(QKeySequence::DeleteCompleteLine)) {
    const QTextBlock block = document_->findBlock(position_);
    if (block.length() > 1) {
      // The line with the break before it, or after it for the first line.
      const int start = block.position() > 0 ? block.position() - 1 : block.position();
      DeleteRange(start, block.position() + block.length() - 1, EditKind::Other);
    }
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The view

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

// ---------------------------------------------------------------------------
// Keyboard, input methods and focus

bool MessageEditor::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsEditShortcut(key)) {
      key->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void MessageEditor::keyPressEvent(QKeyEvent* event) {
  if (HandleMoveKey(event) || HandleEditKey(event)) {
    event->accept();
    return;
  }
  if (IsTyped(event)) {
    InsertText(event->text(), EditKind::Typing);
    event->accept();
    return;
  }
  event->ignore();
}

void MessageEditor::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (!commit.isEmpty() || event->replacementLength() > 0) {
    int from = SelectionStart();
    int to = SelectionEnd();
    if (!HasSelection() && event->replacementLength() > 0) {
      from = position_ + event->replacementStart();
      to = from + event->replacementLength();
    }
    Replace(from, to, Insertable(commit), EditKind::Other);
  }
  preedit_ = event->preeditString();
  preedit_cursor_ = static_cast<int>(preedit_.size());
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) preedit_cursor_ = attribute.start;
  }
  EnsureCursorVisible();
  viewport()->update();
  updateMicroFocus();
  event->accept();
}

QVariant MessageEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Input methods get the characters around the cursor within its line,
  // never a whole four-million-character line.
  const QTextBlock block = document_->findBlock(position_);
  const int line_start = block.position();
  const int line_end = line_start + block.length() - 1;
  const int from = std::max(line_start, position_ - kWindow);
  const int to = std::min(line_end, position_ + kWindow);
  const QPoint origin = viewport()->geometry().topLeft();
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return CursorRect(position_, at_row_end_).translated(origin);
    case Qt::ImAnchorRectangle: return CursorRect(anchor_, false).translated(origin);
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return position_ - from;
    case Qt::ImAnchorPosition: return std::clamp(anchor_, from, to) - from;
    case Qt::ImSurroundingText: return Text(from, to);
    case Qt::ImCurrentSelection: return LinesAsNewlines(SelectedText());
    case Qt::ImTextBeforeCursor: return Text(from, position_);
    case Qt::ImTextAfterCursor: return Text(position_, to);
    case Qt::ImAbsolutePosition: return position_;
    case Qt::ImHints: return static_cast<int>(inputMethodHints());
    case Qt::ImMaximumTextLength: return QVariant();
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void MessageEditor::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlinking();
  viewport()->update();
}

void MessageEditor::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  cursor_shown_ = false;
  viewport()->update();
}

// ---------------------------------------------------------------------------
// Mouse, context menu and dragging

void MessageEditor::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::MiddleButton) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) return;
    const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
    if (data == nullptr || !data->hasText()) return;
    const Hit hit = HitTest(at);
    MoveTo(hit.position, false, hit.at_row_end);
    InsertText(data->text(), EditKind::Other);
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  event->accept();
  if (triple_click_.isActive() && (at - triple_click_at_).manhattanLength() < QApplication::startDragDistance()) {
    // A third click selects the line and its break.
    triple_click_.stop();
    const QTextBlock block = document_->findBlock(position_);
    SetSelection(block.position(), block.position() + block.length());
    mouse_selecting_ = false;
    SetSelectionClipboard();
    return;
  }
  const Hit hit = HitTest(at);
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  if (!extend && HasSelection() && hit.position >= SelectionStart() && hit.position < SelectionEnd()) {
    might_drag_ = true;
    press_at_ = at;
    return;
  }
  selecting_words_ = false;
  mouse_selecting_ = true;
  MoveTo(hit.position, extend, hit.at_row_end);
}

void MessageEditor::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!(event->buttons() & Qt::LeftButton)) return;
  if (might_drag_) {
    if ((at - press_at_).manhattanLength() >= QApplication::startDragDistance()) StartDrag();
    return;
  }
  if (!mouse_selecting_) return;
  if (viewport()->rect().contains(at)) {
    autoscroll_.stop();
  } else if (!autoscroll_.isActive()) {
    autoscroll_.start(kAutoscrollMs, this);
  }
  const Hit hit = HitTest(at);
  if (selecting_words_) {
    // Dragging after a double click selects whole words.
    int start = 0;
    int end = 0;
    WordAround(hit.position, &start, &end);
    if (hit.position < word_start_) {
      SetSelection(word_end_, start);
    } else {
      SetSelection(word_start_, std::max(end, word_end_));
    }
  } else {
    MoveTo(hit.position, true, hit.at_row_end);
  }
}

void MessageEditor::mouseReleaseEvent(QMouseEvent* event) {
  autoscroll_.stop();
  if (event->button() != Qt::LeftButton) return;
  if (might_drag_) {
    // A click inside the selection, not a drag: the cursor goes there.
    might_drag_ = false;
    const Hit hit = HitTest(event->position().toPoint());
    MoveTo(hit.position, false, hit.at_row_end);
  }
  mouse_selecting_ = false;
  SetSelectionClipboard();
}

void MessageEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Hit hit = HitTest(event->position().toPoint());
  WordAround(hit.position, &word_start_, &word_end_);
  SetSelection(word_start_, word_end_);
  selecting_words_ = true;
  mouse_selecting_ = true;
  might_drag_ = false;
  triple_click_at_ = event->position().toPoint();
  triple_click_.start(QApplication::doubleClickInterval(), this);
  SetSelectionClipboard();
}

void MessageEditor::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool shortcuts = !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) &&
                         QGuiApplication::styleHints()->showShortcutsInContextMenus();
  // The entries and texts of Qt's own text boxes, in their translation
  // context, so Qt's translations name them.
  const auto add = [&](const char* text, QKeySequence::StandardKey keys, const char* icon, bool enabled,
                       auto&& slot) {
    QString label = QCoreApplication::translate("QWidgetTextControl", text);
    const QString native = QKeySequence(keys).toString(QKeySequence::NativeText);
    if (shortcuts && keys != QKeySequence::UnknownKey && !native.isEmpty()) label += u'\t' + native;
    QAction* action = menu->addAction(QIcon::fromTheme(QString::fromLatin1(icon)), label, this, slot);
    action->setObjectName(QString::fromLatin1(icon));
    action->setEnabled(enabled);
  };
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  add("&Undo", QKeySequence::Undo, "edit-undo", document_->isUndoAvailable(), [this] { undo(); });
  add("&Redo", QKeySequence::Redo, "edit-redo", document_->isRedoAvailable(), [this] { redo(); });
  menu->addSeparator();
  add("Cu&t", QKeySequence::Cut, "edit-cut", HasSelection(), [this] { cut(); });
  add("&Copy", QKeySequence::Copy, "edit-copy", HasSelection(), [this] { copy(); });
  add("&Paste", QKeySequence::Paste, "edit-paste", clipboard != nullptr && clipboard->hasText(), [this] { paste(); });
  add("Delete", QKeySequence::UnknownKey, "edit-delete", HasSelection(),
      [this] { DeleteRange(SelectionStart(), SelectionEnd(), EditKind::Other); });
  menu->addSeparator();
  add("Select All", QKeySequence::SelectAll, "select-all", !document_->isEmpty(), [this] { selectAll(); });
  if (menu_extension_) menu_extension_(*menu);
  menu->popup(event->globalPos());
}

void MessageEditor::StartDrag() {
  might_drag_ = false;
  mouse_selecting_ = false;
  auto* drag = new QDrag(this);
  drag->setMimeData(MimeFromSelection());
  const int start = SelectionStart();
  const int end = SelectionEnd();
  const int revision = document_->revision();
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  // Moved into another program or box: the text leaves this one. A move
  // within the box was done by the drop.
  if (action == Qt::MoveAction && drag->target() != viewport() && drag->target() != this &&
      document_->revision() == revision) {
    DeleteRange(start, end, EditKind::Other);
  }
}

namespace {
bool CarriesText(const QMimeData* data) { return data != nullptr && data->hasText() && !data->text().isEmpty(); }
}  // namespace

void MessageEditor::dragEnterEvent(QDragEnterEvent* event) { FollowDrag(event); }

void MessageEditor::dragMoveEvent(QDragMoveEvent* event) { FollowDrag(event); }

void MessageEditor::FollowDrag(QDragMoveEvent* event) {
  if (!CarriesText(event->mimeData())) {
    event->ignore();
    return;
  }
  drop_position_ = HitTest(event->position().toPoint()).position;
  event->acceptProposedAction();
  viewport()->update();
}

void MessageEditor::dragLeaveEvent(QDragLeaveEvent*) {
  drop_position_ = -1;
  viewport()->update();
}

void MessageEditor::dropEvent(QDropEvent* event) {
  drop_position_ = -1;
  if (!CarriesText(event->mimeData())) {
    event->ignore();
    viewport()->update();
    return;
  }
  const int at = HitTest(event->position().toPoint()).position;
  event->acceptProposedAction();
  if (event->source() == this && event->dropAction() == Qt::MoveAction && HasSelection()) {
    if (at < SelectionStart() || at > SelectionEnd()) {
      MoveText(SelectionStart(), SelectionEnd(), at);
    } else {
      MoveTo(at, false);
    }
  } else {
    MoveTo(at, false);
    InsertText(event->mimeData()->text(), EditKind::Other);
  }
  setFocus(Qt::MouseFocusReason);
  viewport()->update();
}

}  // namespace quarrow::window
