// Work the window keeps for the user: the question before a picture with an
// unsaved hidden message is lost, the password masked again after Clear
// Fields and every run, and the length label's whole count.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "FormTestSupport.h"
#include "ModalCloser.h"
#include "PictureFixtures.h"
#include "texts/TranslatedNotices.h"
#include "window/FormTexts.h"
#include "window/MessageEditor.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

using window::UnsavedAnswer;

QString Hidden() { return texts::NoticePrompt(operations::Notice::Hidden); }

class Form1Unsaved : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    record_ = std::make_shared<ScriptedDialogs::Record>();
    t_ = std::make_unique<FormUnderTest>(record_);
  }
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  // A picture with a freshly hidden message, not yet saved.
  void HideInAPicture() {
    t_->form().Viewport().SetPicture(NoiseImage(200, 100, 5));
    t_->Find<QLineEdit>("txtPassword")->setText(QStringLiteral("pw"));
    t_->Find<window::MessageEditor>("txtMessage")->setPlainText(QStringLiteral("note"));
    record_->boxes.clear();
    t_->ClickStrip(0);
    ASSERT_EQ(record_->boxes.size(), 1u);
    ASSERT_EQ(record_->boxes[0].prompt, Hidden());
    ASSERT_TRUE(t_->form().HoldsUnsavedMessage());
    record_->boxes.clear();
  }
  FormUnderTest& t() { return *t_; }

  QTemporaryDir dir_;
  std::shared_ptr<ScriptedDialogs::Record> record_;
  std::unique_ptr<FormUnderTest> t_;
};

enum class Leave { Exit, CloseBox, LoadPicture };

