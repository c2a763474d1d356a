// Files as payload in the window: chosen through "Hide a File..." (its
// shortcut and the message box's context menu) or dropped on the message
// box, shown by name and size, dropped by Clear Fields, hidden sealed, and
// saved from UnHide through the save dialog without ever writing through a
// link or over a file the dialog did not offer to replace.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <random>

#include "FormTestSupport.h"
#include "operations/NoticeTable.h"
#include "pictures/QImageSurface.h"
#include "pictures/SavePicture.h"
#include "seal/HiddenWell.h"
#include "window/FormTexts.h"
#include "window/MessageEditor.h"

namespace quarrow::testing {
namespace {

using operations::Notice;
namespace fs = std::filesystem;

QString Text(Notice notice) { return QString::fromStdString(operations::NoticeText(notice).prompt); }

QByteArray RandomBytes(int n, unsigned seed) {
  std::mt19937 gen(seed);
  QByteArray out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

template <typename Condition>
bool WaitFor(Condition condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class Form1File : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(NoiseImage(200, 150, 9).save(Path("cover.png"), "PNG"));
    ASSERT_TRUE(t_.form().LoadPictureFile(Path("cover.png")));
    QDir(dir_.path()).mkdir(QStringLiteral("out"));
  }
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  QString Put(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  QByteArray Read(const QString& path) const {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }
  QString Shown(const QString& name, qint64 size) const {
    return QCoreApplication::translate("Form1", "File to hide: %1 (%2 bytes)").arg(name, QLocale().toString(size));
  }
  // Hides what is chosen, saves the picture as path, loads it again and
  // runs UnHide with the same password.
  void HideSaveLoadUnhide(const QString& saved_as) {
    t_.Type("txtPassword", QStringLiteral("file key"));
    t_.ClickStrip(0);
    ASSERT_FALSE(record_->boxes.empty());
    ASSERT_EQ(record_->boxes.back().prompt, Text(Notice::Hidden));
    EXPECT_TRUE(t_.form().HoldsUnsavedMessage());
    record_->save_answers = {window::SaveChoice(saved_as, saved_as.endsWith(QStringLiteral(".png"))
                                                              ? pictures::SaveType::Png
                                                              : pictures::SaveType::Bmp)};
    t_.ClickStrip(3);
    ASSERT_TRUE(t_.form().LoadPictureFile(saved_as));
    t_.ClickStrip(6);
    t_.Type("txtPassword", QStringLiteral("file key"));
    t_.ClickStrip(1);
  }

  QTemporaryDir dir_;
  std::shared_ptr<ScriptedDialogs::Record> record_ = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t_{record_};
};

TEST_F(Form1File, BinaryFilesWithAnyNameRoundTripThroughBmpAndPng) {
  const QString name = QStringLiteral("clé € Ж.bin");
  const QByteArray bytes = RandomBytes(600, 3);
  Put(name, bytes);
  for (const char* picture : {"hidden.png", "hidden.bmp"}) {
    SCOPED_TRACE(picture);
    record_->boxes.clear();
    QFile::remove(Path("out/" + name));
    t_.ClickStrip(6);
    // Chosen by its shortcut, as a keyboard user would.
    record_->open_answers = {Path(name)};
    t_.form().activateWindow();
    QTest::keyClick(&t_.form(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(RawMessage(t_.form()), Shown(name, bytes.size()));
    HideSaveLoadUnhide(Path(QString::fromLatin1(picture)));
    ASSERT_EQ(record_->hidden_file_proposals.back(), name);
    // The dialog cancelled: nothing saved, and no success told.
    EXPECT_NE(record_->boxes.back().prompt, Text(Notice::Retrieved));
    EXPECT_FALSE(QFile::exists(Path("out/" + name)));

    record_->hidden_file_answers = {Path("out/" + name)};
    t_.ClickStrip(1);
    EXPECT_EQ(record_->boxes.back().prompt, Text(Notice::Retrieved)) << record_->boxes.back().prompt.toStdString();
    EXPECT_EQ(Read(Path("out/" + name)), bytes);
  }
}

TEST_F(Form1File, TheMenuEntryIsThereAndClearFieldsDropsTheFile) {
  auto* box = t_.Find<window::MessageEditor>("txtMessage");
  ASSERT_NE(box, nullptr);
  QContextMenuEvent menu_event(QContextMenuEvent::Keyboard, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(box, &menu_event);
  ASSERT_TRUE(WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QAction* entry = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->objectName() == QStringLiteral("HideFileAction")) entry = a;
  }
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text(), QCoreApplication::translate("Form1", "Hide a File..."));
  EXPECT_EQ(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
  menu->close();

  Put("a.txt", "abc");
  record_->open_answers = {Path("a.txt")};
  entry->trigger();
  ASSERT_EQ(RawMessage(t_.form()), Shown("a.txt", 3));
  t_.ClickStrip(6);
  EXPECT_TRUE(RawMessage(t_.form()).isEmpty());
  // With the file gone, Hide is a message's Hide again: blank, refused.
  t_.Type("txtPassword", QStringLiteral("k"));
  t_.ClickStrip(0);
  ASSERT_FALSE(record_->boxes.empty());
  EXPECT_EQ(record_->boxes.back().prompt, Text(Notice::FieldsBlank));

  // The shortcut reaches the action from inside either box too.
  for (const char* focused : {"txtMessage", "txtPassword"}) {
    SCOPED_TRACE(focused);
    t_.form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t_.form()));
    auto* widget = t_.Find<QWidget>(focused);
    widget->setFocus();
    const std::size_t asked = record_->opened.size();
    QTest::keyClick(widget, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(record_->opened.size(), asked + 1);
    EXPECT_EQ(record_->opened.back().title, QCoreApplication::translate("Form1", "Choose the File to Hide"));
  }

  // A cancelled choice or a folder changes nothing.
  record_->open_answers = {QString(), Path("out")};
  entry->trigger();
  entry->trigger();
  EXPECT_TRUE(RawMessage(t_.form()).isEmpty());
  EXPECT_EQ(record_->boxes.back().title, window::ErrorTitle());
}

TEST_F(Form1File, AFileDroppedOnTheMessageBoxIsTheFileToHide) {
  Put("dropped.txt", "dropped bytes");
  auto* box = t_.Find<window::MessageEditor>("txtMessage");
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Path("dropped.txt"))});
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(box->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(box->viewport(), &drop);
  ASSERT_TRUE(WaitFor([&] { return RawMessage(t_.form()) == Shown("dropped.txt", 13); }));
  // Typing takes the text again.
  t_.Type("txtMessage", QStringLiteral("x"));
  t_.Type("txtPassword", QStringLiteral("k"));
  t_.ClickStrip(0);
  EXPECT_EQ(record_->boxes.back().prompt, Text(Notice::Hidden));
  t_.ClickStrip(6);
  t_.Type("txtPassword", QStringLiteral("k"));
  t_.ClickStrip(1);
  EXPECT_TRUE(record_->hidden_file_proposals.empty());
}

TEST_F(Form1File, ALinkAtTheChosenNameIsLeftAsItWas) {
  Put("key.pem", "secret key");
  record_->open_answers = {Path("key.pem")};
  QTest::keyClick(&t_.form(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  HideSaveLoadUnhide(Path("k.png"));
  Put("victim", "victim's bytes");
  const std::string link = Path("out/key.pem").toStdString();
  fs::create_symlink(Path("victim").toStdString(), link);
  record_->hidden_file_answers = {Path("out/key.pem")};
  const std::size_t boxes = record_->boxes.size();
  t_.ClickStrip(1);
  ASSERT_EQ(record_->boxes.size(), boxes + 1);
  EXPECT_EQ(record_->boxes.back().title, window::ErrorTitle());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link).string(), Path("victim").toStdString());
  EXPECT_EQ(Read(Path("victim")), "victim's bytes");
}

TEST_F(Form1File, AStoredNameThatCannotBeKeptIsToldAndReplaced) {
  struct Case {
    std::string stored;
    QString proposed;
    const char* told;
  };
  for (const Case& c : {Case{"../../.bashrc", QStringLiteral("quarrow-file"),
                             "The hidden file's stored name cannot be used; \"quarrow-file\" is proposed in its place."},
                        Case{"/etc/cron.d/job", QStringLiteral("job"),
                             "The hidden file's stored name held folders; only its last part is proposed."}}) {
    SCOPED_TRACE(c.stored);
    std::string record("\x01\x00", 2);
    record += static_cast<char>(c.stored.size());
    record += c.stored;
    record += std::string("\x04\0\0\0\0\0\0\0", 8) + "evil";
    QImage image = NoiseImage(200, 150, 4).convertToFormat(QImage::Format_RGB32);
    pictures::QImageSurface surface(image);
    std::vector<codec::PixelWord> copy;
    const seal::WellPlan plan = seal::PlanWell(seal::PixelsOf(surface, copy), record, "file key");
    ASSERT_TRUE(plan.ok());
    seal::ApplyWell(surface, plan.changes);
    ASSERT_TRUE(pictures::SavePicture(image, Path("crafted.png"), pictures::SaveType::Png).ok());
    ASSERT_TRUE(t_.form().LoadPictureFile(Path("crafted.png")));
    t_.ClickStrip(6);
    t_.Type("txtPassword", QStringLiteral("file key"));
    record_->boxes.clear();
    record_->hidden_file_answers = {Path("out/") + c.proposed};
    t_.ClickStrip(1);
    ASSERT_EQ(record_->boxes.size(), 2u);
    EXPECT_EQ(record_->boxes[0].prompt, QCoreApplication::translate("Form1", c.told));
    EXPECT_EQ(record_->boxes[1].prompt, Text(Notice::Retrieved));
    EXPECT_EQ(record_->hidden_file_proposals.back(), c.proposed);
    EXPECT_EQ(Read(Path("out/") + c.proposed), "evil");
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    QFile::remove(Path("out/") + c.proposed);
  }
}

}  // namespace
}  // namespace quarrow::testing
