// Hostile and unusual save targets, each saved by the test's own user and,
// when that is root, by the unprivileged user nobody too (root passes
// permission checks that a user's save must live with): names that are, or
// link to, something other than a regular file; links planted by another
// user in a shared sticky folder; files whose mode, owner and group must
// survive the save; a read-back check that fails; and a save killed halfway,
// with and without /proc. Every case compares the whole scene before and
// after, entry by entry (type, mode, owner, inode, bytes, link target).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "PictureFixtures.h"
#include "SavePrinting.h"
#include "pictures/PictureFiles.h"
#include "pictures/SafeReplace.h"

namespace quarrow::pictures {
namespace {

using quarrow::testing::NoiseImage;
using quarrow::testing::ReadAll;
using quarrow::testing::WriteBytes;

constexpr uid_t kNobody = 65534;
constexpr int kSeed = 61;

bool Root() { return ::getuid() == 0; }

// What the helper's exit status says.
std::optional<SaveError> ErrorOfStatus(int status) {
  switch (status) {
    case 0: return SaveError::None;
    case 1: return SaveError::CannotWrite;
    case 2: return SaveError::VerifyFailed;
    case 3: return SaveError::NotARegularFile;
    case 4: return SaveError::UnsafeLink;
    default: return std::nullopt;
  }
}

// Runs the save helper as uid; its exit status, or -1 when it did not end
// normally.
int RunHelper(QProcess& helper, uid_t uid, const QString& path, const QStringList& options) {
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper.start(QStringLiteral(QUARROW_SAVE_AS_USER), QStringList{QString::number(uid), path, QString::number(kSeed)} + options);
  if (!helper.waitForFinished(120000) || helper.exitStatus() != QProcess::NormalExit) return -1;
  return helper.exitCode();
}

std::optional<SaveError> SaveAs(uid_t uid, const QString& path, const QStringList& options = {}) {
  QProcess helper;
  return ErrorOfStatus(RunHelper(helper, uid, path, options));
}

// One entry of a scene as lstat sees it, with its bytes or link target.
struct Entry {
  mode_t mode;
  uid_t uid;
  gid_t gid;
  ino_t inode;
  QByteArray content;
  bool operator==(const Entry&) const = default;
};
using Scene = std::map<std::string, Entry>;

void Take(const QString& folder, const QString& prefix, Scene& scene) {
  for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    ASSERT_EQ(::lstat(native.constData(), &st), 0) << path.toStdString();
    Entry entry{st.st_mode, st.st_uid, st.st_gid, st.st_ino, {}};
    if (S_ISREG(st.st_mode)) entry.content = ReadAll(path);
    if (S_ISLNK(st.st_mode)) entry.content = QFile::encodeName(QFile::symLinkTarget(path));
    scene.emplace((prefix + name).toStdString(), entry);
    if (S_ISDIR(st.st_mode)) Take(path, prefix + name + QLatin1Char('/'), scene);
  }
}

Scene Snapshot(const QString& folder) {
  Scene scene;
  Take(folder, {}, scene);
  return scene;
}

std::string Describe(const Scene& before, const Scene& after) {
  std::string text;
  for (const auto& [name, entry] : after) {
    const auto was = before.find(name);
    if (was == before.end()) text += " new:" + name;
    else if (!(was->second == entry)) text += " changed:" + name;
  }
  for (const auto& [name, entry] : before) {
    if (after.find(name) == after.end()) text += " gone:" + name;
  }
  return text;
}

// Who saves: the folder the fixture is built in belongs to them, and
// `other` is a user who is neither they nor root.
struct Who {
  const char* name;
  uid_t uid;
  uid_t other;
};

std::vector<Who> Savers() {
  std::vector<Who> savers = {{"as the test's user", ::getuid(), Root() ? kNobody : ::getuid()}};
  if (Root()) savers.push_back({"as nobody", kNobody, 1});
  return savers;
}

void Own(const QString& path, uid_t uid, gid_t gid) {
  ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, gid), 0) << path.toStdString() << ": " << std::strerror(errno);
}
void Own(const QString& path, uid_t uid) { Own(path, uid, uid); }

class SaveTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // nobody must reach the folders inside.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
  }

  // A fresh folder owned by who.
  QString Folder(const Who& who, const QString& name) {
    const QString folder = dir_.filePath(name);
    EXPECT_TRUE(QDir().mkpath(folder));
    if (Root()) Own(folder, who.uid);
    return folder;
  }

  QTemporaryDir dir_;
};


void Fifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0666), 0); }

void Socket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray native = QFile::encodeName(path);
  ASSERT_LT(static_cast<std::size_t>(native.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
  const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::close(fd);
  ASSERT_EQ(bound, 0) << std::strerror(errno);
}

// A character device of the null device's numbers, made in the test's own
// folder, so that nothing of the system's is at stake. False where device
// nodes cannot be made (not root, or a nodev file system).
bool Device(const QString& path) {
  return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

void Link(const QString& target, const QString& path) {
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

void Picture(const QString& path, uid_t owner, mode_t mode = 0644) {
  ASSERT_EQ(SavePicture(NoiseImage(9, 7, 5), path), SaveError::None);
  if (Root()) Own(path, owner);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The saved file holds the helper's picture on all 8 bits of every channel.
void HoldsThePicture(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  ASSERT_EQ(::lstat(native.constData(), &st), 0) << path.toStdString();
  ASSERT_TRUE(S_ISREG(st.st_mode)) << path.toStdString();
  // A write-only or unreadable file is read as root, or after a chmod.
  const mode_t mode = st.st_mode & 07777;
  if (!Root()) {
    ASSERT_EQ(::chmod(native.constData(), 0600), 0);
  }
  const LoadedPicture back = LoadPicture(path);
  if (!Root()) {
    ASSERT_EQ(::chmod(native.constData(), mode), 0);
  }
  ASSERT_EQ(back.error, LoadError::None) << path.toStdString();
  EXPECT_EQ(back.image, NoiseImage(64, 48, kSeed));
}

struct TargetCase {
  const char* name;
  // Builds the fixture in folder (owned by who); gives the name to save to.
  // Sets *skip to a reason where the fixture cannot be made here.
  std::function<QString(const QString& folder, const Who& who, std::string* skip)> build;
  SaveError expected;
  // For a save that succeeds: the entry, relative to the folder, that now
  // holds the picture; every other entry stays as it was.
  QString written = {};
};

void RunCases(const std::vector<TargetCase>& cases, const QString& tag,
              const std::function<QString(const Who&, const QString&)>& folder_for) {
  for (const Who& who : Savers()) {
    for (const TargetCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + who.name);
      const QString folder = folder_for(who, tag + QString::fromLatin1(c.name).replace(' ', '_') +
                                                 QString::number(who.uid));
      std::string skip;
      const QString path = c.build(folder, who, &skip);
      if (::testing::Test::HasFatalFailure()) return;
      if (!skip.empty()) {
        std::printf("  skipped (%s, %s): %s\n", c.name, who.name, skip.c_str());
        continue;
      }
      const Scene before = Snapshot(folder);
      EXPECT_EQ(SaveAs(who.uid, path), c.expected);
      Scene after = Snapshot(folder);
      if (!c.written.isEmpty()) {
        HoldsThePicture(folder + QLatin1Char('/') + c.written);
        const auto now = after.find(c.written.toStdString());
        const auto was = before.find(c.written.toStdString());
        if (was != before.end() && now != after.end()) {
          EXPECT_EQ(now->second.mode, was->second.mode) << "the mode of the replaced file changed";
        }
        after.erase(c.written.toStdString());
        Scene expected = before;
        expected.erase(c.written.toStdString());
        EXPECT_EQ(after, expected) << Describe(expected, after);
      } else {
        EXPECT_EQ(after, before) << Describe(before, after);
      }
    }
  }
}

TEST_F(SaveTargetsTest, OnlyARegularFileOrANewNameIsEverWritten) {
  const std::vector<TargetCase> cases = {
      {"a pipe", [](const QString& f, const Who&, std::string*) { Fifo(f + "/out.bmp"); return f + "/out.bmp"; },
       SaveError::NotARegularFile},
      {"a socket", [](const QString& f, const Who&, std::string*) { Socket(f + "/out.bmp"); return f + "/out.bmp"; },
       SaveError::NotARegularFile},
      {"a folder",
       [](const QString& f, const Who& who, std::string*) {
         EXPECT_TRUE(QDir().mkdir(f + "/out.bmp"));
         if (Root()) Own(f + "/out.bmp", who.uid);
         return f + "/out.bmp";
       },
       SaveError::NotARegularFile},
      {"a device",
       [](const QString& f, const Who&, std::string* skip) {
         if (!Device(f + "/null")) *skip = std::string("cannot make a device node: ") + std::strerror(errno);
         return f + "/null";
       },
       SaveError::NotARegularFile},
      {"a link to a device",
       [](const QString& f, const Who&, std::string* skip) {
         if (!Device(f + "/null")) *skip = std::string("cannot make a device node: ") + std::strerror(errno);
         Link(f + "/null", f + "/out.bmp");
         return f + "/out.bmp";
       },
       SaveError::NotARegularFile},
      {"a link to a pipe",
       [](const QString& f, const Who&, std::string*) {
         Fifo(f + "/pipe");
         Link("pipe", f + "/out.bmp");
         return f + "/out.bmp";
       },
       SaveError::NotARegularFile},
      {"a link to a link to a pipe",
       [](const QString& f, const Who&, std::string*) {
         Fifo(f + "/pipe");
         Link("pipe", f + "/middle");
         Link(f + "/middle", f + "/out.bmp");
         return f + "/out.bmp";
       },
       SaveError::NotARegularFile},
      {"a link to a folder",
       [](const QString& f, const Who&, std::string*) {
         EXPECT_TRUE(QDir().mkdir(f + "/inner"));
         Link("inner", f + "/out.bmp");
         return f + "/out.bmp";
       },
       SaveError::NotARegularFile},
      {"links in a loop",
       [](const QString& f, const Who&, std::string*) {
         Link("b.bmp", f + "/a.bmp");
         Link("a.bmp", f + "/b.bmp");
         return f + "/a.bmp";
       },
       SaveError::CannotWrite},
      {"a link to a regular file: the file is replaced, the link stays",
       [](const QString& f, const Who& who, std::string*) {
         Picture(f + "/real.bmp", who.uid);
         Link("real.bmp", f + "/out.bmp");
         return f + "/out.bmp";
       },
       SaveError::None, "real.bmp"},
      {"a link to a new name: the file is made there",
       [](const QString& f, const Who& who, std::string*) {
         EXPECT_TRUE(QDir().mkdir(f + "/inner"));
         if (Root()) Own(f + "/inner", who.uid);
         Link("inner/made.bmp", f + "/out.bmp");
         return f + "/out.bmp";
       },
       SaveError::None, "inner/made.bmp"},
  };
  RunCases(cases, "kind_", [this](const Who& who, const QString& name) { return Folder(who, name); });
}

// The shared folder is owned by root, world-writable and sticky like /tmp;
// the saver owns the file a link points to, so that following it would
// succeed.
TEST_F(SaveTargetsTest, LinksAreFollowedOnlyAsTheProtectedLinksRuleAllows) {
  if (!Root()) GTEST_SKIP() << "links of another user can only be made as root";
  const auto shared = [](const QString& f, mode_t mode) {
    EXPECT_TRUE(QDir().mkdir(f + "/shared"));
    Own(f + "/shared", 0);
    EXPECT_EQ(::chmod(QFile::encodeName(f + "/shared").constData(), mode), 0);
    return f + "/shared";
  };
  const auto planted = [shared](mode_t mode, bool by_other, bool by_owner) {
    return [=](const QString& f, const Who& who, std::string*) {
      const QString folder = shared(f, mode);
      Picture(f + "/victim.bmp", who.uid);
      Link(f + "/victim.bmp", folder + "/out.bmp");
      Own(folder + "/out.bmp", by_other ? who.other : by_owner ? 0 : who.uid);
      return folder + "/out.bmp";
    };
  };
  const std::vector<TargetCase> cases = {
      {"another user's link in a sticky world-writable folder", planted(01777, true, false), SaveError::UnsafeLink},
      {"the folder owner's link there", planted(01777, false, true), SaveError::None, "victim.bmp"},
      {"the saver's own link there", planted(01777, false, false), SaveError::None, "victim.bmp"},
      {"another user's link in a world-writable folder that is not sticky", planted(0777, true, false),
       SaveError::None, "victim.bmp"},
      {"another user's link in a sticky folder that only its group may write", planted(01775, true, false),
       SaveError::None, "victim.bmp"},
      {"another user's link to a folder on the way",
       [shared](const QString& f, const Who& who, std::string*) {
         const QString folder = shared(f, 01777);
         EXPECT_TRUE(QDir().mkdir(f + "/private"));
         Own(f + "/private", who.uid);
         Link(f + "/private", folder + "/into");
         Own(folder + "/into", who.other);
         return folder + "/into/new.bmp";
       },
       SaveError::UnsafeLink},
  };
  RunCases(cases, "links_", [this](const Who& who, const QString& name) { return Folder(who, name); });
}

TEST_F(SaveTargetsTest, TheReplacedFileKeepsItsModeOwnerAndGroup) {
  struct Case {
    const char* name;
    mode_t mode;
    bool other_owner;  // owned by another user (root only), writable by all
  };
  const Case cases[] = {
      {"write-only", 0200, false},
      {"unusual mode", 0604, false},
      {"set-group bit", 02640, false},
      {"another user's writable file", 0666, true},
  };
  for (const Who& who : Savers()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + who.name);
      if (c.other_owner && !Root()) continue;
      const QString folder = Folder(who, QStringLiteral("mode_%1_%2").arg(QString::fromLatin1(c.name).replace(' ', '_')).arg(who.uid));
      const QString path = folder + "/old.bmp";
      Picture(path, c.other_owner ? who.other : who.uid, c.mode);
      struct stat before {};
      ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

      EXPECT_EQ(SaveAs(who.uid, path), SaveError::None);
      HoldsThePicture(path);
      struct stat after {};
      ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
      // Root may give the file back to its owner; a user may not, and then
      // a set-group bit would stay only with the group it was for.
      const bool owner_kept = who.uid == 0 || !c.other_owner;
      EXPECT_EQ(after.st_uid, owner_kept ? before.st_uid : who.uid);
      EXPECT_EQ(after.st_gid, owner_kept ? before.st_gid : who.uid);
      EXPECT_EQ(after.st_mode & 07777, c.mode) << std::oct << (after.st_mode & 07777);
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList{"old.bmp"});
    }
  }
}

