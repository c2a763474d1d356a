#pragma once
// What the window says to a screen reader without moving the focus: an
// invisible notification (nothing of it is drawn, it takes no input) that
// shows itself with the announcement as its name, which a screen reader
// speaks at once (AT-SPI's notification role: a "showing" change).
//
// Announce speaks now. AnnounceAtPause waits until no other AnnounceAtPause
// has come for `pause`, then speaks the last one only, and nothing when it
// is what was spoken last: for a count that changes at every key, said
// once the typing stops.

#include <QBasicTimer>
#include <QString>
#include <QWidget>
#include <chrono>

namespace quarrow::window {

class Announcer final : public QWidget {
  Q_OBJECT
 public:
  explicit Announcer(QWidget* parent);

  void Announce(const QString& text);
  void AnnounceAtPause(const QString& text);
  static constexpr std::chrono::milliseconds kPause{900};

 protected:
  void timerEvent(QTimerEvent* event) override;
  void paintEvent(QPaintEvent*) override {}

 private:
  QBasicTimer pause_;
  QString pending_;
  QString last_;  // what was announced last, not said again at a pause
};

}  // namespace quarrow::window
