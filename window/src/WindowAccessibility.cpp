#include "WindowAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

#include "Announcer.h"
#include "FocusMark.h"
#include "PasswordBox.h"
#include "window/Form1.h"
#include "window/Viewport.h"

namespace quarrow::window {

namespace {

// A widget whose children assistive technology sees, less those that are
// decoration or that `hidden` names.
class FilteredWidget : public QAccessibleWidget {
 public:
  FilteredWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = Children();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    return static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())));
  }

 protected:
  virtual bool Hidden(const QWidget* w) const { return IsDecorative(w); }

 private:
  QList<QWidget*> Children() const {
    QList<QWidget*> shown;
    for (QObject* o : widget()->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w == nullptr || w->isWindow() || Hidden(w)) continue;
      shown.append(w);
    }
    return shown;
  }
};

// The viewport: an image; of its parts only the scroll bars are controls.
class ViewportAccessible final : public FilteredWidget {
 public:
  explicit ViewportAccessible(Viewport* viewport) : FilteredWidget(viewport, QAccessible::Graphic) {}

 protected:
  bool Hidden(const QWidget* w) const override { return qobject_cast<const QScrollBar*>(w) == nullptr; }
};

class PasswordAccessible final : public FilteredWidget, public QAccessibleTextInterface {
 public:
  explicit PasswordAccessible(PasswordBox* box) : FilteredWidget(box, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return FilteredWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = FilteredWidget::state();
    state.editable = !Box()->isReadOnly();
    state.readOnly = Box()->isReadOnly();
    state.passwordEdit = true;
    state.selectableText = true;
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return Box()->Masked(Box()->text().size());
    return FilteredWidget::text(kind);
  }

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !Box()->hasSelectedText()) return;
    *start = Box()->selectionStart();
    *end = *start + Box()->selectionLength();
  }
  int selectionCount() const override { return Box()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Box()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    start = std::clamp(start, 0, characterCount());
    end = std::clamp(end, 0, characterCount());
    Box()->setSelection(start, end - start);
  }
  int cursorPosition() const override { return Box()->cursorPosition(); }
  void setCursorPosition(int position) override { Box()->setCursorPosition(position); }
  QString text(int start, int end) const override {
    start = std::clamp(start, 0, characterCount());
    end = std::clamp(end, start, characterCount());
    return Box()->Masked(end - start);
  }
  int characterCount() const override { return static_cast<int>(Box()->text().size()); }
  QRect characterRect(int offset) const override {
    // Where the masks are drawn: their width, never that of the characters.
    const QRect cursor = Box()->CursorRect();
    const int width = Box()->fontMetrics().horizontalAdvance(Box()->MaskCharacter());
    const int x = cursor.center().x() + (offset - cursorPosition()) * width;
    return QRect(Box()->mapToGlobal(QPoint(x, cursor.top())), QSize(width, cursor.height()));
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Box()->cursorPositionAt(Box()->mapFromGlobal(point));
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }

 private:
  PasswordBox* Box() const { return static_cast<PasswordBox*>(widget()); }
};

QAccessibleInterface* WindowFactory(const QString& class_name, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (class_name == QLatin1String(Form1::staticMetaObject.className())) {
    return new FilteredWidget(widget, QAccessible::Window);
  }
  if (class_name == QLatin1String(Viewport::staticMetaObject.className())) {
    return new ViewportAccessible(static_cast<Viewport*>(widget));
  }
  if (class_name == QLatin1String(PasswordBox::staticMetaObject.className())) {
    return new PasswordAccessible(static_cast<PasswordBox*>(widget));
  }
  if (class_name == QLatin1String(Announcer::staticMetaObject.className())) {
    return new QAccessibleWidget(widget, QAccessible::Notification);
  }
  return nullptr;
}

QAccessible::UpdateHandler previous_handler = nullptr;

void SecretUpdate(QAccessibleEvent* event);

// Hands an event on to whoever took events before this filter: the
// platform's bridge, unless another handler was installed first.
void Pass(QAccessibleEvent* event) {
  if (previous_handler != nullptr) {
    previous_handler(event);
    return;
  }
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(SecretUpdate);
}

void SecretUpdate(QAccessibleEvent* event) {
  auto* box = qobject_cast<PasswordBox*>(event->object());
  if (box == nullptr) {
    Pass(event);
    return;
  }
  switch (event->type()) {
    case QAccessible::TextInserted: {
      const auto* text = static_cast<QAccessibleTextInsertEvent*>(event);
      QAccessibleTextInsertEvent masked(box, text->changePosition(), box->Masked(text->textInserted().size()));
      masked.setCursorPosition(text->cursorPosition());
      Pass(&masked);
      return;
    }
    case QAccessible::TextRemoved: {
      const auto* text = static_cast<QAccessibleTextRemoveEvent*>(event);
      QAccessibleTextRemoveEvent masked(box, text->changePosition(), box->Masked(text->textRemoved().size()));
      masked.setCursorPosition(text->cursorPosition());
      Pass(&masked);
      return;
    }
    case QAccessible::TextUpdated: {
      const auto* text = static_cast<QAccessibleTextUpdateEvent*>(event);
      QAccessibleTextUpdateEvent masked(box, text->changePosition(), box->Masked(text->textRemoved().size()),
                                        box->Masked(text->textInserted().size()));
      masked.setCursorPosition(text->cursorPosition());
      Pass(&masked);
      return;
    }
    case QAccessible::ValueChanged: {
      const auto* value = static_cast<QAccessibleValueChangeEvent*>(event);
      if (value->value().userType() == QMetaType::QString) {
        QAccessibleValueChangeEvent masked(box, box->Masked(value->value().toString().size()));
        Pass(&masked);
        return;
      }
      Pass(event);
      return;
    }
    default:
      Pass(event);
      return;
  }
}

}  // namespace

void InstallWindowAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(WindowFactory);
    previous_handler = QAccessible::installUpdateHandler(SecretUpdate);
    return true;
  }();
  (void)installed;
}

}  // namespace quarrow::window
