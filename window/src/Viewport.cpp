#include "window/Viewport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "FocusMark.h"
#include "WindowAccessibility.h"
#include "pictures/LoadPicture.h"
#include "window/DesignColours.h"
#include "window/FormTexts.h"

namespace quarrow::window {

namespace {

// The design's places inside the frame's inner area, in pixels.
constexpr QSize kFrameSize(620, 241);
constexpr QSize kBlankSurface(294, 188);
constexpr int kVScrollLeft = 598;
constexpr int kVScrollHeight = 217;
constexpr int kHScrollTop = 219;
constexpr int kHScrollWidth = 601;
constexpr QPoint kCornerPos(600, 216);
constexpr int kBarThickness = 20;
constexpr int kSmallChange = 80;
constexpr int kLargeChange = 100;

// The zoom steps; the fitting zoom is a step too, whatever it is.
constexpr std::array<double, 19> kZoomSteps = {1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4,
                                               1.0 / 3,  1.0 / 2,  2.0 / 3,  1.0,      1.5,      2.0,      3.0,
                                               4.0,      6.0,      8.0,      12.0,     16.0};
// The shown picture stays this long at most on either axis, so its size and
// the bars' ranges stay far inside an int.
constexpr double kMaxZoomedSide = 1 << 30;
// One notch of a mouse wheel.
constexpr int kWheelNotch = 120;

QPalette BackgroundPalette(QPalette palette) {
  palette.setColor(QPalette::Window, BackgroundColour());
  return palette;
}

// A view onto rows and columns of an image, sharing its pixels.
QImage PartOf(const QImage& image, const QRect& part) {
  const uchar* first = image.constScanLine(part.top()) + qsizetype{part.left()} * 4;
  return QImage(first, part.width(), part.height(), image.bytesPerLine(), image.format());
}

}  // namespace

// Shows the part of the picture that lies in the visible area. Its own size
// is the visible area, never the picture's, which may be longer on an axis
// than a widget can be.
class PictureBoxWidget final : public QWidget {
 public:
  explicit PictureBoxWidget(Viewport& viewport) : QWidget(&viewport), viewport_(viewport) {
    setObjectName(QStringLiteral("PictureBox"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The frame around it is the picture's one focus stop: a click here
    // focuses the frame, and keys sent here go on to it.
    setFocusPolicy(Qt::NoFocus);
  }

  // The pixels or the zoom changed: what is kept of an earlier drawing no
  // longer holds.
  void Invalidate() {
    reduced_ = QImage();
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    if (viewport_.Zoom() == 1.0) {
      PaintActualSize(painter, event->rect());
    } else {
      PaintZoomed(painter, event->rect());
    }
  }

  // Handed on explicitly: Qt passes only the wheel events it received from
  // the system up to the parent. The surface lies at the inner area's top
  // left corner, so its positions are the viewport's.
  void wheelEvent(QWheelEvent* event) override {
    if (!viewport_.WheelAt(event, event->position())) QCoreApplication::sendEvent(&viewport_, event);
  }

 private:
  void PaintActualSize(QPainter& painter, const QRect& area) {
    const QImage& image = viewport_.Image();
    const QPoint origin = viewport_.SurfaceOrigin();
    const QRect shown = area.intersected(QRect(origin, image.size()));
    if (shown.isEmpty()) return;
    // A view onto the visible rows and columns of the one pixel buffer, so
    // no coordinate handed to the painter exceeds the widget's size and no
    // pixel is copied.
    painter.drawImage(shown.topLeft(), PartOf(image, shown.translated(-origin)));
  }

  void PaintZoomed(QPainter& painter, const QRect& area) {
    const QImage& image = viewport_.Image();
    const QPoint origin = viewport_.SurfaceOrigin();
    const QSize zoomed = viewport_.ZoomedSize();
    const bool reduced = viewport_.Zoom() < 1.0;
    // Reduced, the whole visible part is drawn once and kept, since averaging
    // costs a look at every picture pixel behind it.
    const QRect shown = (reduced ? rect() : area).intersected(QRect(origin, zoomed));
    if (shown.isEmpty()) return;
    const double per_x = static_cast<double>(image.width()) / zoomed.width();
    const double per_y = static_cast<double>(image.height()) / zoomed.height();
    const QPoint from = shown.topLeft() - origin;
    const QPoint to = shown.bottomRight() + QPoint(1, 1) - origin;
    const int left = std::clamp(static_cast<int>(std::floor(from.x() * per_x)), 0, image.width() - 1);
    const int top = std::clamp(static_cast<int>(std::floor(from.y() * per_y)), 0, image.height() - 1);
    const int right = std::clamp(static_cast<int>(std::ceil(to.x() * per_x)), left + 1, image.width());
    const int bottom = std::clamp(static_cast<int>(std::ceil(to.y() * per_y)), top + 1, image.height());
    const QRect source(left, top, right - left, bottom - top);
    const QRectF target(origin.x() + left / per_x, origin.y() + top / per_y, source.width() / per_x,
                        source.height() / per_y);
    if (!reduced) {
      // Enlarged: every picture pixel a square of its own colour.
      painter.drawImage(target, PartOf(image, source));
      return;
    }
    const QRect place = target.toRect();
    if (reduced_.isNull() || reduced_place_ != place || reduced_source_ != source) {
      reduced_ = PartOf(image, source).scaled(place.size().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation);
      reduced_place_ = place;
      reduced_source_ = source;
    }
    painter.fillRect(area, palette().color(QPalette::Window));
    painter.drawImage(place.topLeft(), reduced_);
  }

  Viewport& viewport_;
  QImage reduced_;
  QRect reduced_place_;
  QRect reduced_source_;
};

Viewport::Viewport(QWidget* parent) : QFrame(parent) {
  InstallWindowAccessibility();
  setObjectName(QStringLiteral("Picture1"));
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setFixedSize(kFrameSize);
  setPalette(BackgroundPalette(palette()));
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(ViewportName());
  setAccessibleDescription(ViewportDescription());

  image_ = QImage(kBlankSurface, QImage::Format_RGB32);
  image_.fill(pictures::kBackground);
  surface_ = std::make_unique<pictures::QImageSurface>(image_);

  surface_view_ = new PictureBoxWidget(*this);
  surface_view_->setPalette(BackgroundPalette(surface_view_->palette()));
  surface_view_->setAccessibleName(SurfaceName());

  hscroll_ = new QScrollBar(Qt::Horizontal, this);
  hscroll_->setObjectName(QStringLiteral("HScroll"));
  vscroll_ = new QScrollBar(Qt::Vertical, this);
  vscroll_->setObjectName(QStringLiteral("VScroll"));
  for (QScrollBar* bar : {hscroll_, vscroll_}) {
    bar->setRange(0, 0);
    bar->setSingleStep(kSmallChange);
    bar->setPageStep(kLargeChange);
    bar->setTracking(true);
    // A tab stop while it shows (Tab skips hidden widgets); a click on it
    // leaves the focus where it was.
    bar->setFocusPolicy(Qt::TabFocus);
    bar->hide();
    bar->installEventFilter(this);
    connect(bar, &QScrollBar::valueChanged, surface_view_, qOverload<>(&QWidget::update));
  }

  corner_ = new QWidget(this);
  corner_->setObjectName(QStringLiteral("Picture2"));
  corner_->setPalette(BackgroundPalette(corner_->palette()));
  corner_->setAutoFillBackground(true);
  corner_->hide();

  zoom_mark_ = new QLabel(this);
  zoom_mark_->setObjectName(QStringLiteral("ZoomMark"));
  zoom_mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
  zoom_mark_->setAutoFillBackground(true);
  zoom_mark_->setMargin(2);
  QFont small = zoom_mark_->font();
  small.setPixelSize(11);
  zoom_mark_->setFont(small);
  QPalette mark = zoom_mark_->palette();
  mark.setColor(QPalette::Window, QColor(255, 255, 255, 220));
  mark.setColor(QPalette::WindowText, QColor(0, 0, 64));
  zoom_mark_->setPalette(mark);
  SetDecorative(zoom_mark_);
  zoom_mark_->hide();

  // The frame's mark lies inside its border, over the picture; each bar's
  // over the bar.
  new FocusMark(this, this, 1, [this] { return contentsRect(); });
  for (QScrollBar* bar : {hscroll_, vscroll_}) new FocusMark(bar, this, 1);

  FitScrollBars();
  Describe();
}

Viewport::~Viewport() = default;

void Viewport::SetPicture(QImage image) {
  if (image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
  // The surface refers to image_ itself, so it shows the new pixels and any
  // reference to it stays good.
  image_ = std::move(image);
  has_picture_ = true;
  zoom_ = 1.0;
  wheel_zoom_angle_ = 0;
  FitScrollBars();
  hscroll_->setValue(0);
  vscroll_->setValue(0);
  surface_view_->Invalidate();
  Describe();
}

void Viewport::SetPictureName(const QString& name) {
  picture_name_ = name;
  Describe();
}

QWidget* Viewport::ZoomMark() const { return zoom_mark_; }

QString Viewport::Summary() const {
  return has_picture_ ? PictureSummaryText(picture_name_, image_.width(), image_.height()) : ViewportName();
}

QString Viewport::ZoomSummary() const { return ZoomedSummaryText(Summary(), ZoomPercentText(zoom_)); }

void Viewport::Describe() {
  const QString name = zoom_ == 1.0 ? Summary() : ZoomSummary();
  if (accessibleName() != name) setAccessibleName(name);
  // Screen readers do not speak the name change Qt sends (it carries the
  // object, not the name): the window announces the zoom instead.
  if (zoom_ != described_zoom_) {
    described_zoom_ = zoom_;
    emit ZoomChanged();
  }
  zoom_mark_->setVisible(zoom_ != 1.0);
  if (zoom_ == 1.0) return;
  zoom_mark_->setText(ZoomPercentText(zoom_));
  zoom_mark_->adjustSize();
  const QSize size = zoom_mark_->size();
  zoom_mark_->move(view_area_.right() - size.width() - 3, view_area_.top() + 3);
  zoom_mark_->raise();
}

void Viewport::PixelsChanged() { surface_view_->Invalidate(); }

QWidget* Viewport::SurfaceView() const { return surface_view_; }

QPoint Viewport::SurfaceOrigin() const { return {-hscroll_->value(), -vscroll_->value()}; }

QSize Viewport::ZoomedSize() const {
  if (zoom_ == 1.0) return image_.size();
  const auto side = [this](int length) {
    return static_cast<int>(std::clamp(std::llround(length * zoom_), 1LL, static_cast<long long>(kMaxZoomedSide)));
  };
  return {side(image_.width()), side(image_.height())};
}

double Viewport::FitZoom() const {
  const QRect inner = contentsRect();
  return std::min({1.0, static_cast<double>(inner.width()) / image_.width(),
                   static_cast<double>(inner.height()) / image_.height()});
}

double Viewport::MaxZoom() const {
  return std::min(kZoomSteps.back(), kMaxZoomedSide / std::max(image_.width(), image_.height()));
}

double Viewport::MinZoom() const { return std::min(kZoomSteps.front(), FitZoom()); }

QPointF Viewport::ViewCentre() const {
  const QSize view = surface_view_->size();
  return {view.width() / 2.0, view.height() / 2.0};
}

double Viewport::NextZoom(bool in) const {
  // The next step past the zoom, up or down; the fitting zoom counts as one.
  const double fit = FitZoom();
  double next = zoom_;
  const auto past = [this, in](double step) { return in ? step > zoom_ * (1 + 1e-9) : step < zoom_ * (1 - 1e-9); };
  const auto nearer = [in](double a, double b) { return in ? a < b : a > b; };
  for (const double step : kZoomSteps) {
    if (past(step) && (next == zoom_ || nearer(step, next))) next = step;
  }
  if (past(fit) && (next == zoom_ || nearer(fit, next))) next = fit;
  return std::clamp(next, MinZoom(), MaxZoom());
}

void Viewport::ZoomIn() { SetZoom(NextZoom(true), ViewCentre()); }

void Viewport::ZoomOut() { SetZoom(NextZoom(false), ViewCentre()); }

void Viewport::ActualSize() { SetZoom(1.0, ViewCentre()); }

void Viewport::FitToView() { SetZoom(FitZoom(), ViewCentre()); }

void Viewport::SetZoom(double zoom, QPointF anchor) {
  zoom = std::clamp(zoom, MinZoom(), MaxZoom());
  if (zoom == zoom_) return;
  const QPointF scrolled(hscroll_->value(), vscroll_->value());
  const QSize before = ZoomedSize();
  // The anchor's place in the picture, as a fraction of its size.
  const QPointF fraction((anchor.x() + scrolled.x()) / before.width(), (anchor.y() + scrolled.y()) / before.height());
  zoom_ = zoom;
  FitScrollBars();
  const QSize after = ZoomedSize();
  hscroll_->setValue(static_cast<int>(std::lround(fraction.x() * after.width() - anchor.x())));
  vscroll_->setValue(static_cast<int>(std::lround(fraction.y() * after.height() - anchor.y())));
  surface_view_->Invalidate();
  Describe();
}

void Viewport::FitScrollBars() {
  const QRect inner = contentsRect();
  const QSize shown = ZoomedSize();
  const int width = shown.width();
  const int height = shown.height();

  // A bar takes room from the other axis, so showing one can make the other
  // necessary; two rounds settle it.
  bool show_h = false;
  bool show_v = false;
  for (int round = 0; round < 2; ++round) {
    const int view_w = show_v ? std::min(kVScrollLeft, inner.width()) : inner.width();
    const int view_h = show_h ? std::min(kHScrollTop, inner.height()) : inner.height();
    show_h = width > view_w;
    show_v = height > view_h;
  }
  const int view_w = show_v ? std::min(kVScrollLeft, inner.width()) : inner.width();
  const int view_h = show_h ? std::min(kHScrollTop, inner.height()) : inner.height();

  // The design's bars are 20 pixels thick but the inner area ends 18 pixels
  // past their edges; they are cut to what fits. A bar alone runs the whole
  // length of its side.
  const int v_thick = std::clamp(inner.width() - kVScrollLeft, 0, kBarThickness);
  const int h_thick = std::clamp(inner.height() - kHScrollTop, 0, kBarThickness);
  const QPoint at = inner.topLeft();
  vscroll_->setGeometry(QRect(at + QPoint(view_w, 0),
                              QSize(v_thick, show_h ? kVScrollHeight : inner.height())));
  hscroll_->setGeometry(QRect(at + QPoint(0, view_h),
                              QSize(show_v ? kHScrollWidth : inner.width(), h_thick)));
  const QRect corner(at + kCornerPos, QSize(kBarThickness, kBarThickness + 5));
  corner_->setGeometry(corner.intersected(inner));

  hscroll_->setRange(0, std::max(0, width - view_w));
  vscroll_->setRange(0, std::max(0, height - view_h));
  hscroll_->setVisible(show_h);
  vscroll_->setVisible(show_v);
  corner_->setVisible(show_h && show_v);
  corner_->raise();

  surface_view_->setGeometry(QRect(at, QSize(std::min(width, view_w), std::min(height, view_h))));
  view_area_ = QRect(at, QSize(view_w, view_h));
}

bool Viewport::WheelAt(QWheelEvent* event, QPointF pos) {
  if (!(event->modifiers() & Qt::ControlModifier)) return false;
  event->accept();
  const QPoint delta = event->angleDelta();
  wheel_zoom_angle_ += delta.y() != 0 ? delta.y() : delta.x();
  // Fine-grained wheels (touchpads) add up to whole notches.
  while (wheel_zoom_angle_ >= kWheelNotch || wheel_zoom_angle_ <= -kWheelNotch) {
    const bool in = wheel_zoom_angle_ > 0;
    wheel_zoom_angle_ += in ? -kWheelNotch : kWheelNotch;
    SetZoom(NextZoom(in), pos);
  }
  return true;
}

void Viewport::wheelEvent(QWheelEvent* event) {
  if (WheelAt(event, event->position() - contentsRect().topLeft())) return;
  const QPoint delta = event->angleDelta();
  QScrollBar* bar = std::abs(delta.y()) >= std::abs(delta.x()) ? vscroll_ : hscroll_;
  if (bar->isHidden()) bar = bar == vscroll_ ? hscroll_ : vscroll_;
  if (bar->isHidden()) {
    event->ignore();
    return;
  }
  QCoreApplication::sendEvent(bar, event);
}

bool Viewport::ScrollByKey(const QKeyEvent* event, const QScrollBar* focused_bar) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  const bool corner_key = key == Qt::Key_Home || key == Qt::Key_End;
  if (modifiers != Qt::NoModifier && !(modifiers == Qt::ControlModifier && corner_key)) return false;
  // Paging and the ends follow the focused bar; otherwise the vertical one,
  // unless only the horizontal one shows.
  QScrollBar* along = vscroll_;
  if (focused_bar == hscroll_ || (focused_bar == nullptr && vscroll_->isHidden() && !hscroll_->isHidden())) {
    along = hscroll_;
  }
  switch (key) {
    case Qt::Key_Left: hscroll_->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Right: hscroll_->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_Up: vscroll_->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Down: vscroll_->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_PageUp: along->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
    case Qt::Key_PageDown: along->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
    case Qt::Key_Home:
    case Qt::Key_End: {
      const auto action = key == Qt::Key_Home ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum;
      if (modifiers == Qt::ControlModifier) {
        hscroll_->triggerAction(action);
        vscroll_->triggerAction(action);
      } else {
        along->triggerAction(action);
      }
      return true;
    }
    default: return false;
  }
}

void Viewport::keyPressEvent(QKeyEvent* event) {
  if (ScrollByKey(event, nullptr)) {
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

bool Viewport::eventFilter(QObject* watched, QEvent* event) {
  if (watched == hscroll_ || watched == vscroll_) {
    if (event->type() == QEvent::KeyPress &&
        ScrollByKey(static_cast<QKeyEvent*>(event), static_cast<QScrollBar*>(watched))) {
      return true;
    }
    // Ctrl+wheel over a bar zooms about the middle of the view, as Ctrl+wheel
    // over the picture zooms about the pointer.
    if (event->type() == QEvent::Wheel && WheelAt(static_cast<QWheelEvent*>(event), ViewCentre())) return true;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace quarrow::window
