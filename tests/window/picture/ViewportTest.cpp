// The viewport: which scroll bars show, how far they reach, and that what is
// drawn follows them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include "pictures/PictureFiles.h"
#include "window/Viewport.h"

namespace quarrow::window {
namespace {

// Every pixel tells where it is: red and green the low bytes of x and y,
// blue their higher bits.
QRgb PositionColour(int x, int y) {
  return qRgb(x & 0xFF, y & 0xFF, ((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4));
}

QImage PositionImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = PositionColour(x, y);
  }
  return image;
}

QImage Flat(int width, int height, QRgb colour = qRgb(10, 20, 30)) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// What the viewport shows at (x, y) of its picture box.
QRgb Shown(Viewport& viewport, int x, int y) {
  const QImage shot = viewport.grab().toImage();
  const QPoint at = viewport.SurfaceView()->mapTo(&viewport, QPoint(x, y));
  return shot.pixel(at) | 0xFF000000u;
}

TEST(ViewportTest, BeforeTheFirstLoadShowsABlankSurfaceAndNoBars) {
  Viewport viewport;
  EXPECT_EQ(viewport.objectName(), "Picture1");
  EXPECT_EQ(viewport.SurfaceView()->objectName(), "PictureBox");
  EXPECT_EQ(viewport.HorizontalBar()->objectName(), "HScroll");
  EXPECT_EQ(viewport.VerticalBar()->objectName(), "VScroll");
  EXPECT_EQ(viewport.Corner()->objectName(), "Picture2");
  EXPECT_EQ(viewport.size(), QSize(620, 241));

  EXPECT_FALSE(viewport.HasPicture());
  EXPECT_EQ(viewport.Surface().Width(), 294);
  EXPECT_EQ(viewport.Surface().Height(), 188);
  EXPECT_EQ(viewport.Surface().ReadPixel(293, 187), 0xFFC0C0);
  EXPECT_EQ(viewport.SurfaceView()->size(), QSize(294, 188));
  EXPECT_TRUE(viewport.HorizontalBar()->isHidden());
  EXPECT_TRUE(viewport.VerticalBar()->isHidden());
  EXPECT_EQ(Shown(viewport, 293, 187), pictures::kBackground);

  for (QScrollBar* bar : {viewport.HorizontalBar(), viewport.VerticalBar()}) {
    EXPECT_EQ(bar->singleStep(), 80);
    EXPECT_EQ(bar->pageStep(), 100);
  }
}

TEST(ViewportTest, BarsShowExactlyWhileThePictureOverflowsAndReachItsLastPixel) {
  // The frame's inner area is 616 x 237; a bar takes the picture's room up to
  // its designed edge: 598 pixels across, 219 down.
  struct Case {
    int width, height;
    bool h, v;
    int h_max, v_max;
  };
  const Case cases[] = {
      {640, 480, true, true, 42, 261},  {616, 237, false, false, 0, 0}, {617, 237, true, true, 19, 18},
      {616, 238, true, true, 18, 19},   {1000, 100, true, false, 384, 0}, {100, 1000, false, true, 0, 763},
      {620, 100, true, false, 4, 0},    {1, 1, false, false, 0, 0},       {598, 219, false, false, 0, 0},
  };
  Viewport viewport;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    viewport.SetPicture(PositionImage(c.width, c.height));
    EXPECT_TRUE(viewport.HasPicture());
    EXPECT_EQ(!viewport.HorizontalBar()->isHidden(), c.h);
    EXPECT_EQ(!viewport.VerticalBar()->isHidden(), c.v);
    EXPECT_EQ(!viewport.Corner()->isHidden(), c.h && c.v);
    EXPECT_EQ(viewport.HorizontalBar()->minimum(), 0);
    EXPECT_EQ(viewport.VerticalBar()->minimum(), 0);
    EXPECT_EQ(viewport.HorizontalBar()->maximum(), c.h_max);
    EXPECT_EQ(viewport.VerticalBar()->maximum(), c.v_max);
    EXPECT_EQ(viewport.SurfaceOrigin(), QPoint(0, 0));

    // Scrolled to both ends, the last column and row are on view.
    viewport.HorizontalBar()->setValue(viewport.HorizontalBar()->maximum());
    viewport.VerticalBar()->setValue(viewport.VerticalBar()->maximum());
    const QSize box = viewport.SurfaceView()->size();
    EXPECT_EQ(viewport.HorizontalBar()->maximum() + box.width(), c.width);
    EXPECT_EQ(viewport.VerticalBar()->maximum() + box.height(), c.height);
    EXPECT_EQ(Shown(viewport, box.width() - 1, box.height() - 1), PositionColour(c.width - 1, c.height - 1));
  }
}

