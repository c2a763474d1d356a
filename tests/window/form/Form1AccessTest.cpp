// The window for keyboard-only users and assistive technology: the strip's
// captions as focusable push buttons (Tab, the focus mark, Space and
// Enter, the press action), the names of the fields, the boxes' texts, and
// a whole cycle of work done from the keyboard alone.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "FormTestSupport.h"
#include "ModalCloser.h"
#include "PictureFixtures.h"
#include "texts/TranslatedNotices.h"
#include "window/FormTexts.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

QWidget* Button(FormUnderTest& t, int index) {
  return t.Find<QWidget>(qPrintable(QStringLiteral("CommandButton%1").arg(index)));
}

QAccessibleInterface* Accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// Readies the form for keys: shown, active, focus in the message box.
void Activate(FormUnderTest& t) {
  t.form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t.form()));
}

void FocusOn(QWidget* widget) {
  widget->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }));
}

TEST(Form1Access, EachCommandIsAPushButtonNamedByItsCaptionWithAPressAction) {
  FormUnderTest t;
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(window::StripCaption(i).toStdString());
    QAccessibleInterface* button = Accessible(Button(t, i));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), window::StripCaption(i));
    EXPECT_TRUE(button->state().focusable);
    ASSERT_NE(button->actionInterface(), nullptr);
    EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The caption's tooltip, with its shortcut, describes it.
    EXPECT_TRUE(button->text(QAccessible::Description).startsWith(window::StripCaption(i)));
  }
}

TEST(Form1Access, ThePressActionRunsTheCommandAsAClickDoes) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  t.Type("txtPassword", QStringLiteral("pass"));
  t.Type("txtMessage", QStringLiteral("words"));
  // About: its box, after the call has returned.
  Accessible(Button(t, 4))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(record->boxes.empty()) << "the press waits for the caller to return";
  ASSERT_TRUE(QTest::qWaitFor([&] { return record->boxes.size() == 1; }));
  EXPECT_EQ(record->boxes[0].title, window::AboutTitle());
  // Hide without a picture: its message, then Load Picture, as a click.
  Accessible(Button(t, 0))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(QTest::qWaitFor([&] { return record->opened.size() == 1; }));
  EXPECT_EQ(record->boxes.back().prompt, texts::NoticePrompt(operations::Notice::NoPicture));
  // Clear Fields.
  Accessible(Button(t, 6))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.Find<QLineEdit>("txtPassword")->text().isEmpty(); }));
  EXPECT_TRUE(RawMessage(t.form()).isEmpty());
}

TEST(Form1Access, DuringARunOnlyTheExitPressIsTaken) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  PrepareLongRun(t);
  int pressed = 0;
  QTimer during;
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (!t.form().Operations().RunUnderWay()) return;
    during.stop();
    ++pressed;
    for (const int i : {1, 2, 3, 4, 6, 5}) {
      Accessible(Button(t, i))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // The presses come round at the run's next event pump.
    QCoreApplication::processEvents();
  });
  during.start(0);
  t.ClickStrip(0);
  EXPECT_EQ(pressed, 1);
  ASSERT_EQ(record->boxes.size(), 1u);
  EXPECT_EQ(record->boxes[0].prompt, window::FarewellText());
  EXPECT_TRUE(record->opened.empty());
  EXPECT_TRUE(record->saved.empty());
  EXPECT_EQ(t.Find<QLineEdit>("txtPassword")->text(), "key") << "Clear Fields was refused";
  EXPECT_EQ(t.ends(), 1);
}

TEST(Form1Access, TabReachesTheCommandsAfterThePasswordAndEachShowsItsFocusMark) {
  FormUnderTest t;
  Activate(t);
  auto* password = t.Find<QWidget>("txtPassword");
  FocusOn(password);
  // The eye and the seal control come between the password and the commands.
  QTest::keyClick(password, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), t.Find<QWidget>("PasswordEye"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), t.Find<QWidget>("chkSeal"));
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(window::StripCaption(i).toStdString());
    QWidget* button = Button(t, i);
    const QImage at_rest = button->grab().toImage();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_TRUE(Accessible(button)->state().focused);
    const QImage focused = button->grab().toImage();
    EXPECT_NE(focused, at_rest) << "no focus mark";
    // Only the mark's dotted frame changes: the caption stays as drawn.
    int changed_inside = 0;
    for (int y = 2; y < focused.height() - 2; ++y) {
      for (int x = 4; x < focused.width() - 4; ++x) changed_inside += focused.pixel(x, y) != at_rest.pixel(x, y);
    }
    EXPECT_EQ(changed_inside, 0);
  }
  // Past the last command the order starts again at the message box.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), t.Find<QWidget>("txtMessage"));
  // Without the focus, no mark: as drawn before.
  FormUnderTest fresh;
  EXPECT_EQ(Button(fresh, 6)->grab().toImage(), Button(t, 6)->grab().toImage());
}

