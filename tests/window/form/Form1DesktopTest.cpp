// Pictures that reach the window from the desktop: named on the command line
// (as a file manager starts the program) and dropped onto the window. Both
// load through the same path as Load Picture, with its error box, and never
// open a dialog. Built into two test binaries: at 100 % and at 200 % scale.

#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <functional>

#include "FormTestSupport.h"
#include "LoadErrorTexts.h"
#include "ModalCloser.h"
#include "pictures/LoadPicture.h"
#include "texts/TranslatedNotices.h"
#include "window/FormTexts.h"
#include "window/MessageEditor.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

using operations::BoxIcon;

// The load error box of the file that is no picture.
QString Unreadable() { return Shown(RefusedByDecoder("Unsupported image format")); }


// A 40 x 30 PNG, a file that is no picture, and a folder, in a fresh folder.
class PictureFolder {
 public:
  PictureFolder() {
    EXPECT_TRUE(dir_.isValid());
    EXPECT_TRUE(NoiseImage(40, 30, 7).save(Valid(), "PNG"));
    QFile text(NotAPicture());
    EXPECT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words, no picture here\n");
    EXPECT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.png")));
  }
  QString Valid() const { return dir_.filePath(QStringLiteral("picture with spaces é.png")); }
  QString NotAPicture() const { return dir_.filePath(QStringLiteral("notes.png")); }
  QString Folder() const { return dir_.filePath(QStringLiteral("folder.png")); }

 private:
  QTemporaryDir dir_;
};

// Runs the events already posted (the queued loads among them) and returns
// once they have all been handled.
void RunPostedEvents() {
  bool reached = false;
  QTimer::singleShot(0, [&reached] { reached = true; });
  EXPECT_TRUE(QTest::qWaitFor([&reached] { return reached; }));
}

bool ShowsTheLoadedPicture(FormUnderTest& t) {
  const QImage& image = t.form().Viewport().Image();
  return t.form().Viewport().HasPicture() && image.size() == QSize(40, 30) &&
         image.pixel(7, 3) == NoiseImage(40, 30, 7).pixel(7, 3) &&
         t.Find<QLabel>("lblTotalChar")->text() == window::CapacityText(40 * 30 / 3 - 22);
}

bool ShowsNoPicture(FormUnderTest& t) {
  return !t.form().Viewport().HasPicture() && t.form().Viewport().Image().size() == QSize(294, 188) &&
         t.Find<QLabel>("lblTotalChar")->text() == window::NoPictureText();
}

// --- The command line -----------------------------------------------------

enum class Named { Nothing, Picture, PictureThenMore, NotAPicture, Folder, Missing };

struct StartCase {
  const char* name;
  Named named;
  bool loads;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class Form1Start : public ::testing::TestWithParam<StartCase> {};

TEST_P(Form1Start, LoadsTheFirstArgumentWithTheLoadBoxAndNoDialog) {
  const StartCase& c = GetParam();
  PictureFolder files;
  QStringList arguments = {QStringLiteral("/usr/bin/quarrow")};
  switch (c.named) {
    case Named::Nothing: break;
    case Named::Picture: arguments << files.Valid(); break;
    case Named::PictureThenMore: arguments << files.Valid() << files.NotAPicture(); break;
    case Named::NotAPicture: arguments << files.NotAPicture(); break;
    case Named::Folder: arguments << files.Folder(); break;
    case Named::Missing: arguments << files.Valid() + QStringLiteral(".gone"); break;
  }
  // The real dialogs: any file dialog or box would be seen here.
  FormUnderTest t;
  ModalCloser closer;
  t.form().LoadPictureArgument(arguments);
  const bool fails = c.named != Named::Nothing && !c.loads;
  if (fails) {
    ASSERT_TRUE(closer.WaitFor(1));
  }
  if (c.loads) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsTheLoadedPicture(t); }));
  }
  RunPostedEvents();

  if (fails) {
    ASSERT_EQ(closer.Seen().size(), 1u);
    EXPECT_EQ(closer.Seen()[0].className, "QMessageBox");
    EXPECT_EQ(closer.Seen()[0].title, window::ErrorTitle());
    EXPECT_EQ(closer.Seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(closer.Seen()[0].text, c.named == Named::Folder    ? Shown(RefusedBySystem(EISDIR))
                                     : c.named == Named::Missing ? Shown(RefusedBySystem(ENOENT))
                                                                 : Unreadable());
    EXPECT_TRUE(ShowsNoPicture(t));
  } else {
    EXPECT_TRUE(closer.Seen().empty());
    EXPECT_EQ(ShowsTheLoadedPicture(t), c.loads);
    if (!c.loads) {
      EXPECT_TRUE(ShowsNoPicture(t));
    }
  }
  EXPECT_TRUE(t.form().isVisible());
  EXPECT_EQ(t.ends(), 0);
}

