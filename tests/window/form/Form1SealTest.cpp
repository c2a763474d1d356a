// The seal control as a user meets it: off at start, reached and switched
// by keyboard and mouse, the capacity label counting the seal, and a
// sealed message hidden, saved, loaded and opened again through the strip.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "FormTestSupport.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "codec/PasswordShift.h"
#include "operations/NoticeTable.h"
#include "operations/Operations.h"
#include "pictures/SavePicture.h"
#include "seal/Seal.h"
#include "window/FormTexts.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

using operations::Notice;

QString Text(Notice notice) { return QString::fromStdString(operations::NoticeText(notice).prompt); }

// The frame's message in the window's picture, unshifted by password.
std::string HiddenCodes(window::Form1& form, const QString& password) {
  codec::PictureSurface& surface = form.Viewport().Surface();
  codec::FrameReader frame(codec::WholeTriples(surface));
  const int key = codec::PasswordKey(password.toStdString());
  for (std::int64_t k = 0; k < codec::WholeTriples(surface) && !frame.Done(); ++k) {
    frame.Feed(static_cast<std::uint8_t>(codec::DecodeByteWithKey(codec::ExtractCode(surface, k), key)));
  }
  return std::string(frame.Message());
}

// Types text as key presses, one whole character each (an emoji arrives in
// one event, as an input method gives it); "\n" presses Return.
void TypeCharacters(QWidget* widget, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') {
      QTest::keyClick(widget, Qt::Key_Return);
      continue;
    }
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
    i += n - 1;
  }
}

TEST(Form1Seal, OffAtStartNamedAndReachedByKeyboard) {
  FormUnderTest t;
  t.form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t.form()));
  auto* box = t.Find<QCheckBox>("chkSeal");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(box->text(), window::SealControlText());
  EXPECT_EQ(box->accessibleName(), window::SealControlName());
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
  EXPECT_EQ(accessible->text(QAccessible::Name), window::SealControlName());
  EXPECT_FALSE(accessible->state().checked);

  // Tab from the password box past the eye, then Space, as a keyboard user would.
  auto* password = t.Find<QLineEdit>("txtPassword");
  password->setFocus();
  QTest::keyClick(password, Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), box);
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(accessible->state().checked);
  // Its Alt key, from wherever the focus is; the button answers it with an
  // animated click, so its state follows a moment later.
  auto* message = t.Find<QWidget>("txtMessage");
  message->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return message->hasFocus(); }));
  QTest::keyClick(message, Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !box->isChecked(); }));
}

TEST(Form1Seal, CapacityLabelCountsTheSealWhileItIsOn) {
  FormUnderTest t;
  auto* box = t.Find<QCheckBox>("chkSeal");
  auto* capacity = t.Find<QLabel>("lblTotalChar");
  QTest::mouseClick(box, Qt::LeftButton);  // before any picture: the label stays
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(capacity->text(), window::NoPictureText());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString cover = QDir(dir.path()).filePath("cover.bmp");
  ASSERT_TRUE(NoiseImage(120, 90, 7).save(cover, "BMP"));
  ASSERT_TRUE(t.form().LoadPictureFile(cover));
  // The hidden well's cap: (3 x 120 x 90 - 5120) / 80 - 17 UTF-8 bytes.
  EXPECT_EQ(capacity->text(), window::CapacityBytesText(324));
  EXPECT_EQ(operations::SealedCapacity(std::int64_t{120} * 90), 324);
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(capacity->text(), window::CapacityText(3578));
}

