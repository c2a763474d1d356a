// The command strip through real clicks: press feedback, About, Exit and
// the close box with the farewell, Clear Fields, the length label, and
// commands chosen while a run is under way.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "FormTestSupport.h"
#include "ModalCloser.h"
#include "texts/TranslatedNotices.h"
#include "window/FormTexts.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

const QColor kRest(128, 128, 255);
const QColor kPressed(192, 192, 255);

QPoint InsideShapeAboveCaption(FormUnderTest& t, int index) {
  return t.Find<QWidget>(qPrintable(QStringLiteral("Shape%1").arg(index)))->geometry().topLeft() + QPoint(4, 3);
}
QPoint ShapeOutline(FormUnderTest& t, int index) {
  return t.Find<QWidget>(qPrintable(QStringLiteral("Shape%1").arg(index)))->geometry().topLeft();
}

TEST(Form1Strip, PressTurnsTheRectangleToTheBackgroundUntilRelease) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.Sample(InsideShapeAboveCaption(t, i)), kRest);
    EXPECT_EQ(t.Sample(ShapeOutline(t, i)), kRest);
    // The right button gives the feedback too, and never a click.
    t.PressStrip(i, Qt::RightButton);
    EXPECT_EQ(t.Sample(InsideShapeAboveCaption(t, i)), kPressed);
    EXPECT_EQ(t.Sample(ShapeOutline(t, i)), kRest);
    t.ReleaseStrip(i, Qt::RightButton);
    EXPECT_EQ(t.Sample(InsideShapeAboveCaption(t, i)), kRest);
  }
  EXPECT_TRUE(record->boxes.empty());
  EXPECT_TRUE(record->opened.empty());
  EXPECT_TRUE(record->saved.empty());
  EXPECT_EQ(t.ends(), 0);
}

TEST(Form1Strip, ReleaseAwayFromTheCaptionRestoresTheColourWithoutAClick) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  auto* label = t.Find<QLabel>("CommandButton4");
  QTest::mousePress(label, Qt::LeftButton, {}, label->rect().center());
  EXPECT_EQ(t.Sample(InsideShapeAboveCaption(t, 4)), kPressed);
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 30, -20));
  EXPECT_EQ(t.Sample(InsideShapeAboveCaption(t, 4)), kRest);
  EXPECT_TRUE(record->boxes.empty());
}

TEST(Form1Strip, AClickOnTheRectangleAboveTheCaptionDoesNothing) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  const QPoint above = InsideShapeAboveCaption(t, 4);
  QTest::mousePress(t.form().windowHandle(), Qt::LeftButton, {}, above);
  EXPECT_EQ(t.Sample(above), kRest);
  QTest::mouseRelease(t.form().windowHandle(), Qt::LeftButton, {}, above);
  EXPECT_TRUE(record->boxes.empty());
}

TEST(Form1Strip, AboutShowsItsTextWithAnEmptyFirstLine) {
  FormUnderTest t;  // the real boxes
  ModalCloser closer;
  t.ClickStrip(4);
  ASSERT_TRUE(closer.WaitFor(1));
  ASSERT_EQ(closer.Seen().size(), 1u);
  const SeenBox& box = closer.Seen()[0];
  EXPECT_EQ(box.title, window::AboutTitle());
  EXPECT_EQ(box.icon, QMessageBox::Information);
  EXPECT_EQ(box.text, window::AboutText());
  EXPECT_EQ(t.Sample(InsideShapeAboveCaption(t, 4)), kRest);
  EXPECT_TRUE(t.form().isVisible());
  EXPECT_EQ(t.ends(), 0);
}

enum class Closing { ExitCommand, CloseBox };

class Form1Ending : public ::testing::TestWithParam<Closing> {};

TEST_P(Form1Ending, ShowsTheFarewellOnceAndEndsTheProgram) {
  FormUnderTest t;
  ModalCloser closer;
  if (GetParam() == Closing::ExitCommand) {
    t.ClickStrip(5);
  } else {
    t.form().windowHandle()->close();
  }
  ASSERT_TRUE(closer.WaitFor(1));
  EXPECT_FALSE(t.form().isVisible());
  EXPECT_EQ(t.ends(), 1);
  // Closing again, by either way, shows nothing more and ends nothing more.
  t.form().close();
  QCoreApplication::processEvents();
  ASSERT_EQ(closer.Seen().size(), 1u);
  EXPECT_EQ(closer.Seen()[0].title, window::ProductTitle());
  EXPECT_EQ(closer.Seen()[0].text, window::FarewellText());
  EXPECT_EQ(closer.Seen()[0].icon, QMessageBox::Information);
  EXPECT_EQ(t.ends(), 1);
}

INSTANTIATE_TEST_SUITE_P(ExitAndCloseBox, Form1Ending, ::testing::Values(Closing::ExitCommand, Closing::CloseBox));