TEST(ViewportTest, BarsKeepTheirDesignedPlacesWithinTheBorder) {
  Viewport viewport;
  viewport.SetPicture(PositionImage(640, 480));
  const QPoint inner = viewport.contentsRect().topLeft();
  ASSERT_EQ(viewport.contentsRect().size(), QSize(616, 237));
  // 20 pixels thick by design; the inner area leaves room for 18.
  EXPECT_EQ(viewport.VerticalBar()->geometry(), QRect(inner + QPoint(598, 0), QSize(18, 217)));
  EXPECT_EQ(viewport.HorizontalBar()->geometry(), QRect(inner + QPoint(0, 219), QSize(601, 18)));
  EXPECT_EQ(viewport.Corner()->geometry(), QRect(inner + QPoint(600, 216), QSize(16, 21)));
  EXPECT_EQ(viewport.SurfaceView()->geometry(), QRect(inner, QSize(598, 219)));
  EXPECT_EQ(Shown(viewport, 0, 0), PositionColour(0, 0));
}

TEST(ViewportTest, ASmallerPictureHidesTheBarsAndStartsAtTheCorner) {
  Viewport viewport;
  viewport.SetPicture(PositionImage(640, 480));
  viewport.HorizontalBar()->setValue(30);
  viewport.VerticalBar()->setValue(200);
  viewport.SetPicture(PositionImage(100, 50));
  EXPECT_TRUE(viewport.HorizontalBar()->isHidden());
  EXPECT_TRUE(viewport.VerticalBar()->isHidden());
  EXPECT_TRUE(viewport.Corner()->isHidden());
  EXPECT_EQ(viewport.HorizontalBar()->value(), 0);
  EXPECT_EQ(viewport.VerticalBar()->value(), 0);
  EXPECT_EQ(viewport.SurfaceView()->size(), QSize(100, 50));
  EXPECT_EQ(Shown(viewport, 0, 0), PositionColour(0, 0));

  viewport.SetPicture(PositionImage(640, 480));
  EXPECT_EQ(viewport.HorizontalBar()->value(), 0) << "a new picture starts at its top left corner";
}

TEST(ViewportTest, TheSurfaceFollowsEachValueChange) {
  Viewport viewport;
  viewport.SetPicture(PositionImage(900, 700));
  viewport.HorizontalBar()->setValue(123);
  EXPECT_EQ(viewport.SurfaceOrigin(), QPoint(-123, 0));
  EXPECT_EQ(Shown(viewport, 0, 0), PositionColour(123, 0));
  viewport.VerticalBar()->setValue(356);
  EXPECT_EQ(viewport.SurfaceOrigin(), QPoint(-123, -356));
  EXPECT_EQ(Shown(viewport, 5, 7), PositionColour(128, 363));

  // An arrow click moves by the small change.
  viewport.VerticalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Shown(viewport, 0, 0), PositionColour(123, 436));

  // Pixels written through the surface show after PixelsChanged.
  viewport.Surface().WritePixel(124, 437, 0x332211);
  viewport.PixelsChanged();
  EXPECT_EQ(Shown(viewport, 1, 1), qRgb(0x11, 0x22, 0x33));
}

QRect SliderHandle(QScrollBar* bar) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_All;
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

TEST(ViewportTest, ThePictureFollowsTheThumbWhileItIsDragged) {
  Viewport viewport;
  viewport.SetPicture(PositionImage(700, 3000));
  viewport.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
  QScrollBar* bar = viewport.VerticalBar();
  const QPoint grip = SliderHandle(bar).center();
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grip);
  ASSERT_TRUE(bar->isSliderDown()) << "the press missed the thumb";
  QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(0, 60)), bar->mapToGlobal(QPointF(grip + QPoint(0, 60))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &move);

  ASSERT_TRUE(bar->isSliderDown());
  const int during = bar->value();
  EXPECT_GT(during, 0) << "the drag did not move the bar";
  EXPECT_EQ(viewport.SurfaceOrigin(), QPoint(0, -during));
  EXPECT_EQ(Shown(viewport, 0, 0), PositionColour(0, during)) << "the picture waited for the release";
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 60));
  EXPECT_EQ(bar->value(), during);
}

TEST(ViewportTest, TheWheelOverThePictureScrollsDown) {
  Viewport viewport;
  viewport.SetPicture(PositionImage(300, 2000));
  const QPointF at(10, 10);
  QWheelEvent wheel(at, viewport.SurfaceView()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport.SurfaceView(), &wheel);
  EXPECT_GT(viewport.VerticalBar()->value(), 0);
  EXPECT_EQ(viewport.SurfaceOrigin(), QPoint(0, -viewport.VerticalBar()->value()));
}

TEST(ViewportTest, APictureLongerThanAWidgetCanBeScrollsToItsEnd) {
  // More rows than a widget may have pixels on an axis.
  const int height = QWIDGETSIZE_MAX + 1000;
  QImage tall = Flat(1, height);
  tall.setPixel(0, height - 1, qRgb(200, 100, 50));
  Viewport viewport;
  viewport.SetPicture(std::move(tall));
  ASSERT_FALSE(viewport.VerticalBar()->isHidden());
  viewport.VerticalBar()->setValue(viewport.VerticalBar()->maximum());
  const int box_height = viewport.SurfaceView()->height();
  EXPECT_EQ(viewport.VerticalBar()->maximum() + box_height, height);
  EXPECT_EQ(Shown(viewport, 0, box_height - 1), qRgb(200, 100, 50));
}

}  // namespace
}  // namespace quarrow::window
