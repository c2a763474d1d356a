#include "MessageEditorAccessible.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>

#include "window/MessageEditor.h"

namespace quarrow::window {

class MessageEditorAccessible final : public QAccessibleWidget,
                                      public QAccessibleTextInterface,
                                      public QAccessibleEditableTextInterface {
 public:
  explicit MessageEditorAccessible(MessageEditor* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // The box is one text: its scroll bars and their holders are not
  // controls of their own (they take no focus).
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return text(0, characterCount());
    return QAccessibleWidget::text(kind);
  }

  // Text.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !Editor()->HasSelection()) return;
    *start = Editor()->SelectionStart();
    *end = Editor()->SelectionEnd();
  }
  int selectionCount() const override { return Editor()->HasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Editor()->SetSelection(Editor()->CursorPosition(), Editor()->CursorPosition());
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) Editor()->SetSelection(start, end);
  }
  int cursorPosition() const override { return Editor()->CursorPosition(); }
  void setCursorPosition(int position) override { Editor()->SetSelection(position, position); }
  QString text(int start, int end) const override {
    return MessageEditor::LinesAsNewlines(Editor()->Text(start, end));
  }
  int characterCount() const override { return Editor()->LastPosition(); }
  QRect characterRect(int offset) const override {
    const QRect rect = Editor()->CursorRect(std::clamp(offset, 0, characterCount()), false);
    return QRect(Editor()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Editor()->HitTest(Editor()->viewport()->mapFromGlobal(point)).position;
  }
  void scrollToSubstring(int start, int) override {
    MessageEditor* editor = Editor();
    const int row = editor->rows_->Of(std::clamp(start, 0, characterCount())).index;
    if (row < editor->top_row_ || row >= editor->top_row_ + editor->FullyVisibleRows()) {
      editor->verticalScrollBar()->setValue(row);
    }
  }
  // The text has no attributes: one run over all of it. A run of no length
  // made screen readers stop one character short of each line's end.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }

  // Editing.
  void deleteText(int start, int end) override { Editor()->Replace(start, end, QString(), MessageEditor::EditKind::Other); }
  void insertText(int offset, const QString& text) override {
    Editor()->Replace(offset, offset, MessageEditor::Insertable(text), MessageEditor::EditKind::Other);
  }
  void replaceText(int start, int end, const QString& text) override {
    Editor()->Replace(start, end, MessageEditor::Insertable(text), MessageEditor::EditKind::Other);
  }

 private:
  MessageEditor* Editor() const { return static_cast<MessageEditor*>(widget()); }
};

namespace {

QAccessibleInterface* MessageEditorFactory(const QString& class_name, QObject* object) {
  if (object == nullptr || class_name != QLatin1String(MessageEditor::staticMetaObject.className())) return nullptr;
  return new MessageEditorAccessible(static_cast<MessageEditor*>(object));
}

}  // namespace

void InstallMessageEditorAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(MessageEditorFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace quarrow::window