TEST(Form1Seal, SealedMessageHiddenSavedLoadedAndOpened) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto path = [&dir](const char* name) { return QDir(dir.path()).filePath(QString::fromLatin1(name)); };
  ASSERT_TRUE(NoiseImage(200, 120, 7).save(path("cover.bmp"), "BMP"));
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  record->open_answers = {path("cover.bmp")};
  t.ClickStrip(2);

  // Characters the code page lacks, refused unsealed, hidden sealed.
  const QString typed = QStringLiteral("Привет 👋\nΓειά");
  t.Type("txtPassword", QStringLiteral("key"));
  TypeCharacters(t.Find<QWidget>("txtMessage"), typed);
  ASSERT_EQ(RawMessage(t.form()), QStringLiteral("Привет 👋\u2029Γειά"));
  t.ClickStrip(0);
  ASSERT_EQ(record->boxes.size(), 1u);
  // The refusal, its list aside.
  EXPECT_TRUE(record->boxes[0].prompt.startsWith(Text(Notice::Unrepresentable)));

  QTest::mouseClick(t.Find<QCheckBox>("chkSeal"), Qt::LeftButton);
  t.ClickStrip(0);
  ASSERT_EQ(record->boxes.size(), 2u);
  EXPECT_EQ(record->boxes[1].prompt, Text(Notice::Hidden));
  // A hidden well: no frame to be found.
  EXPECT_TRUE(HiddenCodes(t.form(), QStringLiteral("key")).empty());
  EXPECT_TRUE(t.Find<QCheckBox>("chkSeal")->isChecked());  // kept for the next Hide

  record->save_answers = {path("sealed")};
  t.ClickStrip(3);
  record->open_answers = {path("sealed.bmp"), path("sealed.bmp")};
  t.ClickStrip(2);
  t.ClickStrip(6);
  t.Type("txtPassword", QStringLiteral("key"));
  t.ClickStrip(1);
  ASSERT_EQ(record->boxes.size(), 4u);
  EXPECT_EQ(record->boxes[2].prompt, QString::fromStdString(pictures::SavedText(path("sealed.bmp"))));
  EXPECT_EQ(record->boxes[3].prompt, Text(Notice::Retrieved));
  EXPECT_EQ(RawMessage(t.form()), QStringLiteral("Привет 👋\u2029Γειά"));

  // Another password, even one of the same shift, finds nothing at all.
  QString other;
  for (char a = '!'; a <= '~' && other.isEmpty(); ++a) {
    for (char b = '!'; b <= '~' && other.isEmpty(); ++b) {
      const std::string candidate{a, b, 'x'};
      if (codec::PasswordKey(candidate) == codec::PasswordKey("key")) other = QString::fromStdString(candidate);
    }
  }
  ASSERT_FALSE(other.isEmpty());
  t.ClickStrip(2);
  t.ClickStrip(6);
  t.Type("txtPassword", other);
  t.ClickStrip(1);
  ASSERT_EQ(record->boxes.size(), 5u);
  EXPECT_EQ(record->boxes[4].prompt, Text(Notice::NoHiddenMessage));
  EXPECT_EQ(record->boxes[4].title, window::ProductTitle());
  EXPECT_EQ(record->boxes[4].icon, operations::BoxIcon::Information);
  EXPECT_TRUE(RawMessage(t.form()).isEmpty());
}

// The whole sealed cycle by keyboard alone, into BMP and PNG: a password and
// a message outside the code page, line breaks and an emoji come back exact.
class Form1SealByKeyboard : public ::testing::TestWithParam<const char*> {};

TEST_P(Form1SealByKeyboard, HidesSavesLoadsAndOpensExactly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto path = [&dir](const QString& name) { return QDir(dir.path()).filePath(name); };
  const QString saved = path(QString::fromLatin1(GetParam()));
  const bool png = saved.endsWith(QStringLiteral(".png"));
  ASSERT_TRUE(NoiseImage(180, 140, 11).save(path(QStringLiteral("cover.png")), "PNG"));
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  t.form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t.form()));
  const auto key = [&t](Qt::Key k, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &t.form(), k, modifiers);
  };
  const auto boxes = [&record](std::size_t n) {
    return QTest::qWaitFor([&] { return record->boxes.size() >= n; });
  };
  const QString password = QStringLiteral("пароль ключ");
  const QString typed = QStringLiteral("Строка один\nline two 🎉\n\nend");

  record->open_answers = {path(QStringLiteral("cover.png"))};
  key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(record->opened.size(), 1u);
  t.Find<QWidget>("txtPassword")->setFocus();
  TypeCharacters(t.Find<QWidget>("txtPassword"), password);
  // Its Alt key answers with an animated click: the state follows a moment later.
  key(Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&t] { return t.Find<QCheckBox>("chkSeal")->isChecked(); }));
  t.Find<QWidget>("txtMessage")->setFocus();
  TypeCharacters(t.Find<QWidget>("txtMessage"), typed);
  key(Qt::Key_H, Qt::ControlModifier);
  ASSERT_TRUE(boxes(1));
  ASSERT_EQ(record->boxes[0].prompt, Text(Notice::Hidden));
  record->save_answers = {window::SaveChoice(saved, png ? pictures::SaveType::Png : pictures::SaveType::Bmp)};
  key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(boxes(2));
  ASSERT_EQ(record->boxes[1].prompt, QString::fromStdString(pictures::SavedText(saved)));

  key(Qt::Key_L, Qt::ControlModifier);
  ASSERT_TRUE(RawMessage(t.form()).isEmpty());
  record->open_answers = {saved};
  key(Qt::Key_O, Qt::ControlModifier);
  t.Find<QWidget>("txtPassword")->setFocus();
  TypeCharacters(t.Find<QWidget>("txtPassword"), password);
  key(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(boxes(3));
  EXPECT_EQ(record->boxes[2].prompt, Text(Notice::Retrieved));
  QString expected = typed;
  expected.replace(u'\n', QChar(0x2029));
  EXPECT_EQ(RawMessage(t.form()), expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Form1SealByKeyboard, ::testing::Values("sealed.bmp", "sealed.png"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(QString::fromLatin1(info.param).endsWith(QStringLiteral(".png")) ? "Png"
                                                                                                                 : "Bmp");
                         });

}  // namespace
}  // namespace quarrow::testing