TEST(Form1LengthLabel, CountsEachLineBreakAsTwo) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  auto* length = t.Find<QLabel>("lblTextLength");
  EXPECT_EQ(length->text(), window::LengthLabelText());
  t.Type("txtMessage", QStringLiteral("ab\nc"));
  EXPECT_EQ(length->text(), window::LengthText(5));
  // A no-break space, the euro sign and a letter with an accent are one each.
  t.Type("txtMessage", QStringLiteral("\u00A0\u20AC\u00E9"));
  EXPECT_EQ(length->text(), window::LengthText(8));
  t.ClickStrip(6);
  EXPECT_EQ(length->text(), window::LengthText(0));
}

TEST(Form1ClearFields, EmptiesBothBoxesAndLeavesPictureLabelAndProgress) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  t.form().Viewport().SetPicture(NoiseImage(90, 60, 7));
  t.Type("txtPassword", QStringLiteral("key"));
  t.Type("txtMessage", QStringLiteral("hello"));
  t.ClickStrip(0);  // Hide, so the progress bar holds this run's numbers
  ASSERT_EQ(record->boxes.size(), 1u);
  ASSERT_EQ(record->boxes[0].prompt, texts::NoticePrompt(operations::Notice::Hidden));
  const QImage picture = t.form().Viewport().Image();
  const auto progress = t.form().Progress();
  const int bar = t.Find<QProgressBar>("ProgressBar")->value();
  const QString capacity = t.Find<QLabel>("lblTotalChar")->text();

  t.ClickStrip(6);
  EXPECT_TRUE(t.Find<QLineEdit>("txtPassword")->text().isEmpty());
  EXPECT_TRUE(RawMessage(t.form()).isEmpty());
  EXPECT_EQ(t.Find<QLabel>("lblTextLength")->text(), window::LengthText(0));
  EXPECT_EQ(t.form().Viewport().Image(), picture);
  EXPECT_TRUE(t.form().Viewport().HasPicture());
  EXPECT_EQ(t.Find<QLabel>("lblTotalChar")->text(), capacity);
  EXPECT_EQ(t.form().Progress().max, progress.max);
  EXPECT_EQ(t.form().Progress().value, progress.value);
  EXPECT_EQ(t.Find<QProgressBar>("ProgressBar")->value(), bar);
  EXPECT_EQ(record->boxes.size(), 1u);
}

TEST(Form1DuringARun, OtherCommandsAreIgnoredAndExitEndsTheRun) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  PrepareLongRun(t);
  int clicks_during_run = 0;
  // Scoped to this test; it acts at the first event pump of the run.
  QTimer during;
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (!t.form().Operations().RunUnderWay()) return;
    during.stop();
    ++clicks_during_run;
    for (const int ignored : {0, 1, 2, 3, 4, 6}) t.ClickStrip(ignored);
    // Press feedback still works while the run goes on.
    t.PressStrip(2);
    EXPECT_EQ(t.Sample(InsideShapeAboveCaption(t, 2)), kPressed);
    t.ReleaseStrip(2);
    t.ClickStrip(5);
  });
  during.start(0);
  t.ClickStrip(0);
  EXPECT_EQ(clicks_during_run, 1);
  // Only the farewell: no About, no dialog, no success box.
  ASSERT_EQ(record->boxes.size(), 1u);
  EXPECT_EQ(record->boxes[0].prompt, window::FarewellText());
  EXPECT_TRUE(record->opened.empty());
  EXPECT_TRUE(record->saved.empty());
  EXPECT_FALSE(t.Find<QLineEdit>("txtPassword")->text().isEmpty());
  EXPECT_LT(t.form().Progress().value, t.form().Progress().max);
  EXPECT_FALSE(t.form().isVisible());
  EXPECT_EQ(t.ends(), 1);
  EXPECT_FALSE(t.form().Operations().RunUnderWay());
}

TEST(Form1DuringARun, TheCloseBoxAbandonsTheRun) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  PrepareLongRun(t);
  t.ClickStrip(0);  // Hide first, so UnHide has a long message to read
  ASSERT_EQ(record->boxes.size(), 1u);
  // The hidden message is not saved: the close asks first, even during the
  // UnHide, which leaves the pixels as they are.
  record->unsaved_answers = {window::UnsavedAnswer::Discard};
  QTimer during;
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (!t.form().Operations().RunUnderWay()) return;
    during.stop();
    t.form().windowHandle()->close();
  });
  during.start(0);
  t.ClickStrip(1);
  EXPECT_EQ(record->questions.size(), 1u);
  ASSERT_EQ(record->boxes.size(), 2u);
  EXPECT_EQ(record->boxes[1].prompt, window::FarewellText());
  EXPECT_EQ(t.ends(), 1);
  EXPECT_FALSE(t.form().isVisible());
  // The run stopped where it was: the message box stays as UnHide emptied it.
  EXPECT_TRUE(RawMessage(t.form()).isEmpty());
}

}  // namespace
}  // namespace quarrow::testing
