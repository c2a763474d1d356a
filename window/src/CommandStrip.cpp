#include "window/CommandStrip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "window/DesignColours.h"

namespace quarrow::window {

namespace {

// A strip caption to assistive technology: a push button with the caption
// as its name and a press action.
class StripButtonAccessible final : public QAccessibleWidget {
 public:
  explicit StripButtonAccessible(StripLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? Label()->text() : name;
    }
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == pressAction()) {
      // No Pressed or Released goes with it, so the rectangle keeps its colour.
      emit Label()->PressRequested(Label()->Index());
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == pressAction()) return {QStringLiteral("space")};
    return QAccessibleWidget::keyBindingsForAction(action);
  }

 private:
  // The cast holds because the constructor accepts nothing but a StripLabel.
  StripLabel* Label() const { return static_cast<StripLabel*>(widget()); }
};

QAccessibleInterface* StripAccessibleFactory(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(StripLabel::staticMetaObject.className()) && object != nullptr &&
      object->isWidgetType()) {
    return new StripButtonAccessible(static_cast<StripLabel*>(object));
  }
  // Null tells Qt to go on looking for an interface elsewhere.
  return nullptr;
}

void InstallAccessibleFactoryOnce() {
  // The static's initialiser runs once, at the first label built, however many follow.
  static const bool installed = [] {
    QAccessible::installFactory(StripAccessibleFactory);
    return true;
  }();
  (void)installed;
}

bool IsSpace(const QKeyEvent* event) { return event->key() == Qt::Key_Space || event->key() == Qt::Key_Select; }
bool IsEnter(const QKeyEvent* event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

}  // namespace

QColor StripRestColour() { return StripColour(); }
QColor StripPressedColour() { return BackgroundColour(); }

StripShape::StripShape(QWidget* parent) : QWidget(parent), fill_(StripRestColour()) {
  // The rectangle is taller than its caption; presses on the uncovered part fall through to the
  // parent.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void StripShape::SetFillColour(const QColor& colour) {
  if (colour == fill_) return;
  fill_ = colour;
  update();
}

void StripShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), fill_);
  painter.setPen(StripRestColour());
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws one past the width and height: at 121 by 33 the outline must span 120 by
  // 32 to stay inside.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

StripLabel::StripLabel(int index, const QString& caption, QWidget* parent) : QLabel(caption, parent), index_(index) {
  InstallAccessibleFactoryOnce();
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setCursor(Qt::PointingHandCursor);
  // Reached by Tab; a click runs the command and leaves the focus where the
  // user was typing.
  setFocusPolicy(Qt::TabFocus);
}

void StripLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) left_pressed_ = true;
  // Sent for every button, though only the left one can lead to a click.
  emit Pressed(index_);
  event->accept();
}

void StripLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A left press dragged off the label and let go there gives Released but no Clicked.
  const bool click = event->button() == Qt::LeftButton && left_pressed_ && rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) left_pressed_ = false;
  emit Released(index_);
  event->accept();
  // Last: the command may run for long, show boxes, or close the window.
  if (click) emit Clicked(index_);
}

void StripLabel::keyPressEvent(QKeyEvent* event) {
  // Keypad Enter carries KeypadModifier, so that one is let through; Shift+Space, for one, goes to
  // the base class.
  if (event->modifiers() & ~Qt::KeypadModifier) {
    QLabel::keyPressEvent(event);
    return;
  }
  if (IsSpace(event)) {
    if (!event->isAutoRepeat() && !space_pressed_) {
      space_pressed_ = true;
      emit Pressed(index_);
    }
    event->accept();
    return;
  }
  if (IsEnter(event)) {
    event->accept();
    // Enter clicks on the way down, without Pressed or Released.
    if (!event->isAutoRepeat()) emit Clicked(index_);
    return;
  }
  QLabel::keyPressEvent(event);
}

void StripLabel::keyReleaseEvent(QKeyEvent* event) {
  if (IsSpace(event) && !event->isAutoRepeat() && space_pressed_) {
    // Cleared before the signals: a command that opens a box takes the focus, and focusOutEvent
    // would otherwise send Released again.
    space_pressed_ = false;
    emit Released(index_);
    event->accept();
    emit Clicked(index_);
    return;
  }
  QLabel::keyReleaseEvent(event);
}

void StripLabel::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  update();
}

void StripLabel::focusOutEvent(QFocusEvent* event) {
  // Space held while the focus went elsewhere: the press is taken back
  // without a click, as a mouse press released off the label is.
  if (space_pressed_) {
    space_pressed_ = false;
    emit Released(index_);
  }
  QLabel::focusOutEvent(event);
  update();
}

void StripLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // On a 121-pixel-wide label the dots run from x = 2 to 118, two pixels free on either side.
  painter.drawRect(rect().adjusted(2, 0, -3, -1));
}

}  // namespace quarrow::window