TEST_F(SaveTargetsTest, ANewFileTakesTheUmaskAndIsVerifiedEvenWhenItCannotBeRead) {
  for (const Who& who : Savers()) {
    SCOPED_TRACE(who.name);
    const QString folder = Folder(who, QStringLiteral("umask_%1").arg(who.uid));
    EXPECT_EQ(SaveAs(who.uid, folder + "/new.bmp", {"--umask=0477"}), SaveError::None);
    HoldsThePicture(folder + "/new.bmp");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/new.bmp").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0200u);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"new.bmp"});
  }
}

TEST_F(SaveTargetsTest, AReadOnlyFileIsLeftAloneExceptByRoot) {
  for (const Who& who : Savers()) {
    SCOPED_TRACE(who.name);
    const QString folder = Folder(who, QStringLiteral("readonly_%1").arg(who.uid));
    Picture(folder + "/old.bmp", who.uid, 0444);
    const Scene before = Snapshot(folder);
    if (who.uid == 0) {
      EXPECT_EQ(SaveAs(who.uid, folder + "/old.bmp"), SaveError::None);
      HoldsThePicture(folder + "/old.bmp");
    } else {
      EXPECT_EQ(SaveAs(who.uid, folder + "/old.bmp"), SaveError::CannotWrite);
      EXPECT_EQ(Snapshot(folder), before);
    }
  }
}

