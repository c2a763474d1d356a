#pragma once
// The window's message box (txtMessage): a plain-text editor whose speed and
// memory do not depend on the shape of its text.
//
// The text is kept in a QTextDocument (document()) exactly as typed, one
// block a line, each line break a paragraph separator in toRawText(); the
// document is never laid out. The box shows each line on one row, unwrapped,
// with both scroll bars, 4 pixels in from its edges; a line longer than
// MessageRows::kLongLine (4096) characters is shown in rows of a fixed number
// of characters instead, as many as fill the view's width with everyday text
// (letters, digits, base64): a wrap made in the view only. The text holds no
// break there, and reading it back, counting it and hiding it see one line.
// Only the rows in view are laid out (QTextLayout, one a row), so a
// keystroke, a scroll or a paint costs the same whether the text is one line
// of four million characters or fifty thousand short ones.
//
// Editing follows QPlainTextEdit: the same keys (QKeySequence's standard
// ones, Tab moving the focus on), mouse selection by character, word and
// line, the X11 selection, dragging text in and out, the standard context
// menu, input methods, undo and redo in the same steps (a run of typing, of
// Delete or of Backspace is one step; setPlainText clears the history), and
// the keys that Form1's shortcuts use go to the shortcuts. Differences: a line
// separator (U+2028) that reaches the box by typing (Shift+Return), pasting,
// dropping or setPlainText becomes a paragraph separator, so every line break
// is a line of the document (both read back as one CR LF, both count two);
// copied text keeps its no-break spaces.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <QTextCursor>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "window/MessageRows.h"

class QMenu;
class QMimeData;
class QTextBlock;
class QTextDocument;
class QTextLayout;

namespace quarrow::window {


class MessageEditor : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit MessageEditor(QWidget* parent = nullptr);
  ~MessageEditor() override;

  // The text. Change it through the editor; a change made on the document
  // directly is shown too, with the cursor kept where it was, or at the
  // change's end when that removed the text under it.
  QTextDocument* document() const { return document_; }

  // The length the length label shows, kept up to date with every change:
  // MessageLength(document()->toRawText()) without reading the text.
  std::int64_t MessageLength() const;
  // The UTF-8 bytes of that text (each line break as CR LF), kept up to date
  // in the same way: what a sealed message of it counts.
  std::int64_t MessageUtf8Length() const;

  // The cursor and the selection's other end, as document positions.
  int CursorPosition() const { return position_; }
  int AnchorPosition() const { return anchor_; }
  // Clamped to the document; the view scrolls to show the cursor.
  void SetSelection(int anchor, int position);
  // The selected text, line breaks as paragraph separators.
  QString SelectedText() const;

  // The rows of the view (for tests and the benchmarks).
  int RowCount() const;
  int RowLength() const { return rows_->RowLength(); }
  int TopRow() const { return top_row_; }
  int CursorRow() const;

 public slots:
  // Replaces the text, clears the undo history and puts the cursor at the
  // start. "\n", "\r\n", "\r" and U+2029 are line breaks (so is U+2028).
  void setPlainText(const QString& text);
  // Replaces the whole text as one step of the undo history and puts the
  // cursor at the start; the view shows the start. A replacement that
  // follows one that emptied the box, with no other edit between them,
  // joins its step: undo after a clear and a new text brings back the text
  // from before the clear.
  void ReplaceAll(const QString& text);
  void clear() { setPlainText(QString()); }
  // Replaces the selection, as typing does.
  void insertPlainText(const QString& text);
  void selectAll();
  void undo();
  void redo();
  void cut();
  void copy();
  void paste();
  // Called with the context menu, its own entries in place, before it
  // shows: for the window's entries.
  void SetMenuExtension(std::function<void(QMenu&)> extend) { menu_extension_ = std::move(extend); }

 signals:
  void textChanged();
  void cursorPositionChanged();
  void selectionChanged();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  friend class MessageEditorAccessible;

  // How an edit joins the undo history: a run of one kind is one step.
  enum class EditKind { Other, Typing, Delete, Backspace, Whole };
  struct LaidOutRow;
  struct Hit {
    int position = 0;
    bool at_row_end = false;
  };
  enum class Move {
    NextCharacter, PreviousCharacter, NextWord, PreviousWord, StartOfRow, EndOfRow, StartOfLine, EndOfLine,
    StartOfText, EndOfText, NextRow, PreviousRow, NextPage, PreviousPage
  };

