#pragma once
// A focus mark drawn over a widget that draws none of its own: a dotted
// rectangle, dark over a light line so it shows on any colour, inset by
// `inset` pixels from the target's edges (or from `area` in the target's
// coordinates, when given). It shows exactly while the target has the
// focus; it takes no mouse input, no focus, and is no part of what
// assistive technology sees.

#include <QPointer>
#include <QWidget>
#include <functional>

namespace quarrow::window {

class FocusMark final : public QWidget {
  Q_OBJECT
 public:
  // The mark lives in host (an ancestor of target, or target itself) and
  // follows target's place there. area: the part of target to mark, in its
  // own coordinates (the whole of it when empty).
  FocusMark(QWidget* target, QWidget* host, int inset, std::function<QRect()> area = {});

  // Places the mark again and shows it when the target has the focus.
  void Follow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<QWidget> target_;
  int inset_;
  std::function<QRect()> area_;
};

// Marks w as decoration: assistive technology does not see it.
void SetDecorative(QWidget* w);
bool IsDecorative(const QObject* object);

}  // namespace quarrow::window
