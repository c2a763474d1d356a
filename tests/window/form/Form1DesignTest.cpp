// The main window as designed: places, sizes, colours, fonts, texts at
// start, keyboard order, and the password box's masking.

#include <gtest/gtest.h>

#include <QAction>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QScreen>
#include <QToolButton>
#include <cstdlib>

#include "FormTestSupport.h"
#include "window/FormTexts.h"
#include "window/MessageEditor.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

struct Place {
  const char* name;
  QRect geometry;
};

TEST(Form1Design, EveryControlLiesAtItsPlace) {
  FormUnderTest t;
  const Place places[] = {
      {"Image1", {0, 8, 684, 63}},         {"Picture1", {24, 88, 620, 241}},
      {"ProgressBar", {24, 328, 620, 17}}, {"lblTotalChar", {120, 346, 441, 17}},
      {"Label1", {24, 370, 97, 17}},       {"txtPassword", {160, 368, 489, 25}},
      {"Label2", {24, 400, 121, 17}},      {"txtMessage", {160, 400, 489, 121}},
      {"lblTextLength", {24, 432, 121, 17}},
      {"CommandButton0", {80, 544, 121, 17}},  {"Shape0", {80, 536, 121, 33}},
      {"CommandButton1", {216, 544, 121, 17}}, {"Shape1", {216, 536, 121, 33}},
      {"CommandButton2", {352, 544, 121, 17}}, {"Shape2", {352, 536, 121, 33}},
      {"CommandButton3", {488, 544, 121, 17}}, {"Shape3", {488, 536, 121, 33}},
      {"CommandButton4", {216, 592, 121, 17}}, {"Shape4", {216, 584, 121, 33}},
      {"CommandButton5", {352, 592, 121, 17}}, {"Shape5", {352, 584, 121, 33}},
      {"CommandButton6", {24, 469, 105, 17}},  {"Shape6", {24, 464, 105, 25}},
      {"chkSeal", {24, 588, 185, 25}},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    auto* widget = t.Find<QWidget>(place.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), &t.form());
    EXPECT_EQ(widget->geometry(), place.geometry);
  }
}

TEST(Form1Design, WindowIsFixedTitledAndCentred) {
  FormUnderTest t;
  window::Form1& form = t.form();
  EXPECT_EQ(form.size(), QSize(670, 634));
  EXPECT_EQ(form.minimumSize(), QSize(670, 634));
  EXPECT_EQ(form.maximumSize(), QSize(670, 634));
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(form.windowTitle(), window::CaptionText());
  EXPECT_FALSE(form.windowIcon().isNull());
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_LE(std::abs(form.geometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(form.geometry().center().y() - screen.center().y()), 1);
}

TEST(Form1Design, TextsAtStart) {
  FormUnderTest t;
  EXPECT_EQ(t.Find<QLabel>("lblTotalChar")->text(), window::NoPictureText());
  // The labels carry their Alt keys; shown and named without the mark.
  EXPECT_EQ(t.Find<QLabel>("Label1")->text(), window::PasswordLabelMnemonic());
  EXPECT_EQ(t.Find<QLabel>("Label2")->text(), window::MessageLabelMnemonic());
  EXPECT_EQ(QString(window::PasswordLabelMnemonic()).remove(QLatin1Char('&')), window::PasswordLabelText());
  EXPECT_EQ(QString(window::MessageLabelMnemonic()).remove(QLatin1Char('&')), window::MessageLabelText());
  EXPECT_EQ(t.Find<QLabel>("lblTextLength")->text(), window::LengthLabelText());
  EXPECT_TRUE(t.Find<QLineEdit>("txtPassword")->text().isEmpty());
  EXPECT_TRUE(t.Find<window::MessageEditor>("txtMessage")->document()->isEmpty());
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(t.Find<QLabel>(qPrintable(QStringLiteral("CommandButton%1").arg(i)))->text(), window::StripCaption(i));
  }
  auto* bar = t.Find<QProgressBar>("ProgressBar");
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(t.form().Progress().max, 100);
  EXPECT_EQ(t.form().Progress().value, 0);
}

struct FontCase {
  const char* name;
  int pixels;
  bool bold;
};

TEST(Form1Design, FontsResolveToMetricCompatibleFaces) {
  FormUnderTest t;
  const FontCase cases[] = {
      {"lblTotalChar", 13, false}, {"Label1", 16, true},           {"txtPassword", 16, false},
      {"Label2", 16, true},        {"txtMessage", 13, false},      {"lblTextLength", 13, false},
      {"CommandButton0", 13, true}, {"CommandButton1", 13, true},  {"CommandButton2", 13, false},
      {"CommandButton6", 13, false},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QFontInfo info(t.Find<QWidget>(c.name)->font());
    EXPECT_EQ(info.family(), "Liberation Sans");
    EXPECT_EQ(info.pixelSize(), c.pixels);
    EXPECT_EQ(info.bold(), c.bold);
  }
}

