// The message box's document: the text, its edits and their undo steps,
// and the length counts kept up to date with every change.
#include "window/MessageEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "MessageEditorAccessible.h"
#include "MessageEditorParts.h"
#include "operations/ProgramText.h"

namespace quarrow::window {

using namespace message_editor;

namespace {

// A layout that lays out nothing. The editor lays out the rows in view
// itself; a QTextCursor finding no layout to fill cannot measure a line.
class NoLayout final : public QAbstractTextDocumentLayout {
 public:
  using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
  void draw(QPainter*, const PaintContext&) override {}
  // -1 is Qt's answer for "no position here"; the box finds positions with its own HitTest.
  int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
  int pageCount() const override { return 1; }
  QSizeF documentSize() const override { return {}; }
  QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
  QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

 protected:
  // Doing nothing here is what keeps an edit in a huge text cheap: no line is measured until its
  // row is needed.
  void documentChanged(int, int, int) override {}
};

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
    if (operations::IsDocumentLineBreak(c.unicode())) return true;
  }
  return false;
}

}  // namespace

MessageEditor::MessageEditor(QWidget* parent)
    : QAbstractScrollArea(parent), document_(new QTextDocument(this)) {
  InstallMessageEditorAccessibility();
  // Set before any text arrives, as the document would otherwise make its standard layout when
  // first asked for one and lay out the whole text.
  document_->setDocumentLayout(new NoLayout(document_));
  document_->setUndoRedoEnabled(true);
  // The 64 holds just until UpdateMetrics, at the end of this constructor, sets a length taken
  // from the font and the view's width.
  rows_ = std::make_unique<MessageRows>(*document_, 64);
  // Carries out the edits. The cursor the user sees is position_ and anchor_, not this one.
  edit_ = QTextCursor(document_);

  // The document emits contentsChange before contentsChanged, so rows and counts are already
  // updated when textChanged reaches its listeners.
  connect(document_, &QTextDocument::contentsChange, this, &MessageEditor::DocumentChanged);
  connect(document_, &QTextDocument::contentsChanged, this, &MessageEditor::textChanged);

  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAcceptDrops(true);
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  // Lets Qt merge quick key presses into one event, so a key event's text can hold several
  // characters.
  setAttribute(Qt::WA_KeyCompression);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  horizontalScrollBar()->setSingleStep(kHorizontalStep);
  verticalScrollBar()->setSingleStep(1);
  UpdateMetrics();
}

// Defined where LaidOutRow is complete, as destroying the cache deletes its rows.
MessageEditor::~MessageEditor() = default;

int MessageEditor::LastPosition() const { return document_->characterCount() - 1; }

// Both ends are clamped, so callers may ask for one character beyond either end of the text, as
// the counting methods do. Line breaks come back as paragraph separators, one character each,
// which keeps offsets equal to document positions.
QString MessageEditor::Text(int from, int to) const {
  from = std::clamp(from, 0, LastPosition());
  to = std::clamp(to, from, LastPosition());
  // Up to 4096 characters are fetched one by one; beyond that a single copy of the raw text costs
  // less than so many lookups.
  if (to - from > kWindow * 16) return document_->toRawText().mid(from, to - from);
  QString text(to - from, Qt::Uninitialized);
  for (int i = from; i < to; ++i) text[i - from] = document_->characterAt(i);
  return text;
}

std::int64_t MessageEditor::MessageLength() const {
  // Each line break is one paragraph separator (the document keeps no CR or
  // LF) and counts two; a surrogate pair counts one.
  const std::int64_t breaks = std::int64_t{document_->blockCount() - 1} + specials_.line_separators;
  return std::int64_t{document_->characterCount() - 1} + breaks * (operations::kLineBreakLength - 1) -
         specials_.surrogate_pairs;
}

std::int64_t MessageEditor::MessageUtf8Length() const {
  return std::int64_t{document_->characterCount() - 1} + specials_.utf8_extra;
}

