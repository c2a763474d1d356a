// The window at 200 % (run with QT_SCALE_FACTOR=2): the design's places
// hold in device-independent pixels, the window is twice as large on the
// screen and centred, a picture's pixels land where they do at 100 %, and
// the artwork is drawn for the screen's ratio, sharp rather than enlarged.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>
#include <cstdlib>

#include "FormTestSupport.h"
#include "window/Artwork.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

constexpr qreal kRatio = 2.0;

class Form1At200Percent : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(t_.form().devicePixelRatioF(), kRatio) << "run with QT_SCALE_FACTOR=2";
  }
  FormUnderTest t_;
};

TEST_F(Form1At200Percent, KeepsTheDesignInDeviceIndependentPixelsAndIsCentred) {
  window::Form1& form = t_.form();
  EXPECT_EQ(form.size(), QSize(670, 634));
  EXPECT_EQ(form.windowHandle()->devicePixelRatio(), kRatio);
  const QImage shot = form.grab().toImage();
  EXPECT_EQ(shot.size(), QSize(1340, 1268));
  EXPECT_EQ(shot.devicePixelRatio(), kRatio);

  const std::pair<const char*, QRect> places[] = {
      {"Image1", {0, 8, 684, 63}},          {"Picture1", {24, 88, 620, 241}},
      {"ProgressBar", {24, 328, 620, 17}},  {"txtPassword", {160, 368, 489, 25}},
      {"txtMessage", {160, 400, 489, 121}}, {"CommandButton0", {80, 544, 121, 17}},
      {"Shape5", {352, 584, 121, 33}},      {"CommandButton6", {24, 469, 105, 17}},
  };
  for (const auto& [name, place] : places) EXPECT_EQ(t_.Find<QWidget>(name)->geometry(), place) << name;

  // Every device pixel of a design place shows its control: the box colour
  // fills the password box two by two.
  const QColor box(128, 128, 255);
  for (const QPoint at : {QPoint(400, 380), QPoint(401, 381)}) {
    for (const QPoint in : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
      EXPECT_EQ(QColor(shot.pixel(at * 2 + in)), box);
    }
  }
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_LE(std::abs(form.geometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(form.geometry().center().y() - screen.center().y()), 1);
}

TEST_F(Form1At200Percent, APicturesPixelsCoverTwoByTwoDevicePixelsAtTheirPlace) {
  const QImage picture = NoiseImage(300, 200, 7);
  t_.form().Viewport().SetPicture(picture);
  const QImage shot = t_.form().grab().toImage();
  QWidget* surface = t_.form().Viewport().SurfaceView();
  for (const QPoint pixel : {QPoint(0, 0), QPoint(17, 9), QPoint(299, 199), QPoint(150, 100)}) {
    const QPoint at = surface->mapTo(&t_.form(), pixel) * 2;
    for (const QPoint in : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
      EXPECT_EQ(shot.pixel(at + in), picture.pixel(pixel)) << pixel.x() << "," << pixel.y();
    }
  }
}

TEST_F(Form1At200Percent, TheBannerIsDrawnForTheRatio) {
  const QImage shot = t_.form().grab().toImage();
  const QImage banner = window::BannerPixmap(kRatio).toImage();
  ASSERT_EQ(banner.size(), QSize(1368, 126));
  // The window shows the banner as drawn for 200 %, cut at its right edge.
  int differing = 0;
  for (int y = 0; y < 126; ++y) {
    for (int x = 0; x < 1340; ++x) differing += shot.pixel(x, 16 + y) != banner.pixel(x, y);
  }
  EXPECT_EQ(differing, 0);
  // Sharp, not a 100 % banner enlarged: along the lettering's edges many
  // two-by-two cells of device pixels are not of one colour.
  int split_cells = 0;
  for (int y = 0; y + 1 < 126; y += 2) {
    for (int x = 0; x + 1 < 1340; x += 2) {
      const QRgb c = banner.pixel(x, y);
      if (banner.pixel(x + 1, y) != c || banner.pixel(x, y + 1) != c || banner.pixel(x + 1, y + 1) != c) {
        const QColor colour(c);
        if (colour.red() < 200) ++split_cells;  // not the smooth gradient
      }
    }
  }
  EXPECT_GT(split_cells, 300);
}

TEST_F(Form1At200Percent, IconsHaveDevicePixelsToSpare) {
  const struct {
    const char* name;
    QIcon icon;
    QSize size;
  } icons[] = {
      {"window", t_.form().windowIcon(), {32, 32}},
      {"window, large", t_.form().windowIcon(), {128, 128}},
      {"password toggle", t_.Find<QLineEdit>("txtPassword")->findChild<QAction*>("PasswordToggle")->icon(), {16, 16}},
      {"password toggle, shown", window::HidePasswordIcon(), {24, 24}},
  };
  for (const auto& entry : icons) {
    const QPixmap pixmap = entry.icon.pixmap(entry.size, kRatio);
    EXPECT_EQ(pixmap.size(), entry.size * 2) << entry.name;
    EXPECT_EQ(pixmap.devicePixelRatio(), kRatio) << entry.name;
    // Drawn at that size: more than the few colours of an enlarged small one.
    const QImage image = pixmap.toImage();
    int split_cells = 0;
    for (int y = 0; y + 1 < image.height(); y += 2) {
      for (int x = 0; x + 1 < image.width(); x += 2) {
        const QRgb c = image.pixel(x, y);
        split_cells += image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c || image.pixel(x + 1, y + 1) != c;
      }
    }
    EXPECT_GT(split_cells, entry.size.width() / 2) << entry.name;
  }
}

}  // namespace
}  // namespace quarrow::testing
