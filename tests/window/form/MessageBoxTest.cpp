// The message box (txtMessage): long messages of either shape go through the
// window and come back exactly; the length it counts, the rows it shows and
// its undo steps stay right through any sequence of edits; what it gives the
// clipboard and assistive technology is the text.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <random>

#include "FormTestSupport.h"
#include "ModalCloser.h"
#include "PictureFixtures.h"
#include "texts/TranslatedNotices.h"
#include "window/FormTexts.h"
#include "window/MessageEditor.h"
#include "window/MessageRows.h"
#include "window/MessageText.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

using window::MessageEditor;
using window::MessageRows;

QString Hidden() { return texts::NoticePrompt(operations::Notice::Hidden); }
QString Retrieved() { return texts::NoticePrompt(operations::Notice::Retrieved); }

// Characters of the code page, a no-break space and the euro sign among
// them; never "#".
const QString kAlphabet = QStringLiteral("abcXYZ019+/= \u00A0\u20AC\u00E9\u00FF~");

QString Letters(qsizetype count, unsigned seed) {
  std::mt19937 random(seed);
  QString text(count, Qt::Uninitialized);
  for (qsizetype i = 0; i < count; ++i) text[i] = kAlphabet.at(static_cast<qsizetype>(random() % kAlphabet.size()));
  return text;
}

QString Raw(QString text) { return text.replace(u'\n', QChar::ParagraphSeparator); }

MessageEditor* Box(FormUnderTest& t) { return t.Find<MessageEditor>("txtMessage"); }

// Presses the platform's first key combination for a standard key.
void Press(QWidget* widget, QKeySequence::StandardKey key) {
  const QKeyCombination keys = QKeySequence::keyBindings(key).value(0)[0];
  QTest::keyClick(widget, keys.key(), keys.keyboardModifiers());
}

struct Shape {
  const char* name;
  QString text;  // as pasted, "\n" for each line break
};