TEST(Form1Access, AClickLeavesTheFocusWhereTheUserWasTyping) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  Activate(t);
  t.ClickStrip(6);
  EXPECT_EQ(QApplication::focusWidget(), t.Find<QWidget>("txtMessage"));
}

TEST(Form1Access, SpaceAndEnterRunTheFocusedCommand) {
  struct Case {
    const char* name;
    Qt::Key key;
  };
  for (const Case c : {Case{"Space", Qt::Key_Space}, Case{"Return", Qt::Key_Return}, Case{"Enter", Qt::Key_Enter}}) {
    SCOPED_TRACE(c.name);
    auto record = std::make_shared<ScriptedDialogs::Record>();
    FormUnderTest t(record);
    Activate(t);
    t.Type("txtPassword", QStringLiteral("pass"));
    FocusOn(Button(t, 6));
    QTest::keyClick(Button(t, 6), c.key);
    EXPECT_TRUE(t.Find<QLineEdit>("txtPassword")->text().isEmpty());
    FocusOn(Button(t, 4));
    QTest::keyClick(Button(t, 4), c.key);
    ASSERT_EQ(record->boxes.size(), 1u);
    EXPECT_EQ(record->boxes[0].title, window::AboutTitle());
  }
}

TEST(Form1Access, SpaceGivesThePressFeedbackUntilItComesUpAndAHeldKeyRunsOnce) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  Activate(t);
  QWidget* about = Button(t, 4);
  FocusOn(about);
  const QPoint above = t.Find<QWidget>("Shape4")->geometry().topLeft() + QPoint(4, 3);
  QTest::keyPress(about, Qt::Key_Space);
  EXPECT_EQ(t.Sample(above), QColor(192, 192, 255));
  EXPECT_TRUE(record->boxes.empty()) << "runs when the key comes up";
  // Repeats of a held key, as the platform sends them.
  for (int i = 0; i < 3; ++i) {
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(about, &repeat);
  }
  QTest::keyRelease(about, Qt::Key_Space);
  EXPECT_EQ(t.Sample(above), QColor(128, 128, 255));
  EXPECT_EQ(record->boxes.size(), 1u);
  // The focus leaving with Space held takes the press back, without a run.
  QTest::keyPress(about, Qt::Key_Space);
  FocusOn(t.Find<QWidget>("txtMessage"));
  EXPECT_EQ(t.Sample(above), QColor(128, 128, 255));
  EXPECT_EQ(record->boxes.size(), 1u);
}

TEST(Form1Access, TheFieldsTheToggleAndTheViewportAreNamed) {
  FormUnderTest t;
  EXPECT_EQ(Accessible(t.Find<QWidget>("txtPassword"))->text(QAccessible::Name), window::PasswordLabelText());
  EXPECT_EQ(Accessible(t.Find<QWidget>("txtMessage"))->text(QAccessible::Name), window::MessageLabelText());
  EXPECT_EQ(t.Find<QLabel>("Label1")->buddy(), t.Find<QWidget>("txtPassword"));
  EXPECT_EQ(t.Find<QLabel>("Label2")->buddy(), t.Find<QWidget>("txtMessage"));
  EXPECT_EQ(Accessible(&t.form().Viewport())->text(QAccessible::Name), window::ViewportName());
  EXPECT_FALSE(Accessible(&t.form().Viewport())->text(QAccessible::Description).isEmpty());
  EXPECT_EQ(Accessible(t.form().Viewport().SurfaceView())->text(QAccessible::Name), window::SurfaceName());

  auto* password = t.Find<QLineEdit>("txtPassword");
  QToolButton* eye = nullptr;
  for (auto* b : password->findChildren<QToolButton*>()) {
    if (b->defaultAction() != nullptr && b->defaultAction()->objectName() == "PasswordToggle") eye = b;
  }
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(Accessible(eye)->text(QAccessible::Name), window::ShowPasswordName());
  EXPECT_EQ(eye->toolTip(), window::ShowPasswordTip());
  QTest::mouseClick(eye, Qt::LeftButton);
  EXPECT_EQ(Accessible(eye)->text(QAccessible::Name), window::HidePasswordName());
  EXPECT_EQ(eye->toolTip(), window::HidePasswordTip());
}

TEST(Form1Access, MessageBoxesReadOutTheirText) {
  FormUnderTest t;  // the real boxes
  QString name;
  QString description;
  QString label_text;
  ModalCloser closer([&](QWidget* modal) {
    QAccessibleInterface* box = Accessible(modal);
    name = box->text(QAccessible::Name);
    description = box->text(QAccessible::Description);
    if (auto* message = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      label_text = Accessible(message)->text(QAccessible::Name);
    }
    CloseModal(modal);
  });
  t.form().RunCommand(operations::Command::About);
  ASSERT_EQ(closer.Seen().size(), 1u);
  // The About text begins with an empty line; its first words come next.
  const QString first_line = window::AboutText().split(QStringLiteral("\r\n")).value(1);
  ASSERT_FALSE(first_line.isEmpty());
  EXPECT_EQ(name, window::AboutTitle());
  EXPECT_TRUE(description.startsWith(QStringLiteral("\r\n") + first_line));
  EXPECT_TRUE(label_text.contains(first_line));
}