INSTANTIATE_TEST_SUITE_P(Arguments, Form1Start,
                         ::testing::Values(StartCase{"Nothing", Named::Nothing, false},
                                           StartCase{"Picture", Named::Picture, true},
                                           StartCase{"PictureThenMore", Named::PictureThenMore, true},
                                           StartCase{"NotAPicture", Named::NotAPicture, false},
                                           StartCase{"Folder", Named::Folder, false},
                                           StartCase{"Missing", Named::Missing, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Form1LoadPictureFile, AFailedLoadKeepsThePreviousPicture) {
  PictureFolder files;
  FormUnderTest t;
  ModalCloser closer;
  EXPECT_TRUE(t.form().LoadPictureFile(files.Valid()));
  EXPECT_TRUE(ShowsTheLoadedPicture(t));
  EXPECT_TRUE(closer.Seen().empty());
  EXPECT_FALSE(t.form().LoadPictureFile(files.NotAPicture()));
  ASSERT_EQ(closer.Seen().size(), 1u);
  EXPECT_EQ(closer.Seen()[0].text, Unreadable());
  EXPECT_TRUE(ShowsTheLoadedPicture(t));
}

TEST(Form1LoadPictureFile, LoadPictureGoesTheSameWayAfterItsDialog) {
  PictureFolder files;
  auto record = std::make_shared<ScriptedDialogs::Record>();
  record->open_answers = {files.NotAPicture(), files.Valid()};
  FormUnderTest t(record);
  t.ClickStrip(2);
  ASSERT_EQ(record->boxes.size(), 1u);
  EXPECT_EQ(record->boxes[0].prompt, Unreadable());
  EXPECT_EQ(record->boxes[0].icon, BoxIcon::Critical);
  EXPECT_TRUE(ShowsNoPicture(t));
  t.ClickStrip(2);
  EXPECT_EQ(record->boxes.size(), 1u);
  EXPECT_TRUE(ShowsTheLoadedPicture(t));
}

// --- Drops ----------------------------------------------------------------

enum class Carried { Picture, NotAPicture, Text, TwoFiles, RemoteUrl };
enum class Target { Window, Message, Password };

struct DropCase {
  const char* name;
  Carried carried;
  Qt::DropActions offered;
  Target target;
  bool taken;                 // the window takes the drag (and the drop)
  Qt::DropAction action;      // the action it takes it with
};

std::unique_ptr<QMimeData> Carrying(Carried carried, const PictureFolder& files) {
  auto data = std::make_unique<QMimeData>();
  switch (carried) {
    case Carried::Picture: data->setUrls({QUrl::fromLocalFile(files.Valid())}); break;
    case Carried::NotAPicture: data->setUrls({QUrl::fromLocalFile(files.NotAPicture())}); break;
    case Carried::Text: data->setText(QStringLiteral("dropped words")); break;
    case Carried::TwoFiles:
      data->setUrls({QUrl::fromLocalFile(files.Valid()), QUrl::fromLocalFile(files.NotAPicture())});
      break;
    case Carried::RemoteUrl: data->setUrls({QUrl(QStringLiteral("https://tavrel.example/picture.png"))}); break;
  }
  return data;
}

QWidget* DropTarget(FormUnderTest& t, Target target) {
  switch (target) {
    case Target::Window: break;
    case Target::Message: return t.Find<window::MessageEditor>("txtMessage")->viewport();
    case Target::Password: return t.Find<QWidget>("txtPassword");
  }
  return &t.form();
}

struct DragOutcome {
  bool entered = false;
  bool dropped = false;
  Qt::DropAction action = Qt::IgnoreAction;
};

// A drag entering target, moving on it and dropping there, as the window
// system delivers them.
DragOutcome DragAndDrop(QWidget* target, const QMimeData& data, Qt::DropActions offered) {
  DragOutcome outcome;
  const QPointF at = QRectF(target->rect()).center();
  QDragEnterEvent enter(at.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QCoreApplication::sendEvent(target, &enter);
  outcome.entered = enter.isAccepted();
  if (!outcome.entered) return outcome;
  QDragMoveEvent move(at.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
  move.accept();
  QCoreApplication::sendEvent(target, &move);
  QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  QCoreApplication::sendEvent(target, &drop);
  outcome.dropped = drop.isAccepted();
  outcome.action = drop.dropAction();
  return outcome;
}

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class Form1Drop : public ::testing::TestWithParam<DropCase> {};

TEST_P(Form1Drop, TakesOneLocalFileAndLoadsItAsLoadPictureDoes) {
  const DropCase& c = GetParam();
  PictureFolder files;
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  const auto data = Carrying(c.carried, files);
  const DragOutcome outcome = DragAndDrop(DropTarget(t, c.target), *data, c.offered);

  if (c.taken) {
    EXPECT_TRUE(outcome.entered);
    EXPECT_TRUE(outcome.dropped);
    EXPECT_EQ(outcome.action, c.action);
  } else if (c.target == Target::Window) {
    EXPECT_FALSE(outcome.entered);
  }
  // One file dropped on the message box is the file to hide, a picture too.
  const bool to_hide = c.taken && c.target == Target::Message;
  if (to_hide) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return RawMessage(t.form()).startsWith(QStringLiteral("File to hide: ")); }));
  } else if (c.taken && c.carried == Carried::Picture) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsTheLoadedPicture(t); }));
  }
  if (c.taken && c.carried == Carried::NotAPicture) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !record->boxes.empty(); }));
  }
  RunPostedEvents();

  if (c.taken && c.carried == Carried::NotAPicture) {
    ASSERT_EQ(record->boxes.size(), 1u);
    EXPECT_EQ(record->boxes[0].prompt, Unreadable());
    EXPECT_EQ(record->boxes[0].title, window::ErrorTitle());
    EXPECT_EQ(record->boxes[0].icon, BoxIcon::Critical);
  } else {
    EXPECT_TRUE(record->boxes.empty());
  }
  if (!(c.taken && c.carried == Carried::Picture) || to_hide) {
    EXPECT_TRUE(ShowsNoPicture(t));
  }
  EXPECT_TRUE(record->opened.empty());
  // A file dropped on a box is the window's, never text in the box.
  if (c.carried != Carried::Text && !to_hide) {
    EXPECT_TRUE(RawMessage(t.form()).isEmpty());
    EXPECT_TRUE(t.Find<QLineEdit>("txtPassword")->text().isEmpty());
  }
}