QString MessageEditor::SelectedText() const { return Text(SelectionStart(), SelectionEnd()); }

// For text that leaves the document, to the clipboard, a drag, an input method or assistive tools.
// One character replaces one, so offsets stay the same.
QString MessageEditor::LinesAsNewlines(QString text) {
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar(kLineSeparator), u'\n');
  return text;
}

// Makes each line break in incoming text a block of its own, which the rows and the length count
// build on.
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
  // The change signal calls CountAfterEdit; with no recount pending it leaves the fresh counts
  // alone.
  pending_count_.recount = false;
  cache_.clear();
  widest_ = 0;
  widest_stale_ = false;
  // Keeps DocumentChanged from counting the whole text again and from moving the cursor, which is
  // reset below.
  own_edit_ = true;
  document_->setPlainText(insertable);
  own_edit_ = false;
  position_ = anchor_ = 0;
  at_row_end_ = false;
  wanted_x_ = -1;
  // Replacing the text also clears the document's undo history, so the next key must not try to
  // join an earlier step.
  last_kind_ = EditKind::Other;
  last_edit_at_ = -1;
  UpdateScrollBars();
  // The view goes to the top before CursorChanged runs, so the cursor at 0 is already in view.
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

// The way into the document for typing, deleting, pasting and input methods: replaces from..to by
// text, leaves the cursor behind it and drops the selection. Ends outside the text are clamped,
// and an empty range with empty text changes nothing and sends no signals.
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
  // Has to come before the edit, as it reads characters that are about to go. Text without
  // surrogates or line separators, before and after, skips the count.
  CountBeforeEdit(from, to, specials_.any || HoldsSpecials(text));
  own_edit_ = true;
  // Typing at 5 sets last_edit_at_ to 6, and the next key, at 6, joins. Backspace over 5..6 sets
  // 5, and the next one, over 4..5, ends there and joins. Delete stays at the same place. An edit
  // elsewhere or of another kind begins a new step.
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
  // Within the same edit block as the removal, so replacing a selection is one undo step and one
  // change signal.
  if (!text.isEmpty()) edit_.insertText(text);
  const int caret = edit_.position();
  // Set before endEditBlock, which emits the change signal: CountAfterEdit runs inside that call
  // and reads this end.
  pending_count_.end = caret;
  edit_.endEditBlock();
  own_edit_ = false;
  last_kind_ = kind;
  last_edit_at_ = kind == EditKind::Typing ? caret : from;
  // Set after the signal. Until here listeners to textChanged see the old position, which
  // DocumentChanged has clamped to the new text.
  position_ = anchor_ = caret;
  at_row_end_ = false;
  wanted_x_ = -1;
  CursorChanged(old_position, old_anchor);
}

void MessageEditor::InsertText(const QString& text, EditKind kind) {
  // Replacing a selection or adding a line break gets an undo step of its own, apart from the
  // typing around it.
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
  // Callers may give the ends in either order.
  if (from > to) std::swap(from, to);
  // Joining two lines is a step of its own.
  if (document_->findBlock(from) != document_->findBlock(to)) kind = EditKind::Other;
  Replace(from, to, QString(), kind);
}

