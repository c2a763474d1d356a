// Every command of the strip without the mouse: each shortcut runs its
// command through the same dispatch as a click, wherever the focus is, the
// captions' tooltips name the shortcuts, and while a run is under way the
// shortcuts are refused like clicks, except Exit.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "FormTestSupport.h"
#include "ModalCloser.h"
#include "texts/TranslatedNotices.h"
#include "window/FormTexts.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

struct Observed {
  std::shared_ptr<ScriptedDialogs::Record> record;
  FormUnderTest& t;
  const ModalCloser& closer;
};

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* focus;  // the box that holds the focus, or null for the window itself
  std::function<void(Observed&)> check;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Form1Shortcut : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Form1Shortcut, RunsItsCommandAsAClickDoes) {
  const KeyCase& c = GetParam();
  auto record = std::make_shared<ScriptedDialogs::Record>();
  record->real_boxes = true;
  FormUnderTest t(record);
  t.form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t.form()));
  // Text in both boxes, so a box that took the key for itself would show it.
  t.Type("txtPassword", QStringLiteral("pass"));
  t.Type("txtMessage", QStringLiteral("words"));
  QWidget* target = &t.form();
  if (c.focus != nullptr) {
    target = t.Find<QWidget>(c.focus);
    target->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return target->hasFocus(); }));
  }
  ModalCloser closer;
  QTest::keyClick(target, c.key, c.modifiers);
  Observed observed{record, t, closer};
  c.check(observed);
}

void ExpectOnlyBox(Observed& o, const QString& title, const QString& prompt_start) {
  ASSERT_EQ(o.record->boxes.size(), 1u);
  EXPECT_EQ(o.record->boxes[0].title, title);
  EXPECT_TRUE(o.record->boxes[0].prompt.startsWith(prompt_start)) << o.record->boxes[0].prompt.toStdString();
  // Shown for real, as a modal QMessageBox.
  ASSERT_EQ(o.closer.Seen().size(), 1u);
  EXPECT_EQ(o.closer.Seen()[0].className, "QMessageBox");
  EXPECT_EQ(o.closer.Seen()[0].title, title);
}

void ExpectFieldsKept(Observed& o) {
  EXPECT_EQ(o.t.Find<QLineEdit>("txtPassword")->text(), "pass");
  EXPECT_EQ(RawMessage(o.t.form()), "words");
}

const KeyCase kKeys[] = {
    {"HideInThePassword", Qt::Key_H, Qt::ControlModifier, "txtPassword",
     [](Observed& o) {
       // Fields filled, no picture: Hide's picture message, then Load Picture.
       ExpectOnlyBox(o, window::ErrorTitle(), texts::NoticePrompt(operations::Notice::NoPicture));
       EXPECT_EQ(o.record->opened.size(), 1u);
       ExpectFieldsKept(o);
     }},
    {"UnHideInTheMessage", Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier, "txtMessage",
     [](Observed& o) {
       ExpectOnlyBox(o, window::ErrorTitle(), texts::NoticePrompt(operations::Notice::NoPicture));
       EXPECT_EQ(o.record->opened.size(), 1u);
       EXPECT_TRUE(RawMessage(o.t.form()).isEmpty()) << "UnHide empties the message first";
     }},
    {"LoadPicture", Qt::Key_O, Qt::ControlModifier, nullptr,
     [](Observed& o) {
       ASSERT_EQ(o.record->opened.size(), 1u);
       EXPECT_EQ(o.record->opened[0].title, window::OpenDialogTitle());
       EXPECT_TRUE(o.record->boxes.empty());
       ExpectFieldsKept(o);
     }},
    {"SavePictureAsInThePassword", Qt::Key_S, Qt::ControlModifier, "txtPassword",
     [](Observed& o) {
       ASSERT_EQ(o.record->saved.size(), 1u);
       EXPECT_EQ(o.record->saved[0].title, window::SaveDialogTitle());
       EXPECT_TRUE(o.record->boxes.empty());
       ExpectFieldsKept(o);
     }},
    {"AboutInTheMessage", Qt::Key_F1, Qt::NoModifier, "txtMessage",
     [](Observed& o) {
       ExpectOnlyBox(o, window::AboutTitle(), window::AboutText());
       ExpectFieldsKept(o);
     }},
    {"Exit", Qt::Key_Q, Qt::ControlModifier, nullptr,
     [](Observed& o) {
       ExpectOnlyBox(o, window::ProductTitle(), window::FarewellText());
       EXPECT_FALSE(o.t.form().isVisible());
       EXPECT_EQ(o.t.ends(), 1);
     }},
    {"ClearFieldsInThePassword", Qt::Key_L, Qt::ControlModifier, "txtPassword",
     [](Observed& o) {
       EXPECT_TRUE(o.t.Find<QLineEdit>("txtPassword")->text().isEmpty());
       EXPECT_TRUE(RawMessage(o.t.form()).isEmpty());
       EXPECT_TRUE(o.record->boxes.empty());
     }},
};

