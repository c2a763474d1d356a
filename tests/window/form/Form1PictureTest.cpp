// Hide, UnHide, Load Picture and Save Picture As through real clicks on the
// strip: with the real boxes, with dialogs scripted through the window's
// dialog seam, and through the real non-native file dialog.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cerrno>

#include "FormTestSupport.h"
#include "LoadErrorTexts.h"
#include "PictureFixtures.h"
#include "ModalCloser.h"
#include "codec/PasswordShift.h"
#include "pictures/SavePicture.h"
#include "texts/TranslatedNotices.h"
#include "window/FormTexts.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

using operations::BoxIcon;
using quarrow::testing::ReadAll;

QString Hidden() { return texts::NoticePrompt(operations::Notice::Hidden); }
QString Retrieved() { return texts::NoticePrompt(operations::Notice::Retrieved); }
QString NoMessage() { return texts::NoticePrompt(operations::Notice::NoHiddenMessage); }
QString Saved(const QString& path) { return QString::fromStdString(pictures::SavedText(path)); }
// The save dialog's types, as QFileDialog takes them.
QString SaveFilters() { return window::SaveDialogFilter() + QStringLiteral(";;") + window::SavePngDialogFilter(); }

// Typed with a no-break space, the euro sign, an accented letter and line
// breaks (one of them doubled); as the document keeps it, each break is a
// paragraph separator.
const QString kTyped = QStringLiteral("a\u00A0b \u20AC\n\u00E9\n\nz");
const QString kKept = QStringLiteral("a\u00A0b \u20AC\u2029\u00E9\u2029\u2029z");

TEST(Form1HideUnhide, RealBoxesReadBackExactlyWhatWasTyped) {
  FormUnderTest t;
  ModalCloser closer;
  const QImage cover = NoiseImage(50, 40, 7);
  t.form().Viewport().SetPicture(cover);
  t.Type("txtPassword", QStringLiteral(" key "));
  t.Type("txtMessage", kTyped);
  ASSERT_EQ(RawMessage(t.form()), kKept);
  EXPECT_EQ(t.Find<QLabel>("lblTextLength")->text(), window::LengthText(13));

  t.ClickStrip(0);
  ASSERT_TRUE(closer.WaitFor(1));
  EXPECT_EQ(closer.Seen()[0].text, Hidden());
  EXPECT_EQ(closer.Seen()[0].title, window::ProductTitle());
  EXPECT_EQ(closer.Seen()[0].icon, QMessageBox::Information);
  EXPECT_NE(t.form().Viewport().Image(), cover);
  EXPECT_EQ(t.form().Progress().value, 0);
  EXPECT_EQ(t.form().Progress().max, 13 + 22);

  t.ClickStrip(6);
  t.Type("txtPassword", QStringLiteral(" key "));
  t.ClickStrip(1);
  ASSERT_TRUE(closer.WaitFor(2));
  EXPECT_EQ(closer.Seen()[1].text, Retrieved());
  EXPECT_EQ(RawMessage(t.form()), kKept);
  EXPECT_EQ(t.Find<QLabel>("lblTextLength")->text(), window::LengthText(13));
  EXPECT_EQ(closer.Seen().size(), 2u);
}

class Form1Files : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  QString WriteBmp(const QString& name, const QImage& image) const {
    const QString path = Path(name);
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
  }
  QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files); }

  QTemporaryDir dir_;
};

TEST_F(Form1Files, LoadShowsThePictureAndItsCapacity) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  record->open_answers = {WriteBmp("wide.bmp", NoiseImage(640, 480, 7))};
  t.ClickStrip(2);
  ASSERT_EQ(record->opened.size(), 1u);
  EXPECT_EQ(record->opened[0].title, window::OpenDialogTitle());
  EXPECT_EQ(record->opened[0].filter, window::OpenDialogFilter());
  EXPECT_TRUE(record->boxes.empty());
  EXPECT_TRUE(t.form().Viewport().HasPicture());
  EXPECT_EQ(t.form().Viewport().Image(), NoiseImage(640, 480, 7));
  EXPECT_EQ(t.Find<QLabel>("lblTotalChar")->text(), window::CapacityText(102378));
}

TEST_F(Form1Files, ACancelledOpenChangesNothing) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  record->open_answers = {WriteBmp("first.bmp", NoiseImage(700, 300, 7)), QString()};
  t.ClickStrip(2);
  const QImage shown = t.form().Viewport().Image();
  const QString label = t.Find<QLabel>("lblTotalChar")->text();
  t.ClickStrip(2);
  EXPECT_EQ(record->opened.size(), 2u);
  EXPECT_TRUE(record->boxes.empty());
  EXPECT_EQ(t.form().Viewport().Image(), shown);
  EXPECT_EQ(t.Find<QLabel>("lblTotalChar")->text(), label);
}

