#include "FormTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

#include "window/MessageEditor.h"
#include "window/Viewport.h"

namespace quarrow::testing {

void ScriptedDialogs::ShowMessage(QWidget* parent, const QString& prompt, const QString& title,
                                  operations::BoxIcon icon) {
  record_->boxes.push_back({prompt, title, icon});
  if (record_->real_boxes) real_.ShowMessage(parent, prompt, title, icon);
}

window::UnsavedAnswer ScriptedDialogs::AskToSave(QWidget* parent, const QString& prompt, const QString& title) {
  record_->questions.push_back({prompt, title, operations::BoxIcon::Information});
  if (record_->real_boxes) real_.AskToSave(parent, prompt, title);
  if (record_->unsaved_answers.empty()) return window::UnsavedAnswer::Cancel;
  const window::UnsavedAnswer answer = record_->unsaved_answers.front();
  record_->unsaved_answers.pop_front();
  return answer;
}

QString ScriptedDialogs::OpenFileName(QWidget*, const QString& title, const QString& filter) {
  record_->opened.push_back({title, filter});
  if (record_->open_answers.empty()) return {};
  QString answer = record_->open_answers.front();
  record_->open_answers.pop_front();
  return answer;
}

window::SaveChoice ScriptedDialogs::SaveFileName(QWidget*, const QString& title,
                                                 const std::vector<window::SaveFilter>& types) {
  QStringList filters;
  for (const window::SaveFilter& t : types) filters.append(t.filter);
  record_->saved.push_back({title, filters.join(QStringLiteral(";;"))});
  if (record_->save_answers.empty()) return {};
  window::SaveChoice answer = record_->save_answers.front();
  record_->save_answers.pop_front();
  return answer;
}

QString ScriptedDialogs::SaveHiddenFileName(QWidget*, const QString&, const QString& proposed) {
  record_->hidden_file_proposals.push_back(proposed);
  if (record_->hidden_file_answers.empty()) return {};
  QString answer = record_->hidden_file_answers.front();
  record_->hidden_file_answers.pop_front();
  return answer;
}

FormUnderTest::FormUnderTest(std::shared_ptr<ScriptedDialogs::Record> record) {
  QApplication::setQuitOnLastWindowClosed(false);
  std::unique_ptr<window::Dialogs> dialogs;
  if (record) dialogs = std::make_unique<ScriptedDialogs>(std::move(record));
  form_ = std::make_unique<window::Form1>(std::move(dialogs), [ends = ends_] { ++*ends; });
  form_->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
}

FormUnderTest::~FormUnderTest() = default;

QPoint FormUnderTest::StripCentre(int index) {
  auto* label = Find<QLabel>(qPrintable(QStringLiteral("CommandButton%1").arg(index)));
  EXPECT_NE(label, nullptr);
  return label ? label->geometry().center() : QPoint();
}

void FormUnderTest::ClickStrip(int index) {
  const QPoint at = StripCentre(index);
  QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, at);
}

void FormUnderTest::PressStrip(int index, Qt::MouseButton button) {
  QTest::mousePress(form_->windowHandle(), button, {}, StripCentre(index));
}

void FormUnderTest::ReleaseStrip(int index, Qt::MouseButton button) {
  QTest::mouseRelease(form_->windowHandle(), button, {}, StripCentre(index));
}

void FormUnderTest::Type(const char* box, const QString& text) {
  auto* widget = Find<QWidget>(box);
  ASSERT_NE(widget, nullptr);
  for (const QChar ch : text) {
    if (ch == u'\n') {
      QTest::keyClick(widget, Qt::Key_Return);
    } else {
      QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
}

QColor FormUnderTest::Sample(QPoint at) { return QColor(form_->grab().toImage().pixel(at)); }

void PrepareLongRun(FormUnderTest& t) {
  t.form().Viewport().SetPicture(NoiseImage(1200, 1000, 7));
  t.Type("txtPassword", QStringLiteral("key"));
  t.Find<window::MessageEditor>("txtMessage")->setPlainText(QString(300000, u'm'));
}

QString RawMessage(window::Form1& form) {
  return form.findChild<window::MessageEditor*>(QStringLiteral("txtMessage"))->document()->toRawText();
}

}  // namespace quarrow::testing
