// The viewport: which scroll bars show, how far they reach, that what is
// drawn follows them, scrolling by keys, and zoom.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <cstring>

#include "pictures/LoadPicture.h"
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

QWheelEvent Wheel(QPointF at, int angle, Qt::KeyboardModifiers modifiers) {
  return QWheelEvent(at, at, QPoint(), QPoint(0, angle), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
}

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int focus;  // 0 the frame, 1 the surface, 2 the horizontal bar, 3 the vertical bar
  QPoint from, to;  // bar values before and after
};

TEST(ViewportKeys, ArrowsPagesAndEndsScrollThePicture) {
  // 900 x 700 in a 598 x 219 view: the bars reach 302 and 481.
  const KeyCase cases[] = {
      {"Right", Qt::Key_Right, Qt::NoModifier, 0, {0, 0}, {80, 0}},
      {"Left", Qt::Key_Left, Qt::NoModifier, 1, {100, 0}, {20, 0}},
      {"Down", Qt::Key_Down, Qt::NoModifier, 1, {0, 0}, {0, 80}},
      {"Up", Qt::Key_Up, Qt::NoModifier, 0, {0, 50}, {0, 0}},
      {"PageDown", Qt::Key_PageDown, Qt::NoModifier, 0, {0, 0}, {0, 100}},
      {"PageUp", Qt::Key_PageUp, Qt::NoModifier, 1, {0, 300}, {0, 200}},
      {"End", Qt::Key_End, Qt::NoModifier, 1, {10, 0}, {10, 481}},
      {"Home", Qt::Key_Home, Qt::NoModifier, 0, {10, 400}, {10, 0}},
      {"CtrlEnd", Qt::Key_End, Qt::ControlModifier, 0, {0, 0}, {302, 481}},
      {"CtrlHome", Qt::Key_Home, Qt::ControlModifier, 1, {200, 300}, {0, 0}},
      // On a bar the arrows keep their directions, and paging and the ends
      // follow the bar's own axis.
      {"DownOnTheHorizontalBar", Qt::Key_Down, Qt::NoModifier, 2, {0, 0}, {0, 80}},
      {"RightOnTheVerticalBar", Qt::Key_Right, Qt::NoModifier, 3, {0, 0}, {80, 0}},
      {"PageDownOnTheHorizontalBar", Qt::Key_PageDown, Qt::NoModifier, 2, {0, 0}, {100, 0}},
      {"EndOnTheHorizontalBar", Qt::Key_End, Qt::NoModifier, 2, {0, 0}, {302, 0}},
      {"HomeOnTheVerticalBar", Qt::Key_Home, Qt::NoModifier, 3, {50, 60}, {50, 0}},
      {"KeypadDown", Qt::Key_Down, Qt::KeypadModifier, 0, {0, 0}, {0, 80}},
  };
  Viewport viewport;
  viewport.SetPicture(PositionImage(900, 700));
  ASSERT_EQ(viewport.HorizontalBar()->maximum(), 302);
  ASSERT_EQ(viewport.VerticalBar()->maximum(), 481);
  QWidget* targets[] = {&viewport, viewport.SurfaceView(), viewport.HorizontalBar(), viewport.VerticalBar()};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    viewport.HorizontalBar()->setValue(c.from.x());
    viewport.VerticalBar()->setValue(c.from.y());
    QTest::keyClick(targets[c.focus], c.key, c.modifiers);
    EXPECT_EQ(QPoint(viewport.HorizontalBar()->value(), viewport.VerticalBar()->value()), c.to);
    EXPECT_EQ(viewport.SurfaceOrigin(), -c.to);
    EXPECT_EQ(Shown(viewport, 0, 0), PositionColour(c.to.x(), c.to.y()));
  }
}

TEST(ViewportKeys, OnlyAHorizontalBarTakesPagingAndEndsFromTheFrame) {
  Viewport viewport;
  viewport.SetPicture(PositionImage(2000, 100));
  ASSERT_TRUE(viewport.VerticalBar()->isHidden());
  QTest::keyClick(&viewport, Qt::Key_PageDown);
  EXPECT_EQ(viewport.HorizontalBar()->value(), 100);
  QTest::keyClick(viewport.SurfaceView(), Qt::Key_End);
  EXPECT_EQ(viewport.HorizontalBar()->value(), viewport.HorizontalBar()->maximum());
}

