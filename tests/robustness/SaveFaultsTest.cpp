// Faults injected into Save Picture As, for BMP and PNG: a disk that fills
// while a large picture is being written, a folder that becomes read-only,
// and a name whose folder vanishes between the dialog and the write. Each
// gives the save error, every file that was there before is intact byte for
// byte, and no temporary file is left. SaveTargetsTest holds the hostile
// names.
#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "FakeServices.h"
#include "PictureFixtures.h"
#include "SavePrinting.h"
#include "operations/Operations.h"
#include "pictures/BmpCarrier.h"
#include "pictures/LoadPicture.h"
#include "pictures/SavePicture.h"

namespace quarrow::pictures {
namespace {

using quarrow::testing::NoiseImage;
using quarrow::testing::ReadAll;
using quarrow::testing::WriteBytes;

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every file of a folder with its bytes, to prove none changed.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
  QMap<QString, QByteArray> files;
  for (const QString& name : Entries(folder)) files.insert(name, ReadAll(folder + QLatin1Char('/') + name));
  return files;
}

// A tmpfs of the given size mounted over a folder for the test's life.
class SizedDisk {
 public:
  SizedDisk(const QString& path, const char* size) : path_(QFile::encodeName(path)) {
    const std::string options = std::string("size=") + size;
    if (::mount("tmpfs", path_.constData(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      reason_ = std::strerror(errno);
    }
  }
  ~SizedDisk() {
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
  }
  SizedDisk(const SizedDisk&) = delete;
  SizedDisk& operator=(const SizedDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  // Free blocks, so that a temporary file held open but unlinked shows too.
  std::uint64_t FreeBlocks() const {
    struct statvfs fs {};
    return ::statvfs(path_.constData(), &fs) == 0 ? fs.f_bfree : 0;
  }

 private:
  QByteArray path_;
  bool mounted_ = false;
  std::string reason_;
};

// The two saves the full disk and the read-only folder are tried with: over
// old.bmp, which is there beforehand, and under a name new to the folder.
struct SaveTarget {
  const char* name;
  const char* target;
};
constexpr SaveTarget kSaveTargets[] = {
    {"over the picture that was there", "old.bmp"},
    {"under a new name", "new.bmp"},
};

class SaveFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
};

TEST_F(SaveFaultsTest, DiskThatFillsWhileALargePictureIsWrittenLosesNothing) {
  // 2000 x 2000 of noise is about 12 MB as a 24-bit BMP and as a PNG; the
  // disk holds 4 MB, so the write runs out of room well after it has started.
  const QImage large = NoiseImage(2000, 2000, 21);
  for (const SaveTarget& c : kSaveTargets) {
    SCOPED_TRACE(c.name);
    const QString folder = Path(QString::fromLatin1(c.name).replace(' ', '_'));
    ASSERT_TRUE(QDir().mkpath(folder));
    SizedDisk disk(folder, "4m");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.Reason() << ")";

    ASSERT_EQ(SavePicture(NoiseImage(300, 300, 22), folder + "/old.bmp"), SaveError::None);
    WriteBytes(folder + "/notes.txt", "a file beside the picture");
    const QMap<QString, QByteArray> before = Snapshot(folder);
    const std::uint64_t free_before = disk.FreeBlocks();

    for (const SaveType type : {SaveType::Bmp, SaveType::Png}) {
      SCOPED_TRACE(type == SaveType::Png ? "PNG" : "BMP");
      EXPECT_EQ(SavePicture(large, folder + QLatin1Char('/') + QLatin1String(c.target), type),
                (SaveResult{SaveError::CannotWrite, ENOSPC}));
      EXPECT_EQ(Snapshot(folder), before) << "a file changed, vanished or was left behind";
      EXPECT_EQ(disk.FreeBlocks(), free_before) << "the disk still holds part of the failed write";
    }
  }
}

// Hides a short message in the BMP file at cover, worked on in place, and
// saves it to output.
SaveResult HideInPlace(const QString& cover, const QString& output) {
  std::unique_ptr<BmpCarrier> carrier = BmpCarrier::Open(QFile::encodeName(cover).toStdString());
  if (!carrier) {
    ADD_FAILURE() << "not a BMP worked on in place: " << cover.toStdString();
    return {SaveError::CannotWrite, 0};
  }
  BmpCarrier& in_place = *carrier;
  in_place.SaveTo(QFile::encodeName(output));
  fakes::FakeServices services;
  services.SetPicture(std::move(carrier));
  services.password = "key";
  services.message = "a short message";
  operations::Operations(services).HideMessage();
  EXPECT_EQ(services.Notices().size(), 1u);
  return in_place.Commit();
}

TEST_F(SaveFaultsTest, DiskThatFillsWhileABmpIsCopiedInPlaceLosesNothing) {
  // The copy of the cover runs out of room: made by the kernel when the
  // cover lies on the small disk too, by reads and writes when it lies on
  // another file system.
  struct Case {
    const char* name;
    bool cover_on_the_disk;
    int side;      // the cover's, in pixels: a 24-bit BMP of side^2 * 3 bytes
    int old_side;  // the picture that is there beforehand
    const char* disk;
  };
  for (const Case& c : {Case{"cover on another disk", false, 2000, 300, "4m"},
                        Case{"cover on the same disk", true, 1000, 1000, "8m"}}) {
    for (const SaveTarget& t : kSaveTargets) {
      SCOPED_TRACE(std::string(c.name) + ", " + t.name);
      const QString folder = Path(QString::fromLatin1(c.name).replace(' ', '_') + QLatin1Char('_') +
                                  QString::fromLatin1(t.target));
      ASSERT_TRUE(QDir().mkpath(folder));
      SizedDisk disk(folder, c.disk);
      if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.Reason() << ")";
      const QString cover = c.cover_on_the_disk ? folder + "/cover.bmp" : Path("cover.bmp");
      ASSERT_EQ(SavePicture(NoiseImage(c.side, c.side, 23), cover), SaveError::None);
      ASSERT_EQ(SavePicture(NoiseImage(c.old_side, c.old_side, 24), folder + "/old.bmp"), SaveError::None);
      const QMap<QString, QByteArray> before = Snapshot(folder);
      const std::uint64_t free_before = disk.FreeBlocks();

      EXPECT_EQ(HideInPlace(cover, folder + QLatin1Char('/') + QLatin1String(t.target)),
                (SaveResult{SaveError::CannotWrite, ENOSPC}));
      EXPECT_EQ(Snapshot(folder), before) << "a file changed, vanished or was left behind";
      EXPECT_EQ(disk.FreeBlocks(), free_before) << "the disk still holds part of the failed copy";
    }
  }
}

// Runs the save helper as user uid; gives its exit status, or -1.
int SaveAsUser(uid_t uid, const QString& path, int seed, const QStringList& options = {}) {
  QProcess helper;
  helper.setProcessChannelMode(QProcess::ForwardedChannels);
  helper.start(QStringLiteral(QUARROW_SAVE_AS_USER),
               QStringList{QString::number(uid), path, QString::number(seed)} + options);
  if (!helper.waitForFinished(120000) || helper.exitStatus() != QProcess::NormalExit) return -1;
  return helper.exitCode();
}

TEST_F(SaveFaultsTest, FolderThatBecomesReadOnlyRefusesTheSaveAndKeepsItsFiles) {
  // Root writes anywhere, so as root the saves are made by a helper that
  // has become the unprivileged user nobody.
  const bool root = ::getuid() == 0;
  const uid_t user = root ? 65534 : ::getuid();
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
  const QString folder = Path("shelf");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QByteArray native = QFile::encodeName(folder);
  if (root) {
    ASSERT_EQ(::chown(native.constData(), user, user), 0) << std::strerror(errno);
  }

  ASSERT_EQ(SaveAsUser(user, folder + "/old.bmp", 31), 0) << "the save into the writable folder failed";
  const QMap<QString, QByteArray> before = Snapshot(folder);
  ASSERT_EQ(before.keys(), QStringList{"old.bmp"});

  ASSERT_EQ(::chmod(native.constData(), 0555), 0);
  for (const SaveTarget& c : kSaveTargets) {
    for (const QStringList& options : {QStringList{}, QStringList{"--png"}}) {
      SCOPED_TRACE(std::string(c.name) + (options.isEmpty() ? ", BMP" : ", PNG"));
      EXPECT_EQ(SaveAsUser(user, folder + QLatin1Char('/') + QLatin1String(c.target), 32, options), 1)
          << "expected the save error (1)";
      EXPECT_EQ(Snapshot(folder), before) << "a file changed, vanished or was left behind";
    }
  }
  ASSERT_EQ(::chmod(native.constData(), 0755), 0);
}

TEST_F(SaveFaultsTest, FolderThatVanishesBeforeTheWriteGivesTheSaveError) {
  struct Case {
    const char* name;
    std::function<void(const QString& folder)> vanish;
  };
  const Case cases[] = {
      {"folder removed", [](const QString& folder) { ASSERT_TRUE(QDir(folder).removeRecursively()); }},
      {"folder replaced by a file",
       [](const QString& folder) {
         ASSERT_TRUE(QDir(folder).removeRecursively());
         WriteBytes(folder, "a file where the folder was");
       }},
      {"folder replaced by a link to nowhere",
       [](const QString& folder) {
         ASSERT_TRUE(QDir(folder).removeRecursively());
         ASSERT_TRUE(QFile::link(folder + "-missing", folder));
       }},
  };
  const QImage picture = NoiseImage(40, 30, 41);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = Path("chosen");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The dialog was shown this picture's name in that folder.
    ASSERT_EQ(SavePicture(NoiseImage(8, 8, 42), folder + "/old.bmp"), SaveError::None);
    c.vanish(folder);
    const QStringList entries = Entries(dir_.path());
    const QByteArray in_place = ReadAll(folder);

    EXPECT_EQ(SavePicture(picture, folder + "/old.bmp"), SaveError::CannotWrite);
    EXPECT_EQ(Entries(dir_.path()), entries) << "a file was left behind or the folder came back";
    EXPECT_EQ(ReadAll(folder), in_place);
    QFile::remove(folder);
    QDir(folder).removeRecursively();
  }
}

TEST_F(SaveFaultsTest, ChosenFileRemovedBeforeTheWriteIsWrittenAfresh) {
  // The folder is still there, so the save can and does succeed.
  const QString target = Path("old.bmp");
  ASSERT_EQ(SavePicture(NoiseImage(8, 8, 51), target), SaveError::None);
  ASSERT_TRUE(QFile::remove(target));
  const QImage picture = NoiseImage(40, 30, 52);
  EXPECT_EQ(SavePicture(picture, target), SaveError::None);
  EXPECT_EQ(Entries(dir_.path()), QStringList{"old.bmp"});
  const LoadedPicture back = LoadPicture(target);
  ASSERT_EQ(back.error, LoadError::None);
  EXPECT_EQ(back.image, picture);
}

}  // namespace
}  // namespace quarrow::pictures