// Over a million characters in one line; and many lines, empty ones, a line
// the box wraps in its view and a last line without a break.
std::vector<Shape> LongShapes() {
  QString lines;
  std::mt19937 random(11);
  unsigned seed = 0;
  while (lines.size() < 1'050'000) {
    const int length = random() % 5 == 0 ? 0 : static_cast<int>(random() % 150);
    lines += Letters(length, ++seed) + u'\n';
    if (seed == 300) lines += Letters(20'000, 999) + u'\n';
  }
  lines += QStringLiteral("end");
  return {{"OneLine", Letters(1'100'000, 5)}, {"ManyLines", lines}};
}

void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class LongMessage : public ::testing::TestWithParam<Shape> {};

TEST_P(LongMessage, GoesThroughHideSaveLoadUnhideExactly) {
  const Shape& shape = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString cover = QDir(dir.path()).filePath("cover.bmp");
  ASSERT_TRUE(NoiseImage(1900, 1800, 16).save(cover, "BMP"));
  auto record = std::make_shared<ScriptedDialogs::Record>();
  record->real_boxes = true;
  ModalCloser closer;
  FormUnderTest t(record);
  record->open_answers = {cover};
  t.ClickStrip(2);
  t.Type("txtPassword", QStringLiteral("key"));

  // Pasted, as long texts come.
  QGuiApplication::clipboard()->setText(shape.text);
  Box(t)->setFocus();
  Press(Box(t), QKeySequence::Paste);
  const QString kept = Raw(shape.text);
  ASSERT_EQ(RawMessage(t.form()), kept);
  const std::int64_t length = window::MessageLength(kept);
  ASSERT_GT(length, 1'000'000);
  const QString label = window::LengthText(length);
  EXPECT_EQ(t.Find<QLabel>("lblTextLength")->text(), label);

  t.ClickStrip(0);
  record->save_answers = {QDir(dir.path()).filePath("secret")};
  t.ClickStrip(3);
  ASSERT_EQ(record->boxes.size(), 2u);
  EXPECT_EQ(record->boxes[0].prompt, Hidden());

  record->open_answers = {QDir(dir.path()).filePath("secret.bmp")};
  t.ClickStrip(6);
  t.ClickStrip(2);
  t.Type("txtPassword", QStringLiteral("key"));
  ASSERT_TRUE(RawMessage(t.form()).isEmpty());
  t.ClickStrip(1);
  ASSERT_EQ(record->boxes.size(), 3u);
  EXPECT_EQ(record->boxes[2].prompt, Retrieved());
  EXPECT_EQ(RawMessage(t.form()), kept);
  EXPECT_EQ(t.Find<QLabel>("lblTextLength")->text(), label);
  EXPECT_EQ(closer.Seen().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LongMessage, ::testing::ValuesIn(LongShapes()),
                         [](const auto& info) { return std::string(info.param.name); });

// What the rows of a document must be, worked out from its text alone.
int ExpectedRows(const QString& raw, int row_length) {
  int rows = 0;
  for (const QString& line : raw.split(QChar::ParagraphSeparator)) {
    if (line.size() <= MessageRows::kLongLine) {
      ++rows;
      continue;
    }
    int start = 0;
    while (start < line.size()) {
      ++rows;
      start += row_length;
      if (start < line.size() && line.at(start).isLowSurrogate() && line.at(start - 1).isHighSurrogate()) ++start;
    }
  }
  return rows;
}

TEST(MessageRows, ALineLongerThanTheLimitShowsInRowsThatNeverSplitAPair) {
  struct Case {
    const char* name;
    QString text;
    int rows;  // with rows of 100 characters
  };
  const QString pair = QStringLiteral("\U0001F600");
  const QString limit(MessageRows::kLongLine, u'a');
  const Case cases[] = {
      {"AtTheLimit", limit, 1},
      {"OneMore", limit + u'a', 41},
      {"Exact", QString(4200, u'a'), 42},
      {"PairAcrossTheLastBoundary", QString(4199, u'a') + pair, 42},
      {"PairAcrossABoundaryEndingTheLine", QString(4099, u'a') + pair, 41},
      {"ShortLinesAround", QStringLiteral("a\n") + limit + u'b' + QStringLiteral("\n\nz"), 1 + 41 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTextDocument document;
    document.setPlainText(c.text);
    const MessageRows rows(document, 100);
    EXPECT_EQ(rows.Count(), c.rows);
    EXPECT_EQ(ExpectedRows(document.toRawText(), 100), c.rows);
    // Every position belongs to a row that holds it, and no row starts
    // between the halves of a pair.
    for (int p = 0; p < document.characterCount(); p += 7) {
      const MessageRows::Row row = rows.Of(p);
      EXPECT_LE(row.start, p);
      EXPECT_LE(p, row.end);
      EXPECT_EQ(rows.At(row.index).start, row.start);
      EXPECT_FALSE(document.characterAt(row.start).isLowSurrogate() &&
                   document.characterAt(row.start - 1).isHighSurrogate());
    }
  }
}

// A long random run of edits of every kind, with long lines coming and going:
// after each one the count, the rows and the cursor's row are what the text
// alone says they are.
TEST(MessageBox, CountAndRowsFollowEveryEdit) {
  FormUnderTest t;
  MessageEditor* box = Box(t);
  box->setFocus();
  const QString pair = QStringLiteral("\U0001F600");
  box->setPlainText(Letters(4000, 1) + u'\n' + Letters(4150, 2) + u'\n' + QStringLiteral("short") + pair + u'\n' +
                    Letters(9000, 3) + QChar(0x2028) + QStringLiteral("tail"));
  std::mt19937 random(2024);
  const auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 400; ++step) {
    const int last = box->document()->characterCount() - 1;
    const int at = any(last + 1);
    switch (any(9)) {
      case 0:
        box->SetSelection(at, at);
        box->insertPlainText(Letters(1 + any(300), static_cast<unsigned>(step)));
        break;
      case 1:
        box->SetSelection(at, at);
        box->insertPlainText(any(2) ? QStringLiteral("\n") : pair);
        break;
      case 2:
        box->SetSelection(at, std::min(last, at + 1 + any(400)));
        QTest::keyClick(box, Qt::Key_Delete);
        break;
      case 3:
        box->SetSelection(at, at);
        for (int i = any(5); i >= 0; --i) QTest::keyClick(box, Qt::Key_Backspace);
        break;
      case 4:
        box->SetSelection(at, at);
        QTest::keyClicks(box, QStringLiteral("typed"));
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        break;
      case 5:
        Press(box, QKeySequence::Undo);
        break;
      case 6:
        Press(box, QKeySequence::Redo);
        break;
      case 7:
        box->SetSelection(at, at);
        QTest::keyClick(box, any(2) ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(box, any(2) ? Qt::Key_End : Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Delete);
        break;
      default:
        // A line separator put in by the document itself, not the box.
        QTextCursor(box->document()).insertText(QString(QChar(0x2028)));
        break;
    }
    const QString raw = box->document()->toRawText();
    ASSERT_EQ(box->MessageLength(), window::MessageLength(raw)) << "step " << step;
    ASSERT_EQ(box->RowCount(), ExpectedRows(raw, box->RowLength())) << "step " << step;
    const MessageRows fresh(*box->document(), box->RowLength());
    for (int probe = 0; probe < 5; ++probe) {
      const int p = any(box->document()->characterCount());
      box->SetSelection(p, p);
      ASSERT_EQ(box->CursorRow(), fresh.Of(p).index) << "step " << step << " position " << p;
    }
  }
}

TEST(MessageBox, KeysMoveThroughTheRowsOfALongLine) {
  FormUnderTest t;
  MessageEditor* box = Box(t);
  box->setFocus();
  const QString line = Letters(10'000, 8);
  box->setPlainText(QStringLiteral("top\n") + line + QStringLiteral("\nbottom"));
  const int start = 4;
  const qsizetype k = box->RowLength();
  ASSERT_GT(k, 16);
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(box->CursorPosition(), start);
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(box->CursorPosition(), start + k);
  // End stays on its row; what is typed there ends that row.
  QTest::keyClick(box, Qt::Key_End);
  EXPECT_EQ(box->CursorPosition(), start + 2 * k);
  EXPECT_EQ(box->CursorRow(), 2);
  QTest::keyClicks(box, QStringLiteral("#"));
  EXPECT_EQ(box->document()->toRawText().mid(start + 2 * k, 1), "#");
  QTest::keyClick(box, Qt::Key_Home);
  EXPECT_EQ(box->CursorPosition(), start + 2 * k);
  QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(box->CursorPosition(), box->document()->characterCount() - 1);
  EXPECT_EQ(box->CursorRow(), box->RowCount() - 1);
  EXPECT_GE(box->CursorRow(), box->TopRow());
  QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(box->TopRow(), 0);
  EXPECT_EQ(box->SelectedText(), box->document()->toRawText());
  // The text keeps no break where a row ends.
  EXPECT_EQ(window::MessageFromDocument(box->document()->toRawText()),
            "top\r\n" + line.left(2 * k).toStdString() + "#" + line.mid(2 * k).toStdString() + "\r\nbottom");
}

// Typing on the widest line, with the cursor in view, leaves the view where
// it is: the line's new width is known before the scroll range follows.
TEST(MessageBox, TypingOnTheWidestLineKeepsTheViewStill) {
  FormUnderTest t;
  MessageEditor* box = Box(t);
  box->setFocus();
  box->setPlainText(Letters(2000, 5) + QStringLiteral("\nshort"));
  QTest::keyClick(box, Qt::Key_End);
  for (int i = 0; i < 5; ++i) QTest::keyClick(box, Qt::Key_Left);
  QScrollBar* horizontal = box->horizontalScrollBar();
  const int value = horizontal->value();
  ASSERT_GT(value, 0);
  for (const char* letter : {"w", "m", "i"}) {
    QTest::keyClicks(box, QString::fromLatin1(letter));
    EXPECT_EQ(horizontal->value(), value) << "after typing " << letter;
  }
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(horizontal->value(), value);
}

TEST(MessageBox, TheMouseSetsTheCursorAndSelectsByCharacterWordAndLine) {
  FormUnderTest t;
  MessageEditor* box = Box(t);
  box->setPlainText(QStringLiteral("hello world\nsecond line"));
  QWidget* view = box->viewport();
  const QFontMetrics metrics(box->font());
  // Rows start 4 pixels in, one line spacing apart.
  const auto at = [&](const QString& before, int row) {
    return QPoint(4 + metrics.horizontalAdvance(before), 4 + row * metrics.lineSpacing() + metrics.lineSpacing() / 2);
  };
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 20, at({}, 1).y()));
  EXPECT_EQ(box->CursorPosition(), 23);
  EXPECT_TRUE(box->hasFocus());
  QTest::mouseClick(view, Qt::LeftButton, {}, at(QStringLiteral("sec"), 1) + QPoint(1, 0));
  EXPECT_EQ(box->CursorPosition(), 15);
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at(QStringLiteral("hel"), 0) + QPoint(1, 0));
  EXPECT_EQ(box->SelectedText(), "lo world\u2029sec");

  // Pressed outside the selection a drag selects; inside, it would drag the
  // selected text.
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 20, at({}, 1).y()));
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(2, at({}, 1).y()));
  QTest::mouseMove(view, at(QStringLiteral("hello"), 0));
  QTest::mouseRelease(view, Qt::LeftButton, {}, at(QStringLiteral("hello"), 0));
  EXPECT_EQ(box->SelectedText(), " world\u2029");
  EXPECT_EQ(box->CursorPosition(), 5);

  QTest::mouseDClick(view, Qt::LeftButton, {}, at(QStringLiteral("hello wo"), 0));
  EXPECT_EQ(box->SelectedText(), "world");
  QTest::mouseClick(view, Qt::LeftButton, {}, at(QStringLiteral("hello wo"), 0));
  EXPECT_EQ(box->SelectedText(), "hello world\u2029");
}

