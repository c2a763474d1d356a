#include "window/CommandStrip.h"

#include <QMouseEvent>
#include <QPainter>

#include "window/DesignColours.h"

namespace quarrow::window {

QColor StripRestColour() { return StripColour(); }
QColor StripPressedColour() { return BackgroundColour(); }

StripShape::StripShape(QWidget* parent) : QWidget(parent), fill_(StripRestColour()) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void StripShape::SetFillColor(const QColor& colour) {
  if (colour == fill_) return;
  fill_ = colour;
  update();
}

void StripShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), fill_);
  painter.setPen(StripRestColour());
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

StripLabel::StripLabel(int index, const QString& caption, QWidget* parent) : QLabel(caption, parent), index_(index) {
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void StripLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) left_pressed_ = true;
  emit Pressed(index_);
  event->accept();
}

void StripLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = event->button() == Qt::LeftButton && left_pressed_ && rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) left_pressed_ = false;
  emit Released(index_);
  event->accept();
  // Last: the command may run for long, show boxes, or close the window.
  if (click) emit Clicked(index_);
}

}  // namespace quarrow::window
