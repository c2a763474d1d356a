// What a keyboard and screen-reader user meets in the window, through Qt's
// accessibility interfaces (the same checks over the real bus are in
// tests/accessibility): the password's interface holds masks only, the
// picture's focus mark and zoom mark, the seal's sizes in one unit, the
// hint that sealing takes any character, UnHide's clearing as one undo
// step, keypad Enter, and the keys of "Hide a File..." named and working.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "FormTestSupport.h"
#include "operations/NoticeTable.h"
#include "window/FormTexts.h"
#include "window/MessageEditor.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

void Activate(FormUnderTest& t) {
  t.form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t.form()));
}

void FocusOn(QWidget* widget) {
  widget->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }));
}

// What the window's notification said last: its name while shown.
QStringList Announced(FormUnderTest& t) {
  QStringList said;
  for (QWidget* w : t.form().findChildren<QWidget*>()) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (a != nullptr && a->role() == QAccessible::Notification) said << a->text(QAccessible::Name);
  }
  return said;
}

class Form1ScreenReader : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Cover(int width, int height) {
    const QString path = QDir(dir_.path()).filePath(QStringLiteral("cover.bmp"));
    EXPECT_TRUE(NoiseImage(width, height, 5).save(path, "BMP"));
    return path;
  }
  QTemporaryDir dir_;
  std::shared_ptr<ScriptedDialogs::Record> record_ = std::make_shared<ScriptedDialogs::Record>();
};

TEST_F(Form1ScreenReader, ThePasswordAnswersMasksOnlyWithTheEyeOffAndOn) {
  FormUnderTest t(record_);
  auto* box = t.Find<QLineEdit>("txtPassword");
  auto* eye = t.Find<QAction>("PasswordToggle");
  ASSERT_NE(eye, nullptr);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::EditableText);
  EXPECT_TRUE(a->state().passwordEdit);
  const QString secret = QStringLiteral("qZ\u00b6\u00ff");
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "eye on" : "eye off");
    eye->setChecked(shown);
    box->clear();
    t.Type("txtPassword", secret);
    ASSERT_EQ(box->text(), secret);
    QAccessibleTextInterface* text = a->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 4);
    const QStringList answers = {text->text(0, 4), text->text(1, 3), a->text(QAccessible::Value),
                                 a->text(QAccessible::Name), a->text(QAccessible::Description)};
    for (const QString& answer : answers) {
      for (const QChar c : secret) EXPECT_FALSE(answer.contains(c)) << answer.toStdString();
    }
    EXPECT_EQ(text->text(0, 4), QString(4, text->text(0, 1).at(0)));
    EXPECT_FALSE(text->text(0, 1).at(0).isLetterOrNumber());
  }
}

TEST_F(Form1ScreenReader, ThePictureIsOneImageWithAFocusMarkAndAZoomMarkOnlyWhileZoomed) {
  FormUnderTest t(record_);
  ASSERT_TRUE(t.form().LoadPictureFile(Cover(90, 60)));
  Activate(t);
  window::Viewport& viewport = t.form().Viewport();
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&viewport);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Graphic);
  EXPECT_EQ(a->text(QAccessible::Name), window::PictureSummaryText(QStringLiteral("cover.bmp"), 90, 60));
  EXPECT_EQ(a->text(QAccessible::Description), window::ViewportDescription());
  EXPECT_EQ(viewport.SurfaceView()->focusPolicy(), Qt::NoFocus) << "one focus stop for the picture";
  EXPECT_FALSE(viewport.ZoomMark()->isVisible());

  auto* message = t.Find<QWidget>("txtMessage");
  FocusOn(message);
  const QImage at_rest = viewport.grab().toImage();
  FocusOn(&viewport);
  EXPECT_NE(viewport.grab().toImage(), at_rest) << "a focus mark while focused";
  viewport.ZoomIn();
  EXPECT_TRUE(viewport.ZoomMark()->isVisible());
  const QString zoomed = viewport.ZoomSummary();
  EXPECT_TRUE(zoomed.endsWith(QStringLiteral(", zoom 150 %"))) << zoomed.toStdString();
  EXPECT_EQ(a->text(QAccessible::Name), zoomed);
  EXPECT_TRUE(Announced(t).contains(zoomed)) << "the zoom of the focused picture is spoken";
  viewport.ZoomOut();
  EXPECT_FALSE(viewport.ZoomMark()->isVisible());
  FocusOn(message);
  EXPECT_EQ(viewport.grab().toImage(), at_rest) << "no mark once the focus has gone";
}

TEST_F(Form1ScreenReader, AltSShowsTheFocusMarkOnTheSealControl) {
  FormUnderTest t(record_);
  Activate(t);
  auto* seal = t.Find<QCheckBox>("chkSeal");
  auto* message = t.Find<QWidget>("txtMessage");
  FocusOn(message);
  const QImage at_rest = seal->grab().toImage();
  // Twice: on, then off again, so only the mark can differ.
  QTest::keyClick(message, Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seal->isChecked(); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !seal->isChecked(); }));
  EXPECT_TRUE(seal->hasFocus());
  EXPECT_NE(seal->grab().toImage(), at_rest);
  FocusOn(message);
  EXPECT_EQ(seal->grab().toImage(), at_rest) << "no mark once the focus has gone";
}