// Moves from..to in front of at, as one edit block, so a single undo restores both places. The
// place must not lie inside the range; dropEvent sees to that.
void MessageEditor::MoveText(int from, int to, int at) {
  const QString text = Text(from, to);
  const int old_position = position_;
  const int old_anchor = anchor_;
  // The text between the two places moves; the length stays.
  const int low = std::min(from, at);
  const int high = std::max(to, at);
  CountBeforeEdit(low, high, specials_.any);
  // The span between the two places keeps its length, so it ends where it began and can be counted
  // again as it stands.
  pending_count_.end = high;
  own_edit_ = true;
  edit_.beginEditBlock();
  edit_.setPosition(from);
  edit_.setPosition(to, QTextCursor::KeepAnchor);
  edit_.removeSelectedText();
  // The removal shifts whatever follows it. Moving 2..5 to 9 inserts at 9 - 3 = 6 and leaves the
  // cursor at 9.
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

// Runs after each change to the document, whether by the box, by undo or from outside. The rows
// are updated first, because the cursor code called further down asks them for positions in the
// new text.
void MessageEditor::DocumentChanged(int from, int removed, int added) {
  // The signal comes after the change, so the earlier number of lines has to be remembered from
  // the last one.
  const int blocks_before = block_count_seen_;
  rows_->Change(from, removed, added);
  block_count_seen_ = document_->blockCount();

  const int last = LastPosition();
  if (from == 0 && added >= last) {
    // The whole text is new: no line has shown a row yet.
    widest_ = 0;
    widest_stale_ = false;
  } else {
    // Removed lines took their widths with them, and one may have been the widest. The next
    // UpdateScrollBars finds the maximum again.
    if (document_->blockCount() < blocks_before) widest_stale_ = true;
    const int end = std::clamp(from + std::max(added, 0), 0, last);
    // Goes through the lines that the change touched. Their widths are no longer known, and
    // widest_ becomes doubtful only if one of them held it.
    for (QTextBlock block = document_->findBlock(std::clamp(from, 0, last)); block.isValid() && block.position() <= end;
         block = block.next()) {
      if (auto* data = static_cast<LineWidth*>(block.userData())) {
        if (data->width >= widest_) widest_stale_ = true;
        data->width = 0;
      }
    }
  }

  // The box's own edits were counted around their range beforehand. Undo, redo and outside changes
  // were not, so they need a count of the whole text.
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
    // With three characters inserted at 5 and none removed, 4 stays, 5 becomes 8 and 9 becomes 12.
    // A position inside removed text goes to the end of what replaced it.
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
    // Replace and MoveText set the real position once the signal returns; the clamp keeps the old
    // one within the text for listeners called before that.
    position_ = std::clamp(position_, 0, last);
    anchor_ = std::clamp(anchor_, 0, last);
  }
  // The scroll ranges follow in EnsureCursorVisible (from CursorChanged,
  // here or at the end of the box's own edit), once the cursor's row is laid
  // out again: the changed lines' widths are unknown until then, and ranges
  // set now would shrink and pull the view sideways.
  viewport()->update();
  // Sent last, so assistive tools that ask back find rows, counts and cursor range up to date.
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
    // Two bytes a unit: below U+0800, each half of a pair (four bytes), and
    // a line break of either kind (CR LF).
    if (c < 0x800 || QChar::isSurrogate(c) || operations::IsDocumentLineBreak(c)) {
      ++counted.utf8_extra;
    } else {
      counted.utf8_extra += 2;
    }
    if (c == kLineSeparator) {
      ++counted.line_separators;
    } else if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text[i - 1].unicode())) {
      ++counted.surrogate_pairs;
    }
  }
  return counted;
}

// Copies the whole text, so it is kept for changes whose extent was not counted beforehand.
void MessageEditor::RecountSpecials() { specials_ = CountSpecials(document_->toRawText()); }

void MessageEditor::CountBeforeEdit(int from, int to, bool may_change) {
  // Clears an earlier count even when this edit needs none, so CountAfterEdit cannot apply an old
  // one.
  pending_count_ = {};
  if (!may_change) return;
  pending_count_.from = from;
  // One character wider on each side, because an edit can split or complete a pair at its border:
  // a letter typed between two halves takes one pair away.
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
  // DocumentChanged runs inside the document's undo() and reads this flag to place the cursor, so
  // it has to be set around the call.
  undoing_ = true;
  document_->undo();
  undoing_ = false;
  // Typing after an undo begins a step of its own.
  last_kind_ = EditKind::Other;
}

void MessageEditor::redo() {
  undoing_ = true;
  document_->redo();
  undoing_ = false;
  last_kind_ = EditKind::Other;
}

}  // namespace quarrow::window