TEST_F(SaveTargetsTest, AFailedReadBackLeavesTheOldFileAndItsInodeAndNoTemporary) {
  for (const Who& who : Savers()) {
    for (const char* target : {"old.bmp", "new.bmp"}) {
      SCOPED_TRACE(std::string(target) + ", " + who.name);
      const QString folder = Folder(who, QStringLiteral("check_%1_%2").arg(QLatin1String(target)).arg(who.uid));
      Picture(folder + "/old.bmp", who.uid);
      const Scene before = Snapshot(folder);
      EXPECT_EQ(SaveAs(who.uid, folder + QLatin1Char('/') + QLatin1String(target), {"--fail-check"}),
                SaveError::VerifyFailed);
      EXPECT_EQ(Snapshot(folder), before) << Describe(before, Snapshot(folder));
    }
  }
}

// Starts a save that stops halfway through its write, and kills it there.
void KillMidWrite(uid_t uid, const QString& path, const QStringList& options) {
  QProcess helper;
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper.start(QStringLiteral(QUARROW_SAVE_AS_USER),
               QStringList{QString::number(uid), path, QString::number(kSeed), "--stop-mid-write"} + options);
  ASSERT_TRUE(helper.waitForStarted(10000));
  while (!helper.canReadLine()) {
    ASSERT_TRUE(helper.waitForReadyRead(60000) || helper.canReadLine()) << "the save never started writing";
  }
  ASSERT_EQ(helper.readLine(), QByteArray("writing\n"));
  helper.kill();
  ASSERT_TRUE(helper.waitForFinished(60000));
}

