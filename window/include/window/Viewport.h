#pragma once
// Picture1: the fixed frame in which the picture surface (PictureBox) is
// shown and scrolled, with its two scroll bars and the corner filler.
//
// The viewport owns the one copy of the picture's pixels. It draws only the
// visible part, straight from that image. Every pixel can be scrolled into
// view: a bar shows exactly while the picture overflows the visible area on
// its axis, its range is never negative, and the picture follows the bar's
// value at every change, also while the thumb is dragged.

#include <QFrame>
#include <QImage>
#include <memory>

#include "pictures/QImageSurface.h"

class QScrollBar;

namespace quarrow::window {

class Viewport : public QFrame {
  Q_OBJECT
 public:
  explicit Viewport(QWidget* parent = nullptr);
  ~Viewport() override;

  // Before the first SetPicture: a 294 x 188 surface in the background
  // colour, and HasPicture() is false. Surface() is the same object for the
  // viewport's whole life; Image() is the picture that Save writes.
  codec::PictureSurface& Surface() { return *surface_; }
  bool HasPicture() const { return has_picture_; }
  const QImage& Image() const { return image_; }

  // Makes image (Format_RGB32; others are converted) the picture: replaces
  // every pixel, resizes the surface, fits the scroll bars and shows the top
  // left corner.
  void SetPicture(QImage image);
  // Repaints after the surface's pixels were changed in place.
  void PixelsChanged();

  QScrollBar* HScroll() const { return hscroll_; }
  QScrollBar* VScroll() const { return vscroll_; }
  QWidget* PictureBox() const { return picture_box_; }
  QWidget* Corner() const { return corner_; }

  // Where the surface's top left corner lies, in pixels from the top left
  // corner of the frame's inner area (inside its border), which is also
  // PictureBox's top left corner: always (-HScroll value, -VScroll value).
  QPoint SurfaceOrigin() const;

 protected:
  // The wheel scrolls vertically (horizontally when only that bar shows).
  void wheelEvent(QWheelEvent* event) override;

 private:
  void FitScrollBars();

  QImage image_;
  std::unique_ptr<pictures::QImageSurface> surface_;
  bool has_picture_ = false;
  QScrollBar* hscroll_ = nullptr;
  QScrollBar* vscroll_ = nullptr;
  QWidget* picture_box_ = nullptr;
  QWidget* corner_ = nullptr;
};

}  // namespace quarrow::window