TEST_F(Form1Files, ALoadErrorKeepsThePreviousPictureBarsAndLabel) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  QFile junk(Path("junk.bmp"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("BM this is not a picture");
  junk.close();
  record->open_answers = {WriteBmp("large.bmp", NoiseImage(900, 500, 7)), junk.fileName(), Path("missing.png"),
                          dir_.path()};
  t.ClickStrip(2);
  window::Viewport& viewport = t.form().Viewport();
  const QImage shown = viewport.Image();
  const QString label = t.Find<QLabel>("lblTotalChar")->text();
  const bool h_visible = viewport.HorizontalBar()->isVisible();
  const int h_max = viewport.HorizontalBar()->maximum();
  const int v_max = viewport.VerticalBar()->maximum();
  const QString refused[] = {Shown(RefusedByDecoder("Unable to read image data")), Shown(RefusedBySystem(ENOENT)),
                             Shown(RefusedBySystem(EISDIR))};
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    t.ClickStrip(2);
    ASSERT_EQ(record->boxes.size(), static_cast<std::size_t>(attempt));
    EXPECT_EQ(record->boxes.back().prompt, refused[attempt - 1]);
    EXPECT_EQ(record->boxes.back().title, window::ErrorTitle());
    EXPECT_EQ(record->boxes.back().icon, BoxIcon::Critical);
    EXPECT_EQ(viewport.Image(), shown);
    EXPECT_EQ(t.Find<QLabel>("lblTotalChar")->text(), label);
    EXPECT_EQ(viewport.HorizontalBar()->isVisible(), h_visible);
    EXPECT_EQ(viewport.HorizontalBar()->maximum(), h_max);
    EXPECT_EQ(viewport.VerticalBar()->maximum(), v_max);
  }
}

TEST_F(Form1Files, ACancelledOrBlankSaveWritesNothing) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  record->save_answers = {QString(), QStringLiteral("   ")};
  t.ClickStrip(3);
  t.ClickStrip(3);
  ASSERT_EQ(record->saved.size(), 2u);
  EXPECT_EQ(record->saved[0].title, window::SaveDialogTitle());
  EXPECT_EQ(record->saved[0].filter, SaveFilters());
  EXPECT_TRUE(record->boxes.empty());
  EXPECT_TRUE(Files().isEmpty());
}

TEST_F(Form1Files, ASaveThatCannotBeWrittenIsReported) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  record->save_answers = {Path("no-such-folder/out")};
  t.ClickStrip(3);
  ASSERT_EQ(record->boxes.size(), 1u);
  // With the system's own words for the cause.
  EXPECT_EQ(record->boxes[0].prompt,
            QString::fromStdString(pictures::SaveErrorText({pictures::SaveError::CannotWrite, ENOENT})));
  EXPECT_EQ(record->boxes[0].title, window::ErrorTitle());
  EXPECT_EQ(record->boxes[0].icon, BoxIcon::Critical);
}

TEST_F(Form1Files, HideWithoutAPictureStartsLoadPictureAndHidesNothing) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  record->open_answers = {WriteBmp("cover.bmp", NoiseImage(120, 90, 7))};
  t.Type("txtPassword", QStringLiteral("key"));
  t.Type("txtMessage", QStringLiteral("hello"));
  t.ClickStrip(0);
  ASSERT_EQ(record->boxes.size(), 1u);
  EXPECT_EQ(record->boxes[0].prompt, texts::NoticePrompt(operations::Notice::NoPicture));
  ASSERT_EQ(record->opened.size(), 1u);
  EXPECT_EQ(t.form().Viewport().Image(), NoiseImage(120, 90, 7));
  EXPECT_EQ(t.Find<QLabel>("lblTotalChar")->text(), window::CapacityText(3578));
}