TEST(Form1Design, ColoursAsDrawn) {
  FormUnderTest t;
  const QColor background(192, 192, 255);
  const QColor box(128, 128, 255);
  EXPECT_EQ(t.Sample({660, 300}), background);   // right of the viewport
  EXPECT_EQ(t.Sample({10, 630}), background);    // bottom left corner
  EXPECT_EQ(t.Sample({300, 4}), background);     // above the banner
  EXPECT_EQ(t.Sample({400, 380}), box);          // inside txtPassword
  EXPECT_EQ(t.Sample({400, 480}), box);          // inside txtMessage
  EXPECT_EQ(t.Sample({100, 200}), background);   // the empty viewport
  EXPECT_EQ(t.Find<QLabel>("Label1")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_EQ(t.Find<QLabel>("lblTextLength")->palette().color(QPalette::WindowText), QColor(0, 0, 64));
  EXPECT_EQ(t.Find<QLineEdit>("txtPassword")->palette().color(QPalette::Text), QColor(0, 0, 64));
  EXPECT_EQ(t.Find<QLabel>("CommandButton0")->palette().color(QPalette::WindowText), QColor(0, 0, 64));
  EXPECT_EQ(t.Find<QLabel>("CommandButton5")->palette().color(QPalette::WindowText), QColor(0, 0, 64));
  // The banner is light blue behind dark lettering, and is cut at the edge.
  const QImage shot = t.form().grab().toImage();
  EXPECT_GT(QColor(shot.pixel(660, 12)).blue(), 200);
  int dark = 0;
  for (int y = 8; y < 71; ++y) {
    for (int x = 0; x < 230; ++x) {
      const QColor c(shot.pixel(x, y));
      if (c.red() < 60 && c.green() < 80 && c.blue() > 100) ++dark;
    }
  }
  EXPECT_GT(dark, 500) << "the product name in dark blue";
  EXPECT_EQ(shot.width(), 670);
}

TEST(Form1Design, FocusStartsInTheMessageAndFollowsTheDesignOrder) {
  FormUnderTest t;
  auto* message = t.Find<QWidget>("txtMessage");
  EXPECT_EQ(t.form().focusWidget(), message);
  window::Viewport& viewport = t.form().Viewport();
  // The keyboard order over the widgets that Tab can reach.
  std::vector<QWidget*> order;
  QWidget* w = message;
  do {
    if ((w->focusPolicy() & Qt::TabFocus) && w->window() == &t.form()) order.push_back(w);
    w = w->nextInFocusChain();
  } while (w != message);
  std::vector<QWidget*> expected = {message, &viewport, viewport.SurfaceView(), viewport.HorizontalBar(),
                                    viewport.VerticalBar(), viewport.Corner(), t.Find<QWidget>("txtPassword"),
                                    t.Find<QWidget>("PasswordEye"), t.Find<QWidget>("chkSeal")};
  std::erase_if(expected, [](QWidget* x) { return !(x->focusPolicy() & Qt::TabFocus); });
  // After the design's own stops, the eye and the seal control, the seven commands
  // in index order.
  for (int i = 0; i < 7; ++i) expected.push_back(t.Find<QWidget>(qPrintable(QStringLiteral("CommandButton%1").arg(i))));
  EXPECT_EQ(order, expected);
  for (const char* name : {"Shape0", "ProgressBar", "lblTotalChar", "Image1", "Label1", "lblTextLength"}) {
    EXPECT_EQ(t.Find<QWidget>(name)->focusPolicy(), Qt::NoFocus) << name;
  }
}

TEST(Form1Design, HandPointerOnlyOverTheCaptions) {
  FormUnderTest t;
  for (int i = 0; i < 7; ++i) {
    auto* label = t.Find<QWidget>(qPrintable(QStringLiteral("CommandButton%1").arg(i)));
    auto* shape = t.Find<QWidget>(qPrintable(QStringLiteral("Shape%1").arg(i)));
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(t.form().childAt(label->geometry().center()), label);
    // Above and below the caption the rectangle shows through and takes no mouse.
    for (const QPoint at : {shape->geometry().topLeft() + QPoint(5, 2), shape->geometry().bottomLeft() + QPoint(5, -2)}) {
      EXPECT_EQ(t.form().childAt(at), nullptr) << i;
      EXPECT_EQ(t.form().cursor().shape(), Qt::ArrowCursor);
    }
  }
}

TEST(Form1Design, PasswordIsMaskedWithAToggleAtItsEnd) {
  FormUnderTest t;
  auto* password = t.Find<QLineEdit>("txtPassword");
  t.Type("txtPassword", QStringLiteral(" se\u00E9cret "));
  EXPECT_EQ(password->text(), QStringLiteral(" se\u00E9cret "));
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_NE(password->displayText(), password->text());

  auto* toggle = password->findChild<QAction*>(QStringLiteral("PasswordToggle"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isCheckable());
  // The toggle's button sits at the right end of the box; click it for real.
  QToolButton* button = nullptr;
  for (auto* b : password->findChildren<QToolButton*>()) {
    if (b->defaultAction() == toggle) button = b;
  }
  ASSERT_NE(button, nullptr);
  EXPECT_GT(button->geometry().left(), password->width() / 2);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(password->displayText(), password->text());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->text(), QStringLiteral(" se\u00E9cret "));
}

}  // namespace
}  // namespace quarrow::testing