TEST(MessageBox, RunsOfTypingDeletingAndBackspacingAreOneUndoStepEach) {
  FormUnderTest t;
  MessageEditor* box = Box(t);
  box->setFocus();
  QTest::keyClicks(box, QStringLiteral("hello world"));
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClick(box, Qt::Key_Home);
  QTest::keyClick(box, Qt::Key_Delete);
  QTest::keyClick(box, Qt::Key_Delete);
  QTest::keyClick(box, Qt::Key_Return);
  const QString steps[] = {"\u2029llo wor", "llo wor", "hello wor", "hello world", ""};
  EXPECT_EQ(RawMessage(t.form()), steps[0]);
  for (std::size_t i = 1; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    Press(box, QKeySequence::Undo);
    EXPECT_EQ(RawMessage(t.form()), steps[i]);
  }
  Press(box, QKeySequence::Redo);
  EXPECT_EQ(RawMessage(t.form()), "hello world");
  EXPECT_EQ(box->CursorPosition(), 11);
}

TEST(MessageBox, CopyAndPasteKeepTheTextAndALineSeparatorBecomesABreak) {
  FormUnderTest t;
  MessageEditor* box = Box(t);
  box->setFocus();
  const QString text = QStringLiteral("a\u00A0b\n\n\u20AC \U0001F600\tz");
  box->setPlainText(text);
  Press(box, QKeySequence::SelectAll);
  Press(box, QKeySequence::Copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
  QTest::keyClick(box, Qt::Key_Delete);
  EXPECT_TRUE(box->document()->isEmpty());
  Press(box, QKeySequence::Paste);
  Press(box, QKeySequence::Paste);
  EXPECT_EQ(RawMessage(t.form()), Raw(text + text));
  EXPECT_EQ(t.Find<QLabel>("lblTextLength")->text(), window::LengthText(24));

  QGuiApplication::clipboard()->setText(QStringLiteral("x\u2028y"));
  box->setPlainText(QString());
  Press(box, QKeySequence::Paste);
  EXPECT_EQ(RawMessage(t.form()), "x\u2029y");
  EXPECT_EQ(window::MessageFromDocument(RawMessage(t.form())), "x\r\ny");
  EXPECT_EQ(t.Find<QLabel>("lblTextLength")->text(), window::LengthText(4));
}

TEST(MessageBox, AssistiveTechnologySeesAnEditableText) {
  FormUnderTest t;
  MessageEditor* box = Box(t);
  box->setPlainText(QStringLiteral("one\ntwo \u00A0"));
  box->SetSelection(4, 7);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::EditableText);
  EXPECT_TRUE(accessible->state().editable);
  EXPECT_TRUE(accessible->state().multiLine);
  EXPECT_EQ(accessible->text(QAccessible::Value), "one\ntwo \u00A0");
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), 9);
  EXPECT_EQ(text->cursorPosition(), 7);
  int start = 0;
  int end = 0;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 7);
  ASSERT_NE(accessible->editableTextInterface(), nullptr);
  accessible->editableTextInterface()->insertText(3, QStringLiteral("!"));
  EXPECT_EQ(RawMessage(t.form()), "one!\u2029two \u00A0");
}

}  // namespace
}  // namespace quarrow::testing