constexpr Qt::DropActions kFileManager = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

INSTANTIATE_TEST_SUITE_P(
    Drags, Form1Drop,
    ::testing::Values(
        DropCase{"Picture", Carried::Picture, kFileManager, Target::Window, true, Qt::CopyAction},
        DropCase{"PictureLinkOnly", Carried::Picture, Qt::LinkAction, Target::Window, true, Qt::LinkAction},
        DropCase{"PictureMoveOnly", Carried::Picture, Qt::MoveAction, Target::Window, false, Qt::IgnoreAction},
        // Taken as the file to hide.
        DropCase{"PictureOnTheMessage", Carried::Picture, kFileManager, Target::Message, true, Qt::CopyAction},
        DropCase{"PictureOnThePassword", Carried::Picture, kFileManager, Target::Password, true, Qt::CopyAction},
        DropCase{"NotAPicture", Carried::NotAPicture, kFileManager, Target::Window, true, Qt::CopyAction},
        DropCase{"Text", Carried::Text, kFileManager, Target::Window, false, Qt::IgnoreAction},
        DropCase{"TwoFiles", Carried::TwoFiles, kFileManager, Target::Window, false, Qt::IgnoreAction},
        DropCase{"TwoFilesOnTheMessage", Carried::TwoFiles, kFileManager, Target::Message, false, Qt::IgnoreAction},
        DropCase{"RemoteUrl", Carried::RemoteUrl, kFileManager, Target::Window, false, Qt::IgnoreAction}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Form1Drop, TextDroppedOnTheMessageStillGoesIntoIt) {
  PictureFolder files;
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  const auto data = Carrying(Carried::Text, files);
  const DragOutcome outcome = DragAndDrop(DropTarget(t, Target::Message), *data, Qt::CopyAction);
  EXPECT_TRUE(outcome.entered);
  EXPECT_TRUE(outcome.dropped);
  EXPECT_EQ(RawMessage(t.form()), "dropped words");
  RunPostedEvents();
  EXPECT_TRUE(ShowsNoPicture(t));
  EXPECT_TRUE(record->boxes.empty());
}

TEST(Form1Drop, IsRefusedWhileARunIsUnderWay) {
  PictureFolder files;
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  PrepareLongRun(t);
  const auto data = Carrying(Carried::Picture, files);
  std::vector<DragOutcome> during_run;
  QTimer during;
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (!t.form().Operations().RunUnderWay()) return;
    during.stop();
    for (const Target target : {Target::Window, Target::Message}) {
      during_run.push_back(DragAndDrop(DropTarget(t, target), *data, kFileManager));
    }
    // A file taken just before the run started waits for no one either.
    EXPECT_FALSE(t.form().LoadPictureFile(files.Valid()));
  });
  during.start(0);
  t.ClickStrip(0);
  RunPostedEvents();
  ASSERT_EQ(during_run.size(), 2u);
  for (const DragOutcome& outcome : during_run) EXPECT_FALSE(outcome.entered);
  // Only Hide's own success box; the picture is still the one written to.
  ASSERT_EQ(record->boxes.size(), 1u);
  EXPECT_EQ(record->boxes[0].prompt, texts::NoticePrompt(operations::Notice::Hidden));
  EXPECT_EQ(t.form().Viewport().Image().size(), QSize(1200, 1000));
  EXPECT_EQ(RawMessage(t.form()).size(), 300000);
}

}  // namespace
}  // namespace quarrow::testing
