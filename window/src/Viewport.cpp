#include "window/Viewport.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "pictures/PictureFiles.h"
#include "window/DesignColours.h"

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

QPalette BackgroundPalette(QPalette palette) {
  palette.setColor(QPalette::Window, BackgroundColour());
  return palette;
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
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QImage& image = viewport_.Image();
    const QPoint origin = viewport_.SurfaceOrigin();
    const QRect shown = event->rect().intersected(QRect(origin, image.size()));
    QPainter painter(this);
    if (shown.isEmpty()) return;
    // A view onto the visible rows and columns of the one pixel buffer, so
    // no coordinate handed to the painter exceeds the widget's size and no
    // pixel is copied.
    const QRect source = shown.translated(-origin);
    const uchar* first = image.constScanLine(source.top()) + qsizetype{source.left()} * 4;
    const QImage part(first, source.width(), source.height(), image.bytesPerLine(), image.format());
    painter.drawImage(shown.topLeft(), part);
  }

  // Handed on explicitly: Qt passes only the wheel events it received from
  // the system up to the parent.
  void wheelEvent(QWheelEvent* event) override { QCoreApplication::sendEvent(&viewport_, event); }

 private:
  Viewport& viewport_;
};

Viewport::Viewport(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Picture1"));
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setFixedSize(kFrameSize);
  setPalette(BackgroundPalette(palette()));
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);

  image_ = QImage(kBlankSurface, QImage::Format_RGB32);
  image_.fill(pictures::kBackground);
  surface_ = std::make_unique<pictures::QImageSurface>(image_);

  picture_box_ = new PictureBoxWidget(*this);

  hscroll_ = new QScrollBar(Qt::Horizontal, this);
  hscroll_->setObjectName(QStringLiteral("HScroll"));
  vscroll_ = new QScrollBar(Qt::Vertical, this);
  vscroll_->setObjectName(QStringLiteral("VScroll"));
  for (QScrollBar* bar : {hscroll_, vscroll_}) {
    bar->setRange(0, 0);
    bar->setSingleStep(kSmallChange);
    bar->setPageStep(kLargeChange);
    bar->setTracking(true);
    bar->hide();
    connect(bar, &QScrollBar::valueChanged, picture_box_, qOverload<>(&QWidget::update));
  }

  corner_ = new QWidget(this);
  corner_->setObjectName(QStringLiteral("Picture2"));
  corner_->setPalette(BackgroundPalette(corner_->palette()));
  corner_->setAutoFillBackground(true);
  corner_->hide();

  FitScrollBars();
}

Viewport::~Viewport() = default;

void Viewport::SetPicture(QImage image) {
  if (image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
  // The surface refers to image_ itself, so it shows the new pixels and any
  // reference to it stays good.
  image_ = std::move(image);
  has_picture_ = true;
  FitScrollBars();
  hscroll_->setValue(0);
  vscroll_->setValue(0);
  picture_box_->update();
}

void Viewport::PixelsChanged() { picture_box_->update(); }

QPoint Viewport::SurfaceOrigin() const { return {-hscroll_->value(), -vscroll_->value()}; }

void Viewport::FitScrollBars() {
  const QRect inner = contentsRect();
  const int width = image_.width();
  const int height = image_.height();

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

  picture_box_->setGeometry(QRect(at, QSize(std::min(width, view_w), std::min(height, view_h))));
}

void Viewport::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  QScrollBar* bar = std::abs(delta.y()) >= std::abs(delta.x()) ? vscroll_ : hscroll_;
  if (bar->isHidden()) bar = bar == vscroll_ ? hscroll_ : vscroll_;
  if (bar->isHidden()) {
    event->ignore();
    return;
  }
  QCoreApplication::sendEvent(bar, event);
}

}  // namespace quarrow::window
