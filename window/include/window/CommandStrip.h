#pragma once
// The command strip's two kinds of pieces: Shape(i), a filled rectangle, and
// CommandButton(i), the caption label over it that takes the mouse.

#include <QColor>
#include <QLabel>
#include <QWidget>

namespace quarrow::window {

// A plain rectangle: a one-pixel outline in the strip's colour over an
// opaque fill. It takes no mouse input, so clicks on it above or below its
// label do nothing.
class StripShape final : public QWidget {
  Q_OBJECT
 public:
  explicit StripShape(QWidget* parent = nullptr);
  QColor FillColor() const { return fill_; }
  void SetFillColor(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
};

// A caption that acts as a button. Pressed on any mouse button going down
// on it, Released on any button coming up; Clicked after a left press and
// release both on the label.
class StripLabel final : public QLabel {
  Q_OBJECT
 public:
  StripLabel(int index, const QString& caption, QWidget* parent = nullptr);
  int Index() const { return index_; }

 signals:
  void Pressed(int index);
  void Released(int index);
  void Clicked(int index);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int index_;
  bool left_pressed_ = false;
};

// The strip's colours: the fill at rest (also the outline) and while a
// mouse button is held on the label (the window's background).
QColor StripRestColour();
QColor StripPressedColour();

}  // namespace quarrow::window