TEST_F(Form1Files, LoadHideSaveLoadUnhideGivesTheSameMessage) {
  ASSERT_NE(codec::PasswordKey("key"), codec::PasswordKey("wrong"));
  auto record = std::make_shared<ScriptedDialogs::Record>();
  record->real_boxes = true;  // and closed like a user would
  ModalCloser closer;
  FormUnderTest t(record);
  record->open_answers = {WriteBmp("cover.bmp", NoiseImage(301, 97, 7))};
  t.ClickStrip(2);
  t.Type("txtPassword", QStringLiteral("key"));
  t.Type("txtMessage", kTyped);
  t.ClickStrip(0);
  record->save_answers = {Path("secret")};
  t.ClickStrip(3);
  ASSERT_EQ(record->boxes.size(), 2u);
  EXPECT_EQ(record->boxes[0].prompt, Hidden());
  EXPECT_EQ(record->boxes[1].prompt, Saved(Path("secret.bmp")));
  EXPECT_EQ(record->boxes[1].title, window::ProductTitle());
  EXPECT_EQ(record->boxes[1].icon, BoxIcon::Information);

  record->open_answers = {Path("secret.bmp"), Path("secret.bmp")};
  t.ClickStrip(2);
  t.ClickStrip(6);
  t.Type("txtPassword", QStringLiteral("key"));
  t.ClickStrip(1);
  ASSERT_EQ(record->boxes.size(), 3u);
  EXPECT_EQ(record->boxes[2].prompt, Retrieved());
  EXPECT_EQ(RawMessage(t.form()), kKept);

  t.ClickStrip(2);
  t.ClickStrip(6);
  t.Type("txtPassword", QStringLiteral("wrong"));
  t.ClickStrip(1);
  ASSERT_EQ(record->boxes.size(), 4u);
  EXPECT_EQ(record->boxes[3].prompt, NoMessage());
  EXPECT_EQ(record->boxes[3].title, window::ProductTitle());
  EXPECT_TRUE(RawMessage(t.form()).isEmpty());
  EXPECT_EQ(closer.Seen().size(), 4u);
}

TEST_F(Form1Files, APngSaveReadsBackExactlyAndCarriesTheMessage) {
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  t.form().Viewport().SetPicture(NoiseImage(203, 71, 7));
  t.Type("txtPassword", QStringLiteral("key"));
  t.Type("txtMessage", kTyped);
  t.ClickStrip(0);
  const QImage hidden = t.form().Viewport().Image();
  ASSERT_NE(hidden, NoiseImage(203, 71, 7));
  record->save_answers = {{Path("secret"), pictures::SaveType::Png}, {Path("kept.PNG"), pictures::SaveType::Png}};
  t.ClickStrip(3);
  t.ClickStrip(3);
  ASSERT_EQ(record->boxes.size(), 3u);
  EXPECT_EQ(record->boxes[1].prompt, Saved(Path("secret.png")));
  EXPECT_EQ(record->boxes[2].prompt, Saved(Path("kept.PNG")));
  EXPECT_EQ(Files(), QStringList({"kept.PNG", "secret.png"}));

  // Read by Qt's own reader, every channel as the surface held it.
  for (const QString& name : {QStringLiteral("secret.png"), QStringLiteral("kept.PNG")}) {
    QImageReader reader(Path(name));
    EXPECT_EQ(reader.format(), "png");
    QImage back;
    ASSERT_TRUE(reader.read(&back)) << reader.errorString().toStdString();
    EXPECT_FALSE(back.hasAlphaChannel());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), hidden);
  }

  record->open_answers = {Path("secret.png")};
  t.ClickStrip(2);
  t.ClickStrip(6);
  t.Type("txtPassword", QStringLiteral("key"));
  t.ClickStrip(1);
  ASSERT_EQ(record->boxes.size(), 4u);
  EXPECT_EQ(record->boxes[3].prompt, Retrieved());
  EXPECT_EQ(RawMessage(t.form()), kKept);
}

// Drives the real file dialogs: notes what each one showed, then either
// answers with a name typed into its name box or cancels.
struct DialogScript {
  QString answer;  // empty: cancel
  QString title;
  QString shown_name;
  QString shown_folder;
};

TEST_F(Form1Files, TheRealFileDialogsOpenAtTheirLastFolderAndName) {
  const QString cover = WriteBmp("cover.bmp", NoiseImage(80, 60, 7));
  std::vector<DialogScript> script = {{cover, {}, {}, {}}, {QString(), {}, {}, {}}, {Path("copy"), {}, {}, {}},
                                      {QString(), {}, {}, {}}};
  std::size_t next = 0;
  ModalCloser closer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr || next >= script.size()) return CloseModal(modal);
    DialogScript& step = script[next++];
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    step.title = dialog->windowTitle();
    step.shown_name = name->text();
    step.shown_folder = dialog->directory().absolutePath();
    if (step.answer.isEmpty()) {
      dialog->reject();
    } else {
      name->setText(step.answer);
      static_cast<QDialog*>(dialog)->accept();
    }
  });
  FormUnderTest t;  // the real dialogs
  t.ClickStrip(2);
  EXPECT_EQ(t.form().Viewport().Image(), NoiseImage(80, 60, 7));
  t.form().Viewport().SetPicture(NoiseImage(33, 22, 7));
  t.ClickStrip(2);  // cancelled: the picture stays as it is
  EXPECT_EQ(t.form().Viewport().Image(), NoiseImage(33, 22, 7));
  t.ClickStrip(3);
  t.ClickStrip(3);  // cancelled: nothing written again
  ASSERT_EQ(next, 4u);
  EXPECT_EQ(script[0].title, window::OpenDialogTitle());
  EXPECT_EQ(script[1].shown_name, "cover.bmp");
  EXPECT_EQ(script[1].shown_folder, QDir(dir_.path()).absolutePath());
  EXPECT_EQ(script[2].title, window::SaveDialogTitle());
  EXPECT_EQ(script[3].shown_name, "copy");
  EXPECT_EQ(script[3].shown_folder, QDir(dir_.path()).absolutePath());
  QImage saved;
  ASSERT_TRUE(saved.load(Path("copy.bmp")));
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), NoiseImage(33, 22, 7));
  EXPECT_EQ(Files(), QStringList({"copy.bmp", "cover.bmp"}));
  std::vector<QString> texts;
  for (const SeenBox& seen : closer.Seen()) {
    if (seen.className == "QMessageBox") texts.push_back(seen.text);
  }
  EXPECT_EQ(texts, std::vector<QString>{Saved(Path("copy.bmp"))});
}