TEST(ViewportKeys, BarsAreTabStopsOnlyWhileTheyShow) {
  Viewport viewport;
  for (QScrollBar* bar : {viewport.HorizontalBar(), viewport.VerticalBar()}) {
    EXPECT_EQ(bar->focusPolicy(), Qt::TabFocus);
  }
  viewport.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
  const auto stops = [&viewport] {
    std::vector<QWidget*> order;
    viewport.SurfaceView()->setFocus();
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order.push_back(QApplication::focusWidget());
    }
    return order;
  };
  viewport.SetPicture(PositionImage(900, 700));
  std::vector<QWidget*> shown = stops();
  EXPECT_EQ(shown[0], viewport.HorizontalBar());
  EXPECT_EQ(shown[1], viewport.VerticalBar());
  viewport.SetPicture(PositionImage(100, 100));
  for (QWidget* w : stops()) {
    EXPECT_NE(w, viewport.HorizontalBar());
    EXPECT_NE(w, viewport.VerticalBar());
  }
}

// A checkerboard of black and white pixels.
QImage Checkerboard(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = (x + y) % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
  }
  return image;
}

bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  for (int y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width()) * 4) != 0) {
      return false;
    }
  }
  return true;
}

TEST(ViewportZoom, ChangesWhatIsShownNeverAPixel) {
  Viewport viewport;
  const QImage original = PositionImage(3000, 2000);
  viewport.SetPicture(original);
  EXPECT_EQ(viewport.Zoom(), 1.0) << "a picture opens at actual size";
  const uchar* pixels = viewport.Image().constBits();

  viewport.FitToView();
  // The whole picture in the 616 x 237 inner area, without bars.
  EXPECT_DOUBLE_EQ(viewport.Zoom(), 237.0 / 2000);
  EXPECT_EQ(viewport.ZoomedSize(), QSize(356, 237));
  EXPECT_TRUE(viewport.HorizontalBar()->isHidden());
  EXPECT_TRUE(viewport.VerticalBar()->isHidden());
  EXPECT_EQ(viewport.SurfaceView()->size(), QSize(356, 237));

  viewport.ZoomIn();
  EXPECT_DOUBLE_EQ(viewport.Zoom(), 1.0 / 8);
  viewport.ZoomIn();
  EXPECT_DOUBLE_EQ(viewport.Zoom(), 1.0 / 6);
  // The bars follow the zoomed size: 500 x 333 shown.
  EXPECT_EQ(viewport.ZoomedSize(), QSize(500, 333));
  EXPECT_TRUE(viewport.HorizontalBar()->isHidden());
  ASSERT_FALSE(viewport.VerticalBar()->isHidden());
  EXPECT_EQ(viewport.VerticalBar()->maximum(), 333 - 237);

  viewport.ActualSize();
  EXPECT_EQ(viewport.Zoom(), 1.0);
  viewport.ZoomIn();
  EXPECT_EQ(viewport.Zoom(), 1.5);
  EXPECT_EQ(viewport.HorizontalBar()->maximum(), 4500 - 598);
  EXPECT_EQ(viewport.VerticalBar()->maximum(), 3000 - 219);
  for (int i = 0; i < 20; ++i) viewport.ZoomIn();
  EXPECT_EQ(viewport.Zoom(), 16.0) << "the largest step";
  for (int i = 0; i < 40; ++i) viewport.ZoomOut();
  EXPECT_DOUBLE_EQ(viewport.Zoom(), 1.0 / 32) << "the smallest step, below the fitting zoom";

  // Not one pixel of the picture, nor the buffer that Save writes, changed.
  EXPECT_EQ(viewport.Image().constBits(), pixels);
  EXPECT_TRUE(SamePixels(viewport.Image(), original));
  EXPECT_EQ(viewport.Surface().Width(), 3000);
  EXPECT_EQ(viewport.Surface().ReadPixel(2999, 1999) & 0xFFFFFF,
            static_cast<std::uint32_t>(qBlue(PositionColour(2999, 1999)) << 16 | qGreen(PositionColour(2999, 1999)) << 8 |
                                       qRed(PositionColour(2999, 1999))));

  viewport.SetPicture(PositionImage(640, 480));
  EXPECT_EQ(viewport.Zoom(), 1.0) << "a new picture opens at actual size";
}