TEST(Form1Access, ZoomKeysWorkWhereverTheFocusIs) {
  FormUnderTest t;
  Activate(t);
  window::Viewport& viewport = t.form().Viewport();
  viewport.SetPicture(NoiseImage(3000, 2000, 3));
  const QImage before = viewport.Image().copy();
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    double zoom;
  };
  const Step steps[] = {
      {Qt::Key_Plus, Qt::ControlModifier, 1.5},        {Qt::Key_Equal, Qt::ControlModifier, 2.0},
      {Qt::Key_Minus, Qt::ControlModifier, 1.5},       {Qt::Key_0, Qt::ControlModifier, 1.0},
      {Qt::Key_9, Qt::ControlModifier, 237.0 / 2000},  {Qt::Key_0, Qt::ControlModifier, 1.0},
  };
  for (const char* focus : {"txtMessage", "txtPassword", "PictureBox", "CommandButton3"}) {
    SCOPED_TRACE(focus);
    FocusOn(t.Find<QWidget>(focus));
    for (const Step& step : steps) {
      QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
      EXPECT_DOUBLE_EQ(viewport.Zoom(), step.zoom) << QKeySequence(step.key).toString().toStdString();
    }
  }
  EXPECT_TRUE(RawMessage(t.form()).isEmpty()) << "the message box took none of the keys";
  EXPECT_EQ(viewport.Image(), before);
}

class Form1KeyboardOnly : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  QTemporaryDir dir_;
};

// Tab to a widget from wherever the focus is.
void TabTo(QWidget* target) {
  for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  ASSERT_EQ(QApplication::focusWidget(), target);
}

TEST_F(Form1KeyboardOnly, LoadTypeHideSaveUnhideScrollAndZoom) {
  const QString cover = Path("cover.bmp");
  ASSERT_TRUE(NoiseImage(1000, 700, 11).save(cover, "BMP"));
  auto record = std::make_shared<ScriptedDialogs::Record>();
  record->open_answers = {cover, Path("saved.bmp")};
  record->save_answers = {Path("saved.bmp")};
  FormUnderTest t(record);
  Activate(t);
  window::Viewport& viewport = t.form().Viewport();

  // Load Picture: Tab to it, Space.
  TabTo(Button(t, 2));
  QTest::keyClick(Button(t, 2), Qt::Key_Space);
  ASSERT_TRUE(viewport.HasPicture());

  // Type the message and the password.
  TabTo(t.Find<QWidget>("txtMessage"));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("by keys alone"));
  TabTo(t.Find<QWidget>("txtPassword"));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));

  // Hide with Enter, Save Picture As with Space.
  TabTo(Button(t, 0));
  QTest::keyClick(Button(t, 0), Qt::Key_Return);
  ASSERT_FALSE(record->boxes.empty());
  EXPECT_EQ(record->boxes.back().prompt, texts::NoticePrompt(operations::Notice::Hidden));
  TabTo(Button(t, 3));
  QTest::keyClick(Button(t, 3), Qt::Key_Space);
  EXPECT_TRUE(QFileInfo::exists(Path("saved.bmp")));
  EXPECT_FALSE(t.form().HoldsUnsavedMessage());

  // Clear Fields, load the saved picture, type the password, UnHide.
  TabTo(Button(t, 6));
  QTest::keyClick(Button(t, 6), Qt::Key_Space);
  EXPECT_TRUE(RawMessage(t.form()).isEmpty());
  TabTo(Button(t, 2));
  QTest::keyClick(Button(t, 2), Qt::Key_Space);
  TabTo(t.Find<QWidget>("txtPassword"));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
  TabTo(Button(t, 1));
  QTest::keyClick(Button(t, 1), Qt::Key_Space);
  EXPECT_EQ(record->boxes.back().prompt, texts::NoticePrompt(operations::Notice::Retrieved));
  EXPECT_EQ(RawMessage(t.form()), "by keys alone");

  // Scroll the picture: from the viewport, then from its vertical bar.
  TabTo(&viewport);
  QTest::keyClick(&viewport, Qt::Key_Right);
  QTest::keyClick(&viewport, Qt::Key_PageDown);
  EXPECT_EQ(viewport.SurfaceOrigin(), QPoint(-80, -100));
  TabTo(viewport.VerticalBar());
  QTest::keyClick(viewport.VerticalBar(), Qt::Key_End);
  EXPECT_EQ(viewport.VerticalBar()->value(), viewport.VerticalBar()->maximum());
  // Zoom to see it whole, and back.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_9, Qt::ControlModifier);
  EXPECT_TRUE(viewport.VerticalBar()->isHidden());
  EXPECT_TRUE(viewport.HorizontalBar()->isHidden());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(viewport.Zoom(), 1.0);
  EXPECT_EQ(record->saved.size(), 1u);
}

}  // namespace
}  // namespace quarrow::testing