TEST_F(SaveTargetsTest, ASaveKilledHalfwayLeavesNothingWhereUnnamedFilesExist) {
  for (const Who& who : Savers()) {
    SCOPED_TRACE(who.name);
    const QString folder = Folder(who, QStringLiteral("killed_%1").arg(who.uid));
    Picture(folder + "/old.bmp", who.uid);
    const Scene before = Snapshot(folder);
    for (const char* target : {"old.bmp", "new.bmp"}) {
      SCOPED_TRACE(target);
      KillMidWrite(who.uid, folder + QLatin1Char('/') + QLatin1String(target), {});
      EXPECT_EQ(Snapshot(folder), before) << Describe(before, Snapshot(folder));
    }
  }
}

TEST_F(SaveTargetsTest, WithoutProcASaveLeavesAtMostOneTemporaryFileThatSaysWhatItIs) {
  // /proc/self/fd is what names an unnamed file; without it the save takes
  // a named temporary file.
  if (!Root()) GTEST_SKIP() << "hiding /proc/self/fd needs a mount namespace, made as root";
  for (const Who& who : Savers()) {
    SCOPED_TRACE(who.name);
    const QString folder = Folder(who, QStringLiteral("noproc_%1").arg(who.uid));
    Picture(folder + "/old.bmp", who.uid);
    Scene before = Snapshot(folder);

    // A finished save leaves nothing but the picture.
    ASSERT_EQ(SaveAs(who.uid, folder + "/old.bmp", {"--no-proc-fd"}), SaveError::None);
    HoldsThePicture(folder + "/old.bmp");
    before = Snapshot(folder);

    KillMidWrite(who.uid, folder + "/old.bmp", {"--no-proc-fd"});
    const Scene after = Snapshot(folder);
    ASSERT_EQ(after.size(), before.size() + 1) << Describe(before, after);
    EXPECT_EQ(after.at("old.bmp"), before.at("old.bmp"));
    for (const auto& [name, entry] : after) {
      if (name == "old.bmp") continue;
      EXPECT_EQ(QString::fromStdString(name).left(7 + 20), QStringLiteral("old.bmp") + QLatin1String(kUnfinishedMark));
      EXPECT_EQ(entry.mode & 07777, 0600u) << "the unfinished file is not private";
      EXPECT_EQ(entry.uid, who.uid);
    }
  }
}

}  // namespace
}  // namespace quarrow::pictures