// The real save dialog asks before it replaces the file it will write:
// "photo" typed over an existing photo.bmp asks about photo.bmp. A No keeps
// the dialog open and the file as it was; a Yes replaces it. Choosing PNG
// writes copy.png, and the dialog opens with PNG chosen next time.
TEST_F(Form1Files, TheRealSaveDialogAsksAboutTheNameItWillWrite) {
  const QImage old_picture = NoiseImage(20, 10, 7);
  WriteBmp("photo.bmp", old_picture);
  const QByteArray old_bytes = ReadAll(Path("photo.bmp"));
  struct Step {
    enum Kind { Type, TypePng, No, Yes, Cancel } kind;
    QString name = {};
  };
  std::vector<Step> script = {{Step::Type, Path("photo")}, {Step::No},  {Step::Cancel},
                              {Step::Type, Path("photo")}, {Step::Yes}, {Step::TypePng, Path("copy")},
                              {Step::Cancel}};
  std::size_t next = 0;
  std::vector<QString> questions;
  std::vector<QString> told;
  QString filter_shown_last;
  // The replace question runs inside the dialog's accept(), so the accept is
  // queued: the closer's own timer cannot fire while it is still running.
  bool accepting = false;
  ModalCloser closer([&](QWidget* modal) {
    if (accepting && qobject_cast<QFileDialog*>(modal) != nullptr) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->button(QMessageBox::Yes) == nullptr) {
      told.push_back(box->text());  // the window's own box after a save
      return CloseModal(modal);
    }
    if (next >= script.size()) return CloseModal(modal);
    const Step step = script[next++];
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      questions.push_back(box->text());
      ASSERT_TRUE(step.kind == Step::No || step.kind == Step::Yes) << "an unexpected box: " << box->text().toStdString();
      box->button(step.kind == Step::Yes ? QMessageBox::Yes : QMessageBox::No)->click();
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    filter_shown_last = dialog->selectedNameFilter();
    if (step.kind == Step::Cancel) return dialog->reject();
    ASSERT_TRUE(step.kind == Step::Type || step.kind == Step::TypePng);
    if (step.kind == Step::TypePng) dialog->selectNameFilter(window::SavePngDialogFilter());
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(step.name);
    accepting = true;
    QMetaObject::invokeMethod(
        dialog,
        [dialog, &accepting] {
          static_cast<QDialog*>(dialog)->accept();
          accepting = false;
        },
        Qt::QueuedConnection);
  });
  FormUnderTest t;  // the real dialogs
  t.form().Viewport().SetPicture(NoiseImage(33, 22, 7));

  t.ClickStrip(3);  // No, then cancelled
  ASSERT_EQ(next, 3u);
  EXPECT_EQ(questions, std::vector<QString>{"photo.bmp already exists.\nDo you want to replace it?"});
  EXPECT_EQ(ReadAll(Path("photo.bmp")), old_bytes);
  EXPECT_EQ(Files(), QStringList({"photo.bmp"}));

  t.ClickStrip(3);  // Yes
  ASSERT_EQ(next, 5u);
  EXPECT_EQ(questions.size(), 2u);
  QImage saved;
  ASSERT_TRUE(saved.load(Path("photo.bmp")));
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), NoiseImage(33, 22, 7));

  t.ClickStrip(3);  // PNG, a new name: no question
  t.ClickStrip(3);  // opens with PNG chosen; cancelled
  ASSERT_EQ(next, 7u);
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(filter_shown_last, window::SavePngDialogFilter());
  EXPECT_EQ(Files(), QStringList({"copy.png", "photo.bmp"}));
  QImageReader reader(Path("copy.png"));
  EXPECT_EQ(reader.format(), "png");
  EXPECT_EQ(reader.read().convertToFormat(QImage::Format_RGB32), NoiseImage(33, 22, 7));
  EXPECT_EQ(told, std::vector<QString>({Saved(Path("photo.bmp")), Saved(Path("copy.png"))}));
}

}  // namespace
}  // namespace quarrow::testing