struct LeaveCase {
  const char* name;
  Leave leave;
  UnsavedAnswer answer;
  bool save_succeeds;  // for Save: the dialog gives a name (else it is cancelled)
  bool goes_on;        // the window closes, or the open dialog comes
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class Form1UnsavedQuestion : public Form1Unsaved, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(Form1UnsavedQuestion, AsksAndGoesOnOnlyWhenTheWorkIsSavedOrDiscarded) {
  const LeaveCase& c = GetParam();
  HideInAPicture();
  const QImage hidden = t().form().Viewport().Image().copy();
  record_->unsaved_answers = {c.answer};
  if (c.save_succeeds) record_->save_answers = {Path("kept.bmp")};
  switch (c.leave) {
    case Leave::Exit: t().ClickStrip(5); break;
    case Leave::CloseBox: t().form().windowHandle()->close(); break;
    case Leave::LoadPicture: t().ClickStrip(2); break;
  }
  ASSERT_EQ(record_->questions.size(), 1u);
  EXPECT_EQ(record_->questions[0].prompt, window::UnsavedPictureText());
  EXPECT_EQ(record_->questions[0].title, window::ProductTitle());
  EXPECT_EQ(record_->saved.size(), c.answer == UnsavedAnswer::Save ? 1u : 0u);
  EXPECT_EQ(QFileInfo::exists(Path("kept.bmp")), c.save_succeeds);
  if (c.save_succeeds) {
    QImage kept(Path("kept.bmp"));
    EXPECT_EQ(kept.convertToFormat(QImage::Format_RGB32), hidden);
  }
  const bool leaving = c.leave != Leave::LoadPicture;
  if (leaving) {
    EXPECT_EQ(t().ends(), c.goes_on ? 1 : 0);
    EXPECT_EQ(t().form().isVisible(), !c.goes_on);
    EXPECT_EQ(!record_->boxes.empty() && record_->boxes.back().prompt == window::FarewellText(), c.goes_on);
  } else {
    EXPECT_EQ(record_->opened.size(), c.goes_on ? 1u : 0u);
    EXPECT_EQ(t().ends(), 0);
  }
  if (!c.goes_on) {
    // Cancel, or a save that did not happen: everything as it was.
    EXPECT_TRUE(t().form().HoldsUnsavedMessage());
    EXPECT_EQ(t().form().Viewport().Image(), hidden);
    EXPECT_EQ(t().Find<QLineEdit>("txtPassword")->text(), "pw");
    EXPECT_EQ(RawMessage(t().form()), "note");
  }
}

const LeaveCase kLeaveCases[] = {
    {"ExitCancel", Leave::Exit, UnsavedAnswer::Cancel, false, false},
    {"ExitDiscard", Leave::Exit, UnsavedAnswer::Discard, false, true},
    {"ExitSave", Leave::Exit, UnsavedAnswer::Save, true, true},
    {"ExitSaveCancelled", Leave::Exit, UnsavedAnswer::Save, false, false},
    {"CloseBoxCancel", Leave::CloseBox, UnsavedAnswer::Cancel, false, false},
    {"CloseBoxDiscard", Leave::CloseBox, UnsavedAnswer::Discard, false, true},
    {"CloseBoxSave", Leave::CloseBox, UnsavedAnswer::Save, true, true},
    {"LoadCancel", Leave::LoadPicture, UnsavedAnswer::Cancel, false, false},
    {"LoadDiscard", Leave::LoadPicture, UnsavedAnswer::Discard, false, true},
    {"LoadSave", Leave::LoadPicture, UnsavedAnswer::Save, true, true},
    {"LoadSaveCancelled", Leave::LoadPicture, UnsavedAnswer::Save, false, false},
};

INSTANTIATE_TEST_SUITE_P(Ways, Form1UnsavedQuestion, ::testing::ValuesIn(kLeaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form1Unsaved, ASaveThatFailsGoesNoFurther) {
  HideInAPicture();
  record_->unsaved_answers = {UnsavedAnswer::Save};
  record_->save_answers = {Path("no-such-folder/kept.bmp")};
  t().ClickStrip(5);
  ASSERT_EQ(record_->boxes.size(), 1u);
  EXPECT_EQ(record_->boxes[0].title, window::ErrorTitle());
  EXPECT_EQ(t().ends(), 0);
  EXPECT_TRUE(t().form().HoldsUnsavedMessage());
}

TEST_F(Form1Unsaved, NothingIsAskedWithoutUnsavedWork) {
  // No picture, a picture without a Hide, a failed Hide, a saved Hide, a
  // newly loaded picture: the flows stay as they were.
  const QString cover = Path("cover.bmp");
  ASSERT_TRUE(NoiseImage(200, 100, 6).save(cover, "BMP"));
  record_->open_answers = {cover};
  t().ClickStrip(2);
  ASSERT_TRUE(t().form().Viewport().HasPicture());
  t().ClickStrip(0);  // blank fields
  EXPECT_FALSE(t().form().HoldsUnsavedMessage());
  t().ClickStrip(2);  // open dialog, cancelled
  HideInAPicture();
  record_->save_answers = {Path("saved.bmp")};
  t().ClickStrip(3);
  EXPECT_FALSE(t().form().HoldsUnsavedMessage());
  t().ClickStrip(1);  // UnHide changes no pixel
  EXPECT_FALSE(t().form().HoldsUnsavedMessage());
  HideInAPicture();
  record_->open_answers = {cover};
  record_->unsaved_answers = {UnsavedAnswer::Discard};
  t().ClickStrip(2);
  EXPECT_EQ(record_->questions.size(), 1u);
  EXPECT_FALSE(t().form().HoldsUnsavedMessage()) << "the hidden message went with the old picture";
  record_->boxes.clear();
  t().ClickStrip(5);
  EXPECT_EQ(record_->questions.size(), 1u);
  ASSERT_EQ(record_->boxes.size(), 1u);
  EXPECT_EQ(record_->boxes[0].prompt, window::FarewellText());
  EXPECT_EQ(t().ends(), 1);
}

TEST_F(Form1Unsaved, ADroppedPictureAsksToo) {
  HideInAPicture();
  const QString other = Path("other.bmp");
  ASSERT_TRUE(NoiseImage(50, 40, 8).save(other, "BMP"));
  record_->unsaved_answers = {UnsavedAnswer::Cancel, UnsavedAnswer::Discard};
  for (const bool expect_loaded : {false, true}) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(other)});
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&t().form(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&t().form(), &drop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return record_->questions.size() == (expect_loaded ? 2u : 1u); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(t().form().Viewport().Image().size() == QSize(50, 40), expect_loaded);
  }
}

