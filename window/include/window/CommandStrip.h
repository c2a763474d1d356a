#pragma once
// The command strip's two kinds of pieces: Shape(i), a filled rectangle, and
// CommandButton(i), the caption label over it that takes the mouse and the
// keyboard, and that assistive technology sees as a push button.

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
  QColor FillColour() const { return fill_; }
  void SetFillColour(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
};

// A caption that acts as a button. Pressed on any mouse button going down
// on it, Released on any button coming up; Clicked after a left press and
// release both on the label.
//
// From the keyboard it is a tab stop (Tab only: a click leaves the focus
// where it was) and shows a dotted mark round its caption while it has the
// focus, and only then. Space acts as the left button: Pressed when it goes
// down, Released and Clicked when it comes up; Return and Enter give
// Clicked at once. A held key clicks once.
//
// Assistive technology sees a push button named by the caption, whose press
// action gives PressRequested: the window runs the command once the call
// has returned, so the caller is not held while the command shows its boxes.
class StripLabel final : public QLabel {
  Q_OBJECT
 public:
  StripLabel(int index, const QString& caption, QWidget* parent = nullptr);
  int Index() const { return index_; }

 signals:
  void Pressed(int index);
  void Released(int index);
  void Clicked(int index);
  void PressRequested(int index);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int index_;
  bool left_pressed_ = false;
  bool space_pressed_ = false;
};

// The strip's colours: the fill at rest (also the outline) and while a
// mouse button is held on the label (the window's background).
QColor StripRestColour();
QColor StripPressedColour();

}  // namespace quarrow::window