INSTANTIATE_TEST_SUITE_P(Keys, Form1Shortcut, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Form1Shortcut, HideWithEmptyFieldsGivesTheFieldsBox) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  record->real_boxes = true;
  FormUnderTest t(record);
  t.form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t.form()));
  ModalCloser closer;
  QTest::keyClick(&t.form(), Qt::Key_H, Qt::ControlModifier);
  ASSERT_EQ(closer.Seen().size(), 1u);
  EXPECT_EQ(closer.Seen()[0].text, texts::NoticePrompt(operations::Notice::FieldsBlank));
  EXPECT_EQ(closer.Seen()[0].title, window::ErrorTitle());
  EXPECT_EQ(closer.Seen()[0].icon, QMessageBox::Information);
  EXPECT_TRUE(record->opened.empty());
}

TEST(Form1Shortcut, EachCaptionsTooltipNamesItsShortcut) {
  FormUnderTest t;
  // Each tip is the caption with its shortcut.
  const char* keys[] = {"Ctrl+H", "Ctrl+Shift+H", "Ctrl+O", "Ctrl+S", "F1", "Ctrl+Q", "Ctrl+L"};
  std::vector<QKeySequence> seen;
  for (int i = 0; i < 7; ++i) {
    auto* label = t.Find<QLabel>(qPrintable(QStringLiteral("CommandButton%1").arg(i)));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), window::StripCaption(i) + QStringLiteral(" (") + QLatin1String(keys[i]) + u')');
  }
  // One action a command, each with its own shortcut, all on the window.
  for (QAction* action : t.form().actions()) {
    if (!action->objectName().startsWith(QLatin1String("Command"))) continue;
    EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
    EXPECT_FALSE(action->shortcut().isEmpty());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), action->shortcut()), 0) << action->text().toStdString();
    seen.push_back(action->shortcut());
  }
  EXPECT_EQ(seen.size(), 7u);
}

TEST(Form1Shortcut, DuringARunOnlyExitIsTakenAndItEndsTheRun) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  t.form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t.form()));
  PrepareLongRun(t);
  int acted = 0;
  QTimer during;
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (!t.form().Operations().RunUnderWay()) return;
    during.stop();
    ++acted;
    const std::pair<Qt::Key, Qt::KeyboardModifiers> refused[] = {
        {Qt::Key_H, Qt::ControlModifier}, {Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_O, Qt::ControlModifier}, {Qt::Key_S, Qt::ControlModifier},
        {Qt::Key_F1, Qt::NoModifier},     {Qt::Key_L, Qt::ControlModifier}};
    for (const auto& [key, modifiers] : refused) QTest::keyClick(&t.form(), key, modifiers);
    QTest::keyClick(&t.form(), Qt::Key_Q, Qt::ControlModifier);
  });
  during.start(0);
  QTest::keyClick(&t.form(), Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(acted, 1);
  ASSERT_EQ(record->boxes.size(), 1u);
  EXPECT_EQ(record->boxes[0].prompt, window::FarewellText());
  EXPECT_TRUE(record->opened.empty());
  EXPECT_TRUE(record->saved.empty());
  EXPECT_EQ(t.Find<QLineEdit>("txtPassword")->text(), "key");
  EXPECT_LT(t.form().Progress().value, t.form().Progress().max);
  EXPECT_EQ(t.ends(), 1);
  EXPECT_FALSE(t.form().Operations().RunUnderWay());
}

}  // namespace
}  // namespace quarrow::testing