TEST(ViewportZoom, ReducedIsSmoothEnlargedShowsEachPixelWhole) {
  Viewport viewport;
  viewport.SetPicture(Checkerboard(1200, 800));
  viewport.ZoomOut();  // 2/3
  viewport.ZoomOut();  // 1/2
  ASSERT_DOUBLE_EQ(viewport.Zoom(), 0.5);
  // Averaged, black and white give grey, never one of the two.
  for (const QPoint at : {QPoint(10, 10), QPoint(201, 77), QPoint(500, 200)}) {
    const QColor c(Shown(viewport, at.x(), at.y()));
    EXPECT_GT(c.red(), 60) << at.x() << "," << at.y();
    EXPECT_LT(c.red(), 195) << at.x() << "," << at.y();
  }

  viewport.SetPicture(PositionImage(600, 300));
  viewport.ZoomIn();  // 1.5
  viewport.ZoomIn();  // 2
  ASSERT_EQ(viewport.Zoom(), 2.0);
  viewport.HorizontalBar()->setValue(0);
  viewport.VerticalBar()->setValue(0);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(Shown(viewport, x, 5), PositionColour(x / 2, 2)) << x;
  }
  // Scrolled, the view still maps two shown pixels to one picture pixel.
  viewport.HorizontalBar()->setValue(101);
  EXPECT_EQ(Shown(viewport, 0, 0), PositionColour(50, 0));
  EXPECT_EQ(Shown(viewport, 1, 0), PositionColour(51, 0));
}

TEST(ViewportZoom, CtrlWheelZoomsAboutThePointer) {
  Viewport viewport;
  viewport.SetPicture(PositionImage(2000, 2000));
  viewport.HorizontalBar()->setValue(400);
  viewport.VerticalBar()->setValue(300);
  // The picture pixel under (100, 50) of the view is (500, 350).
  QWheelEvent in = Wheel(QPointF(100, 50), 120, Qt::ControlModifier);
  QApplication::sendEvent(viewport.SurfaceView(), &in);
  EXPECT_EQ(viewport.Zoom(), 1.5);
  EXPECT_EQ(QPoint(viewport.HorizontalBar()->value(), viewport.VerticalBar()->value()), QPoint(650, 475));
  EXPECT_EQ(Shown(viewport, 100, 50), PositionColour(500, 350));

  // Half notches add up to one; without Ctrl the wheel scrolls as before.
  QWheelEvent half = Wheel(QPointF(100, 50), -60, Qt::ControlModifier);
  QApplication::sendEvent(viewport.SurfaceView(), &half);
  EXPECT_EQ(viewport.Zoom(), 1.5);
  QApplication::sendEvent(viewport.SurfaceView(), &half);
  EXPECT_EQ(viewport.Zoom(), 1.0);
  EXPECT_EQ(Shown(viewport, 100, 50), PositionColour(500, 350));
  const int before = viewport.VerticalBar()->value();
  QWheelEvent plain = Wheel(QPointF(100, 50), -120, Qt::NoModifier);
  QApplication::sendEvent(viewport.SurfaceView(), &plain);
  EXPECT_EQ(viewport.Zoom(), 1.0);
  EXPECT_GT(viewport.VerticalBar()->value(), before);

  // Over a bar, Ctrl+wheel zooms too.
  QWheelEvent on_bar = Wheel(QPointF(5, 5), 120, Qt::ControlModifier);
  QApplication::sendEvent(viewport.VerticalBar(), &on_bar);
  EXPECT_EQ(viewport.Zoom(), 1.5);
}

TEST(ViewportZoom, AVeryLargePictureFitsAndStaysWithinLimits) {
  // 65536 x 4: fitting it takes a zoom far below the smallest step.
  Viewport viewport;
  viewport.SetPicture(Flat(65536, 4));
  viewport.FitToView();
  EXPECT_DOUBLE_EQ(viewport.Zoom(), 616.0 / 65536);
  EXPECT_EQ(viewport.ZoomedSize(), QSize(616, 1)) << "never less than a pixel";
  EXPECT_TRUE(viewport.HorizontalBar()->isHidden());
  EXPECT_EQ(QColor(Shown(viewport, 300, 0)), QColor(10, 20, 30));
  viewport.ZoomOut();
  EXPECT_DOUBLE_EQ(viewport.Zoom(), 616.0 / 65536) << "the fitting zoom is the floor";
  for (int i = 0; i < 40; ++i) viewport.ZoomIn();
  EXPECT_EQ(viewport.Zoom(), 16.0);
  EXPECT_EQ(viewport.HorizontalBar()->maximum(), 65536 * 16 - 616);
}

}  // namespace
}  // namespace quarrow::window