TEST_F(Form1Unsaved, TheRealQuestionHasItsButtonsIconAndTitle) {
  HideInAPicture();
  record_->real_boxes = true;
  QStringList buttons;
  int icon = 0;
  QString title;
  ModalCloser closer([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    icon = box->icon();
    title = box->windowTitle();
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Save));
    QTest::keyClick(box, Qt::Key_Escape);  // Escape is Cancel
  });
  record_->unsaved_answers = {UnsavedAnswer::Cancel};
  t().ClickStrip(5);
  ASSERT_EQ(closer.Seen().size(), 1u);
  EXPECT_EQ(closer.Seen()[0].text, window::UnsavedPictureText());
  EXPECT_EQ(title, window::ProductTitle());
  EXPECT_EQ(icon, QMessageBox::Question);
  buttons.sort();
  QStringList expected_buttons = {window::CancelButtonText(), window::DiscardButtonText(), window::SaveButtonText()};
  expected_buttons.sort();
  EXPECT_EQ(buttons, expected_buttons);
  EXPECT_EQ(t().ends(), 0);
}

// The password shown by its toggle, then masked again by what follows.
struct MaskCase {
  const char* name;
  int command;  // strip index
  bool with_picture;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class Form1PasswordMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Form1PasswordMask, IsMaskedAgainAfterward) {
  const MaskCase& c = GetParam();
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  record->unsaved_answers = {UnsavedAnswer::Discard};
  if (c.with_picture) t.form().Viewport().SetPicture(NoiseImage(200, 100, 9));
  t.Type("txtPassword", QStringLiteral("visible"));
  t.Type("txtMessage", QStringLiteral("text"));
  auto* password = t.Find<QLineEdit>("txtPassword");
  auto* toggle = password->findChild<QAction*>(QStringLiteral("PasswordToggle"));
  toggle->trigger();
  ASSERT_EQ(password->echoMode(), QLineEdit::Normal);
  t.ClickStrip(c.command);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(toggle->isChecked());
}

const MaskCase kMaskCases[] = {
    {"ClearFields", 6, true},          {"HideDone", 0, true},    {"HideWithoutPicture", 0, false},
    {"UnhideFindingNothing", 1, true}, {"UnhideWithoutPicture", 1, false},
};

INSTANTIATE_TEST_SUITE_P(Ends, Form1PasswordMask, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the label shows all of its text: on one line within its width,
// or broken at spaces into lines that all fit.
bool ShowsWhole(const QLabel* label) {
  const QFontMetrics metrics(label->font());
  if (!label->wordWrap()) return metrics.horizontalAdvance(label->text()) <= label->width();
  const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
  return needed.width() <= label->width() && needed.height() <= label->height();
}

TEST(Form1WholeCount, TheLengthLabelShowsEveryDigitWithinTheFreeSpace) {
  FormUnderTest t;
  auto* label = t.Find<QLabel>("lblTextLength");
  auto* message = t.Find<window::MessageEditor>("txtMessage");
  // Lines of 998 letters and a break: 1000 characters a line.
  const auto lines = [](int count) {
    QString text;
    text.reserve(qsizetype{count} * 999);
    for (int i = 0; i < count; ++i) text += QString(998, u'a') + u'\n';
    return text;
  };
  struct Case {
    std::int64_t length;
    QString text;
  };
  const Case cases[] = {
      {5, QStringLiteral("ab\nc")},
      {999999, QString(999999, u'b')},
      {1000000, lines(1000)},
      {10000000, lines(10000)},
      {0, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    message->setPlainText(c.text);
    EXPECT_EQ(label->text(), window::LengthText(c.length));
    EXPECT_TRUE(ShowsWhole(label));
    // Within the free space: left of the message box, above Clear Fields.
    EXPECT_EQ(label->geometry().topLeft(), QPoint(24, 432));
    EXPECT_LT(label->geometry().right(), 160);
    EXPECT_LT(label->geometry().bottom(), 464);
  }
  // A short count keeps the design's place exactly.
  EXPECT_EQ(label->geometry(), QRect(24, 432, 121, 17));
}

TEST(Form1WholeCount, TheLargestCapacityFits) {
  // The largest capacity has eight digits, as wide as any other eight.
  FormUnderTest t;
  auto* label = t.Find<QLabel>("lblTextLength");
  const QFontMetrics metrics(label->font());
  EXPECT_EQ(metrics.horizontalAdvance(window::LengthText(89478463)),
            metrics.horizontalAdvance(window::LengthText(10000000)));
}

}  // namespace
}  // namespace quarrow::testing
