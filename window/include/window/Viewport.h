#pragma once
// Picture1: the fixed frame in which the picture surface (PictureBox) is
// shown and scrolled, with its two scroll bars and the corner filler.
//
// The viewport owns the one copy of the picture's pixels. It draws only the
// visible part, straight from that image. Every pixel can be scrolled into
// view: a bar shows exactly while the (zoomed) picture overflows the visible
// area on its axis, its range is never negative, and the picture follows the
// bar's value at every change, also while the thumb is dragged.
//
// Zoom changes only what is shown, never a pixel of the picture: reduced, the
// picture is drawn smoothly (averaged); enlarged, each pixel as a square. A
// new picture opens at actual size (zoom 1), as does the window.
//
// Keyboard, with the frame, the surface or a bar focused: Left and Right
// scroll across, Up and Down scroll up and down by the bars' small change;
// Page Up and Page Down by their large change, and Home and End to the
// start and the end, along the focused bar's axis (the vertical one when
// the frame or the surface has the focus and that bar shows); Ctrl+Home and
// Ctrl+End go to the top left and the bottom right corner. The frame is
// one tab stop (a click on the picture focuses it too) and the bars are tab
// stops while they show; each shows a focus mark while it has the focus,
// and only then. Ctrl+wheel zooms about the pointer.
//
// While the zoom is not 1 its percentage shows in the view's top right
// corner. To assistive technology the frame is an image named by the
// picture, its size and, while not 1, its zoom (the name changes with
// them), described by its keys.

#include <QFrame>
#include <QImage>
#include <memory>

#include "pictures/QImageSurface.h"

class QLabel;
class QScrollBar;

namespace quarrow::window {

class PictureBoxWidget;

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
  // every pixel, resizes the surface, shows it at actual size, fits the
  // scroll bars and shows the top left corner.
  void SetPicture(QImage image);
  // The picture's file name, for the name assistive technology hears
  // (empty: none). Kept until the next call; SetPicture leaves it.
  void SetPictureName(const QString& name);
  // Repaints after the surface's pixels were changed in place.
  void PixelsChanged();

  // The zoom: shown pixels per picture pixel. Steps run from 1/32 (or less,
  // down to the fitting zoom, for very large pictures) to 16, and never
  // make the shown picture longer than 2^30 pixels on an axis. Zooming by
  // keys keeps the middle of the view in place.
  double Zoom() const { return zoom_; }
  void ZoomIn();
  void ZoomOut();
  void ActualSize();
  // The largest zoom, at most 1, at which the whole picture shows without
  // scroll bars: a picture that already fits shows at actual size.
  void FitToView();
  // The shown size of the picture at the current zoom (at least 1 x 1).
  QSize ZoomedSize() const;

  QScrollBar* HorizontalBar() const { return hscroll_; }
  QScrollBar* VerticalBar() const { return vscroll_; }
  QWidget* SurfaceView() const;
  QWidget* Corner() const { return corner_; }
  // The zoom's percentage in the view's corner (hidden at zoom 1).
  QWidget* ZoomMark() const;

  // Where the surface's top left corner lies, in shown pixels from the top
  // left corner of the frame's inner area (inside its border), which is
  // also PictureBox's top left corner: always (-HScroll value, -VScroll
  // value).
  QPoint SurfaceOrigin() const;

  // The picture's name, size and zoom, the zoom always given ("..., zoom
  // 100 %"): what a screen reader is told when the zoom changes.
  QString ZoomSummary() const;

 signals:
  // The zoom changed (also back to 1 at a load).
  void ZoomChanged();

 protected:
  // The wheel scrolls vertically (horizontally when only that bar shows);
  // with Ctrl held it zooms.
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class PictureBoxWidget;

  void FitScrollBars();
  // The picture's name and size, or the empty viewport's name.
  QString Summary() const;
  // The zoom mark's text and place, and the name assistive technology
  // hears, after a change of picture, name or zoom.
  void Describe();
  // Sets the zoom, keeping the picture point under anchor (in the inner
  // area's coordinates) where it is.
  void SetZoom(double zoom, QPointF anchor);
  QPointF ViewCentre() const;
  double FitZoom() const;
  double MaxZoom() const;
  double MinZoom() const;
  double NextZoom(bool in) const;
  // Takes a wheel event at pos (inner area's coordinates); true when used.
  bool WheelAt(QWheelEvent* event, QPointF pos);
  // Scrolls for a key; true when the key is a scrolling key. bar: the
  // focused bar, or null.
  bool ScrollByKey(const QKeyEvent* event, const QScrollBar* focused_bar);

  QImage image_;
  std::unique_ptr<pictures::QImageSurface> surface_;
  bool has_picture_ = false;
  double zoom_ = 1.0;
  double described_zoom_ = 1.0;  // the zoom at the last Describe
  int wheel_zoom_angle_ = 0;
  QScrollBar* hscroll_ = nullptr;
  QScrollBar* vscroll_ = nullptr;
  PictureBoxWidget* surface_view_ = nullptr;
  QWidget* corner_ = nullptr;
  QLabel* zoom_mark_ = nullptr;
  QRect view_area_;  // the part of the inner area the picture shows in, bars excluded
  QString picture_name_;
};

}  // namespace quarrow::window
