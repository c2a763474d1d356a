#include "Announcer.h"

#include <QTimerEvent>

namespace quarrow::window {

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Announcer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // One pixel, drawn as nothing: the window looks as it did without it.
  setGeometry(0, 0, 1, 1);
  hide();
}

void Announcer::Announce(const QString& text) {
  pause_.stop();
  pending_.clear();
  // Hidden first: only a change to showing is spoken.
  hide();
  setAccessibleName(text);
  show();
  last_ = text;
}

void Announcer::AnnounceAtPause(const QString& text) {
  pending_ = text;
  pause_.start(static_cast<int>(kPause.count()), this);
}

void Announcer::timerEvent(QTimerEvent* event) {
  if (event->timerId() != pause_.timerId()) {
    QWidget::timerEvent(event);
    return;
  }
  pause_.stop();
  const QString text = pending_;
  pending_.clear();
  if (!text.isEmpty() && text != last_) Announce(text);
}

}  // namespace quarrow::window
