// The message box's input: keys, input methods, focus, the mouse, the
// clipboard, the context menu, and dragging text in and out.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFocusEvent>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "MessageEditorParts.h"
#include "window/MessageEditor.h"

namespace quarrow::window {

using namespace message_editor;

namespace {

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

bool CarriesText(const QMimeData* data) { return data != nullptr && data->hasText() && !data->text().isEmpty(); }

}  // namespace

// ---------------------------------------------------------------------------
// The clipboard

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
// Keyboard, input methods and focus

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
