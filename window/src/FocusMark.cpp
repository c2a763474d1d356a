#include "FocusMark.h"

#include <QEvent>
#include <QPainter>

namespace quarrow::window {

namespace {
constexpr const char* kDecorative = "quarrowDecorative";
}

void SetDecorative(QWidget* w) { w->setProperty(kDecorative, true); }
bool IsDecorative(const QObject* object) { return object != nullptr && object->property(kDecorative).toBool(); }

FocusMark::FocusMark(QWidget* target, QWidget* host, int inset, std::function<QRect()> area)
    : QWidget(host), target_(target), inset_(inset), area_(std::move(area)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  SetDecorative(this);
  hide();
  target->installEventFilter(this);
}

void FocusMark::Follow() {
  if (target_ == nullptr) return;
  const bool shown = target_->hasFocus() && target_->isVisible();
  if (shown) {
    const QRect inside = area_ ? area_() : target_->rect();
    const QWidget* host = parentWidget();
    const QPoint at = host == target_ ? QPoint() : target_->mapTo(host, QPoint());
    setGeometry(inside.translated(at).adjusted(inset_, inset_, -inset_, -inset_));
    raise();
  }
  setVisible(shown);
  if (shown) update();
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_) {
    switch (event->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        Follow();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FocusMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
  painter.drawRect(frame);
  painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
  painter.drawRect(frame);
}

}  // namespace quarrow::window