TEST_F(Form1ScreenReader, WithTheSealOnTheThreeSizesCountBytes) {
  FormUnderTest t(record_);
  ASSERT_TRUE(t.form().LoadPictureFile(Cover(120, 90)));
  auto* seal = t.Find<QCheckBox>("chkSeal");
  seal->setChecked(true);
  // 324 UTF-8 bytes sealed; 200 "Ж" are 400 bytes, 200 characters.
  EXPECT_EQ(t.Find<QLabel>("lblTotalChar")->text(), window::CapacityBytesText(324));
  t.Type("txtPassword", QStringLiteral("key"));
  t.Type("txtMessage", QString(200, QChar(0x0416)));
  EXPECT_EQ(t.Find<QLabel>("lblTextLength")->text(), window::LengthBytesText(400));
  t.form().RunCommand(operations::Command::Hide);
  ASSERT_EQ(record_->boxes.size(), 1u);
  EXPECT_TRUE(record_->boxes[0].prompt.contains(QStringLiteral(" 76 bytes longer"))) << record_->boxes[0].prompt.toStdString();
  // Off, characters as before.
  seal->setChecked(false);
  EXPECT_EQ(t.Find<QLabel>("lblTextLength")->text(), window::LengthText(200));
}

TEST_F(Form1ScreenReader, AnUnsealedMessageOutsideTheCodePageIsToldThatASealTakesIt) {
  FormUnderTest t(record_);
  ASSERT_TRUE(t.form().LoadPictureFile(Cover(120, 90)));
  t.Type("txtPassword", QStringLiteral("key"));
  t.Type("txtMessage", QStringLiteral("\u0416\u0416a"));
  t.form().RunCommand(operations::Command::Hide);
  ASSERT_EQ(record_->boxes.size(), 1u);
  EXPECT_EQ(record_->boxes[0].prompt,
            QStringLiteral("Sorry ! These characters cannot be used : \u0416\r\nSeal the message to hide them."));
}

struct UndoCase {
  const char* what;
  const char* password;
};

class Form1UnhideUndo : public Form1ScreenReader, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(Form1UnhideUndo, CtrlZBringsTheTextBackAfterAnUnhideThatFoundNothing) {
  FormUnderTest t(record_);
  ASSERT_TRUE(t.form().LoadPictureFile(Cover(90, 60)));
  Activate(t);
  t.Type("txtPassword", QString::fromUtf8(GetParam().password));
  t.Type("txtMessage", QStringLiteral("typed\nhere"));
  auto* message = t.Find<window::MessageEditor>("txtMessage");
  t.form().RunCommand(operations::Command::Unhide);
  ASSERT_EQ(record_->boxes.size(), 1u) << "the no-message box or the password's";
  EXPECT_TRUE(RawMessage(t.form()).isEmpty()) << "UnHide empties the box first";
  FocusOn(message);
  QTest::keyClick(message, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(RawMessage(t.form()), QStringLiteral("typed\u2029here"));
}

const UndoCase kUndoCases[] = {{"NoPassword", ""}, {"APassword", "key"}};
INSTANTIATE_TEST_SUITE_P(Cases, Form1UnhideUndo, ::testing::ValuesIn(kUndoCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Form1ScreenReader, KeypadEnterRunsTheFocusedCommandAsReturnDoes) {
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                            {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& [key, modifiers] : keys) {
    SCOPED_TRACE(key);
    record_->boxes.clear();
    FormUnderTest t(record_);
    Activate(t);
    auto* about = t.Find<QWidget>("CommandButton4");
    FocusOn(about);
    QTest::keyClick(about, key, modifiers);
    ASSERT_EQ(record_->boxes.size(), 1u);
    EXPECT_EQ(record_->boxes[0].title.toStdString(), operations::kAboutTitle);
  }
}

TEST_F(Form1ScreenReader, HideAFileIsNamedAndReachedByItsKeys) {
  FormUnderTest t(record_);
  Activate(t);
  auto* action = t.Find<QAction>("HideFileAction");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), QStringLiteral("Hide a File..."));
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  auto* message = t.Find<QWidget>("txtMessage");
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(message);
  EXPECT_EQ(a->text(QAccessible::Description), window::MessageBoxDescription());
  EXPECT_TRUE(a->text(QAccessible::Description).contains(QStringLiteral("Ctrl+Shift+O")));

  const QString path = QDir(dir_.path()).filePath(QStringLiteral("notes.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("12345");
  file.close();
  record_->open_answers.push_back(path);
  FocusOn(message);
  QTest::keyClick(message, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(record_->opened.size(), 1u);
  const QString shown = RawMessage(t.form());
  EXPECT_TRUE(shown.contains(QStringLiteral("notes.txt"))) << shown.toStdString();
  EXPECT_TRUE(Announced(t).contains(shown)) << "the chosen file is spoken";
}

TEST_F(Form1ScreenReader, TheMessageBoxTextIsOneRunOfAttributes) {
  FormUnderTest t(record_);
  t.Type("txtMessage", QStringLiteral("ab\ncd"));
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(t.Find<QWidget>("txtMessage"))->textInterface();
  ASSERT_NE(text, nullptr);
  for (int offset : {0, 1, 2, 4}) {
    int start = -1;
    int end = -1;
    text->attributes(offset, &start, &end);
    EXPECT_EQ(start, 0) << offset;
    EXPECT_EQ(end, text->characterCount()) << offset;
  }
  EXPECT_GT(text->characterCount(), 0);
}

}  // namespace
}  // namespace quarrow::testing