  // Text and edits.
  QString Text(int from, int to) const;
  int LastPosition() const;
  bool HasSelection() const { return position_ != anchor_; }
  int SelectionStart() const { return std::min(position_, anchor_); }
  int SelectionEnd() const { return std::max(position_, anchor_); }
  // Replaces [from, to) with text and puts the cursor after it.
  void Replace(int from, int to, const QString& text, EditKind kind);
  void InsertText(const QString& text, EditKind kind);
  void DeleteRange(int from, int to, EditKind kind);
  // The delete keys: the selection when there is one, else [from, to) as kind.
  void DeleteSelectionOr(int from, int to, EditKind kind);
  // A drag entering or moving: text is accepted, with the drop mark where it
  // would land; anything else is refused.
  void FollowDrag(QDragMoveEvent* event);
  void MoveText(int from, int to, int at);
  void DocumentChanged(int from, int removed, int added);
  void RecountSpecials();
  // In the document's change signal of the box's own edit.
  void CountAfterEdit();
  void ReportChange(int from, int removed, int added);

  // The cursor.
  void MoveTo(int position, bool keep_anchor, bool at_row_end = false, bool keep_x = false);
  int Destination(Move move, int from, bool* at_row_end);
  int NextCharacter(int position) const;
  int PreviousCharacter(int position) const;
  int PreviousCodePoint(int position) const;
  int NextWord(int position) const;
  int PreviousWord(int position) const;
  void WordAround(int position, int* start, int* end) const;
  // Repaints, tells the cursor's and selection's watchers, and with
  // show_cursor scrolls the cursor into view.
  void CursorChanged(int old_position, int old_anchor, bool show_cursor = true);
  bool HandleMoveKey(QKeyEvent* event);
  bool HandleEditKey(QKeyEvent* event);

  // The view.
  const LaidOutRow& RowLayout(const MessageRows::Row& row) const;
  QString RowText(const QTextBlock& block, int start, int end) const;
  qreal XOf(int position, bool at_row_end) const;
  int RowTop(int row) const;
  int FullyVisibleRows() const;
  int PageRows() const;
  Hit HitTest(QPoint point) const;
  void UpdateMetrics();
  int RowLengthForView() const;
  void UpdateScrollBars();
  void EnsureCursorVisible();
  void NoteRowWidth(const QTextBlock& block, qreal width) const;
  void RestartBlinking();
  QRect CursorRect(int position, bool at_row_end) const;

  // Clipboard and dragging.
  QMimeData* MimeFromSelection() const;
  static QString Insertable(QString text);
  // Text as others take it (the clipboard, input methods, assistive
  // technology): each line break, and each U+2028, as LF.
  static QString LinesAsNewlines(QString text);
  void StartDrag();
  void SetSelectionClipboard();

  QTextDocument* document_;
  std::unique_ptr<MessageRows> rows_;
  // Every edit goes through this cursor, always inside an edit block: outside
  // one, QTextCursor measures its line, which means laying out all of it.
  QTextCursor edit_;

  int position_ = 0;
  int anchor_ = 0;
  bool at_row_end_ = false;  // a position on a row boundary shows at the earlier row's end
  qreal wanted_x_ = -1;      // kept by up, down and the page keys

  // The length count: characters and line breaks come from the document;
  // surrogate pairs and U+2028 from reading it.
  struct Specials {
    std::int64_t surrogate_pairs = 0;
    std::int64_t line_separators = 0;
    // UTF-8 bytes beyond one for each UTF-16 unit, a line break taken as CR LF.
    std::int64_t utf8_extra = 0;
    bool any = false;  // anything but ASCII other than line breaks seen, or a line break
  };
  static Specials CountSpecials(QStringView text);
  Specials specials_;
  // The box's own edit under way: only the stretch [from, end) changes (end
  // as it is after the edit), so the count changes by what that stretch,
  // with one character more on either side for the pairs across its ends,
  // holds before and after. recount: whether the edit can change it at all.
  struct PendingCount {
    int from = 0;
    int end = 0;
    Specials before;
    bool recount = false;
  };
  PendingCount pending_count_;
  // Before an edit of [from, to): what the count's stretch holds now.
  void CountBeforeEdit(int from, int to, bool may_change);

  int block_count_seen_ = 1;
  bool own_edit_ = false;
  bool undoing_ = false;
  EditKind last_kind_ = EditKind::Other;
  int last_edit_at_ = -1;  // where the next edit of last_kind_ joins the same undo step

  // Layout.
  qreal row_height_ = 15;
  int top_row_ = 0;
  mutable std::unordered_map<int, std::unique_ptr<LaidOutRow>> cache_;  // by row start
  mutable qreal widest_ = 0;
  mutable bool widest_stale_ = false;

  // Cursor blinking, mouse and drops.
  QBasicTimer blink_;
  bool cursor_shown_ = false;
  QBasicTimer triple_click_;
  QPoint triple_click_at_;
  QBasicTimer autoscroll_;
  bool mouse_selecting_ = false;
  bool selecting_words_ = false;
  int word_start_ = 0;
  int word_end_ = 0;
  bool might_drag_ = false;
  QPoint press_at_;
  int drop_position_ = -1;

  // Input method text being composed at the cursor.
  QString preedit_;
  int preedit_cursor_ = 0;

  std::function<void(QMenu&)> menu_extension_;
};

}  // namespace quarrow::window
