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
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <linux/fs.h>
#include <csignal>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "PictureFixtures.h"
#include "SavePrinting.h"
#include "pictures/LoadPicture.h"
#include "pictures/SavePicture.h"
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

// The same, with the errno of a failed save (0 after a success).
std::pair<std::optional<SaveError>, int> SaveAsWithCause(uid_t uid, const QString& path,
                                                         const QStringList& options = {}) {
  QProcess helper;
  const std::optional<SaveError> error = ErrorOfStatus(RunHelper(helper, uid, path, options));
  const QByteArray out = helper.readAllStandardOutput();
  int cause = 0;
  if (const qsizetype at = out.indexOf("cause "); at >= 0) cause = out.mid(at + 6).trimmed().toInt();
  return {error, cause};
}

// The ways a save can go: an unnamed temporary file, and, where /proc/self/fd
// can be hidden (as root), a named one, as on a system without /proc or a
// file system without unnamed files. Each way's options for the helper.
struct Way {
  const char* name;
  QStringList options;
};
std::vector<Way> Ways() {
  std::vector<Way> ways = {{"unnamed temporary file", {}}};
  if (::getuid() == 0) ways.push_back({"named temporary file", {"--no-proc-fd"}});
  return ways;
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
  for (const Way& way : Ways()) {
    for (const Who& who : Savers()) {
      for (const TargetCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + who.name + ", " + way.name);
        const QString folder = folder_for(who, tag + QString::fromLatin1(c.name).replace(' ', '_') +
                                                   QString::number(who.uid) + QString::number(way.options.size()));
        std::string skip;
        const QString path = c.build(folder, who, &skip);
        if (::testing::Test::HasFatalFailure()) return;
        if (!skip.empty()) {
          std::printf("  skipped (%s, %s): %s\n", c.name, who.name, skip.c_str());
          continue;
        }
        const Scene before = Snapshot(folder);
        EXPECT_EQ(SaveAs(who.uid, path, way.options), c.expected);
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
  for (const Way& way : Ways()) {
    for (const Who& who : Savers()) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + who.name + ", " + way.name);
        if (c.other_owner && !Root()) continue;
        const QString folder = Folder(who, QStringLiteral("mode_%1_%2_%3")
                                               .arg(QString::fromLatin1(c.name).replace(' ', '_'))
                                               .arg(who.uid)
                                               .arg(way.options.size()));
        const QString path = folder + "/old.bmp";
        Picture(path, c.other_owner ? who.other : who.uid, c.mode);
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

        EXPECT_EQ(SaveAs(who.uid, path, way.options), SaveError::None);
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
}

TEST_F(SaveTargetsTest, ANewFileTakesTheUmaskAndIsVerifiedEvenWhenItCannotBeRead) {
  for (const Way& way : Ways()) {
    for (const Who& who : Savers()) {
      SCOPED_TRACE(std::string(who.name) + ", " + way.name);
      const QString folder = Folder(who, QStringLiteral("umask_%1_%2").arg(who.uid).arg(way.options.size()));
      EXPECT_EQ(SaveAs(who.uid, folder + "/new.bmp", way.options + QStringList{"--umask=0477"}), SaveError::None);
      HoldsThePicture(folder + "/new.bmp");
      struct stat st {};
      ASSERT_EQ(::stat(QFile::encodeName(folder + "/new.bmp").constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0200u);
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList{"new.bmp"});
    }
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
  for (const Way& way : Ways()) {
    for (const Who& who : Savers()) {
      for (const char* target : {"old.bmp", "new.bmp"}) {
        SCOPED_TRACE(std::string(target) + ", " + who.name + ", " + way.name);
        const QString folder = Folder(
            who, QStringLiteral("check_%1_%2_%3").arg(QLatin1String(target)).arg(who.uid).arg(way.options.size()));
        Picture(folder + "/old.bmp", who.uid);
        const Scene before = Snapshot(folder);
        EXPECT_EQ(SaveAs(who.uid, folder + QLatin1Char('/') + QLatin1String(target),
                         way.options + QStringList{"--fail-check"}),
                  SaveError::VerifyFailed);
        EXPECT_EQ(Snapshot(folder), before) << Describe(before, Snapshot(folder));
      }
    }
  }
}

// Starts a save that stops halfway through its write, and ends it there with
// signal_number; the helper must die of it.
void KillMidWrite(uid_t uid, const QString& path, const QStringList& options, int signal_number = SIGKILL) {
  QProcess helper;
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper.start(QStringLiteral(QUARROW_SAVE_AS_USER),
               QStringList{QString::number(uid), path, QString::number(kSeed), "--stop-mid-write"} + options);
  ASSERT_TRUE(helper.waitForStarted(10000));
  while (!helper.canReadLine()) {
    ASSERT_TRUE(helper.waitForReadyRead(60000) || helper.canReadLine()) << "the save never started writing";
  }
  ASSERT_EQ(helper.readLine(), QByteArray("writing\n"));
  ASSERT_EQ(::kill(static_cast<pid_t>(helper.processId()), signal_number), 0);
  ASSERT_TRUE(helper.waitForFinished(60000));
  EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit) << "the save outlived signal " << signal_number;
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

// A regular file that another user left in a shared sticky folder, as the
// kernel's fs.protected_regular rule sees it (whatever the system's setting):
// the saver's own file and the folder owner's are replaced, another user's
// is refused, and so is nothing outside such folders.
TEST_F(SaveTargetsTest, AFilePlantedInASharedFolderIsReplacedOnlyAsTheProtectedRegularRuleAllows) {
  if (!Root()) GTEST_SKIP() << "files of another user can only be made as root";
  // owner 0: another user's, 1: the folder owner's (root's), 2: the saver's.
  const auto planted = [](mode_t folder_mode, int owner) {
    return [=](const QString& f, const Who& who, std::string* skip) {
      // The sticky bit itself keeps anyone else from renaming over root's
      // file.
      if (owner == 1 && who.uid != 0) *skip = "only root may replace root's file in a sticky folder";
      EXPECT_TRUE(QDir().mkdir(f + "/shared"));
      Own(f + "/shared", 0);
      EXPECT_EQ(::chmod(QFile::encodeName(f + "/shared").constData(), folder_mode), 0);
      Picture(f + "/shared/out.bmp", owner == 0 ? who.other : owner == 1 ? 0 : who.uid, 0666);
      return f + "/shared/out.bmp";
    };
  };
  const std::vector<TargetCase> cases = {
      {"another user's file in a sticky world-writable folder", planted(01777, 0), SaveError::CannotWrite},
      {"the folder owner's file there", planted(01777, 1), SaveError::None, "shared/out.bmp"},
      {"the saver's own file there", planted(01777, 2), SaveError::None, "shared/out.bmp"},
      {"another user's file in a world-writable folder that is not sticky", planted(0777, 0), SaveError::None,
       "shared/out.bmp"},
  };
  RunCases(cases, "planted_", [this](const Who& who, const QString& name) { return Folder(who, name); });
}

// ACL entries in the form the kernel keeps them, as an extended attribute.
enum AclTag : std::uint16_t { kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20 };
struct AclEntry {
  AclTag tag;
  std::uint16_t perm;
  std::uint32_t id = 0xFFFFFFFFu;
};
QByteArray Acl(std::initializer_list<AclEntry> entries) {
  QByteArray bytes;
  const std::uint32_t version = 2;
  bytes.append(reinterpret_cast<const char*>(&version), 4);
  for (const AclEntry& e : entries) {
    const std::uint16_t tag = e.tag;
    bytes.append(reinterpret_cast<const char*>(&tag), 2);
    bytes.append(reinterpret_cast<const char*>(&e.perm), 2);
    bytes.append(reinterpret_cast<const char*>(&e.id), 4);
  }
  return bytes;
}

// An extended attribute of path, or nothing.
std::optional<QByteArray> Attribute(const QString& path, const char* name) {
  std::vector<char> value(65536);
  const ssize_t n = ::lgetxattr(QFile::encodeName(path).constData(), name, value.data(), value.size());
  if (n < 0) return std::nullopt;
  return QByteArray(value.data(), n);
}

// False, with the reason in *skip, where the file system takes no such
// attribute.
bool SetAttribute(const QString& path, const char* name, const QByteArray& value, std::string* skip) {
  if (::lsetxattr(QFile::encodeName(path).constData(), name, value.constData(),
                  static_cast<std::size_t>(value.size()), 0) == 0) {
    return true;
  }
  if (skip != nullptr) *skip = std::string("cannot set ") + name + " here: " + std::strerror(errno);
  return false;
}

TEST_F(SaveTargetsTest, TheReplacedFileKeepsItsAclAndItsExtendedAttributes) {
  for (const Way& way : Ways()) {
    for (const Who& who : Savers()) {
      SCOPED_TRACE(std::string(who.name) + ", " + way.name);
      const QString folder = Folder(who, QStringLiteral("acl_%1_%2").arg(who.uid).arg(way.options.size()));
      const QString path = folder + "/old.bmp";
      Picture(path, who.uid, 0600);
      // 0600 with u:OTHER:rw: the mode shows the mask as the group's bits,
      // 0660, which without the ACL would open the file to its group.
      const auto named = static_cast<std::uint32_t>(who.other == who.uid ? 1 : who.other);
      const QByteArray acl = Acl({{kUserObj, 6}, {kUser, 6, named}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}});
      std::string skip;
      if (!SetAttribute(path, "system.posix_acl_access", acl, &skip) ||
          !SetAttribute(path, "user.comment", "the user's own words", &skip)) {
        GTEST_SKIP() << skip;
      }
      const bool security = Root() && SetAttribute(path, "security.quarrow", "label", nullptr);
      struct stat before {};
      ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
      ASSERT_EQ(before.st_mode & 07777, 0660u);

      EXPECT_EQ(SaveAs(who.uid, path, way.options), SaveError::None);
      HoldsThePicture(path);
      struct stat after {};
      ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
      EXPECT_NE(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode & 07777, 0660u) << std::oct << (after.st_mode & 07777);
      EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl) << "the ACL was lost or changed";
      EXPECT_EQ(Attribute(path, "user.comment"), QByteArray("the user's own words"));
      // Only root may set security attributes.
      if (security && who.uid == 0) {
        EXPECT_EQ(Attribute(path, "security.quarrow"), QByteArray("label"));
      }
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList{"old.bmp"});
    }
  }
}

// A folder's default ACL names a user with no rights at all: a file there
// without an ACL of its own must not take it on by being saved, while a new
// file takes it as any file made there does.
TEST_F(SaveTargetsTest, AFoldersDefaultAclGoesOnlyToNewFiles) {
  for (const Way& way : Ways()) {
    for (const Who& who : Savers()) {
      SCOPED_TRACE(std::string(who.name) + ", " + way.name);
      const QString folder = Folder(who, QStringLiteral("default_acl_%1_%2").arg(who.uid).arg(way.options.size()));
      Picture(folder + "/old.bmp", who.uid, 0644);
      const auto named = static_cast<std::uint32_t>(who.other == who.uid ? 1 : who.other);
      const QByteArray default_acl = Acl({{kUserObj, 6}, {kUser, 0, named}, {kGroupObj, 4}, {kMask, 4}, {kOther, 4}});
      std::string skip;
      if (!SetAttribute(folder, "system.posix_acl_default", default_acl, &skip)) GTEST_SKIP() << skip;
      // What a plain create there gives, for the new file to match.
      const QString plain = folder + "/plain";
      const int fd = ::open(QFile::encodeName(plain).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
      ASSERT_GE(fd, 0);
      ::close(fd);
      struct stat plain_stat {};
      ASSERT_EQ(::stat(QFile::encodeName(plain).constData(), &plain_stat), 0);

      EXPECT_EQ(SaveAs(who.uid, folder + "/old.bmp", way.options), SaveError::None);
      HoldsThePicture(folder + "/old.bmp");
      struct stat old {};
      ASSERT_EQ(::stat(QFile::encodeName(folder + "/old.bmp").constData(), &old), 0);
      EXPECT_EQ(old.st_mode & 07777, 0644u) << std::oct << (old.st_mode & 07777);
      EXPECT_EQ(Attribute(folder + "/old.bmp", "system.posix_acl_access"), std::nullopt)
          << "the folder's default ACL was put on the replaced file";

      EXPECT_EQ(SaveAs(who.uid, folder + "/new.bmp", way.options), SaveError::None);
      HoldsThePicture(folder + "/new.bmp");
      struct stat made {};
      ASSERT_EQ(::stat(QFile::encodeName(folder + "/new.bmp").constData(), &made), 0);
      EXPECT_EQ(made.st_mode & 07777, plain_stat.st_mode & 07777) << std::oct << (made.st_mode & 07777);
      EXPECT_EQ(Attribute(folder + "/new.bmp", "system.posix_acl_access"), Attribute(plain, "system.posix_acl_access"));
    }
  }
}

// A second name of the old file keeps the old content: the save gives the
// name a new file rather than writing over the old one in place.
TEST_F(SaveTargetsTest, AHardLinkKeepsTheOldFile) {
  for (const Way& way : Ways()) {
    const Who who = Savers().front();
    SCOPED_TRACE(way.name);
    const QString folder = Folder(who, QStringLiteral("hardlink_%1").arg(way.options.size()));
    Picture(folder + "/old.bmp", who.uid);
    ASSERT_EQ(::link(QFile::encodeName(folder + "/old.bmp").constData(), QFile::encodeName(folder + "/other").constData()),
              0);
    const Scene before = Snapshot(folder);
    EXPECT_EQ(SaveAs(who.uid, folder + "/old.bmp", way.options), SaveError::None);
    HoldsThePicture(folder + "/old.bmp");
    const Scene after = Snapshot(folder);
    EXPECT_EQ(after.at("other").content, before.at("other").content);
    EXPECT_EQ(after.at("other").inode, before.at("other").inode);
    EXPECT_NE(after.at("old.bmp").inode, before.at("old.bmp").inode);
  }
}

// Sets or clears a folder's append-only flag (chattr +a); false, with the
// reason in *skip, where it cannot be set here.
bool AppendOnly(const QString& folder, bool on, std::string* skip) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (!done && skip != nullptr) *skip = std::string("cannot make a folder append-only here: ") + std::strerror(errno);
  ::close(fd);
  return done;
}

TEST_F(SaveTargetsTest, AnAppendOnlyFolderRefusesTheSaveAndKeepsEverything) {
  if (!Root()) GTEST_SKIP() << "only root may make a folder append-only";
  for (const Way& way : Ways()) {
    for (const Who& who : Savers()) {
      SCOPED_TRACE(std::string(who.name) + ", " + way.name);
      const QString folder = Folder(who, QStringLiteral("append_%1_%2").arg(who.uid).arg(way.options.size()));
      Picture(folder + "/old.bmp", who.uid, 0644);
      std::string skip;
      if (!AppendOnly(folder, true, &skip)) GTEST_SKIP() << skip;
      const Scene before = Snapshot(folder);
      const auto [error, cause] = SaveAsWithCause(who.uid, folder + "/old.bmp", way.options);
      EXPECT_EQ(error, SaveError::CannotWrite);
      EXPECT_EQ(cause, EPERM) << std::strerror(cause);
      EXPECT_EQ(Snapshot(folder), before) << Describe(before, Snapshot(folder));
      // A new name is made where that leaves nothing behind, by linking an
      // unnamed file; a named one could never be removed again.
      const auto [made, made_cause] = SaveAsWithCause(who.uid, folder + "/new.bmp", way.options);
      if (way.options.isEmpty()) {
        EXPECT_EQ(made, SaveError::None);
        HoldsThePicture(folder + "/new.bmp");
      } else {
        EXPECT_EQ(made, SaveError::CannotWrite);
        EXPECT_EQ(made_cause, EPERM) << std::strerror(made_cause);
        EXPECT_EQ(Snapshot(folder), before) << Describe(before, Snapshot(folder));
      }
      // The temporary folder must be removable again.
      ASSERT_TRUE(AppendOnly(folder, false, nullptr));
    }
  }
}

TEST_F(SaveTargetsTest, WithoutProcASaveEndedBySignalLeavesNothing) {
  if (!Root()) GTEST_SKIP() << "hiding /proc/self/fd needs a mount namespace, made as root";
  for (const Who& who : Savers()) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(who.name) + ", signal " + std::to_string(signal_number));
      const QString folder = Folder(who, QStringLiteral("signal_%1_%2").arg(who.uid).arg(signal_number));
      Picture(folder + "/old.bmp", who.uid);
      const Scene before = Snapshot(folder);
      for (const char* target : {"old.bmp", "new.bmp"}) {
        SCOPED_TRACE(target);
        KillMidWrite(who.uid, folder + QLatin1Char('/') + QLatin1String(target), {"--no-proc-fd"}, signal_number);
        EXPECT_EQ(Snapshot(folder), before) << Describe(before, Snapshot(folder));
      }
    }
  }
}

// FAT through FUSE answers fchmod and fchown with ENOSYS and keeps no
// extended attributes, nor unnamed files: the save goes on without them.
TEST_F(SaveTargetsTest, AFileSystemThatKeepsNoModesStillSaves) {
  for (const Way& way : Ways()) {
    for (const Who& who : Savers()) {
      SCOPED_TRACE(std::string(who.name) + ", " + way.name);
      const QString folder = Folder(who, QStringLiteral("nomodes_%1_%2").arg(who.uid).arg(way.options.size()));
      Picture(folder + "/old.bmp", who.uid, 0640);
      for (const char* target : {"old.bmp", "new.bmp"}) {
        SCOPED_TRACE(target);
        const auto [error, cause] = SaveAsWithCause(who.uid, folder + QLatin1Char('/') + QLatin1String(target),
                                                    way.options + QStringList{"--no-modes"});
        EXPECT_EQ(error, SaveError::None) << std::strerror(cause);
        HoldsThePicture(folder + QLatin1Char('/') + QLatin1String(target));
      }
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                (QStringList{"new.bmp", "old.bmp"}));
    }
  }
}

// ulimit -f: a write beyond it is EFBIG, the save error "File too large",
// not a death by SIGXFSZ without a word.
TEST_F(SaveTargetsTest, AFileSizeLimitGivesTheSaveErrorAndKeepsTheOldFile) {
  for (const Way& way : Ways()) {
    for (const Who& who : Savers()) {
      for (const bool png : {false, true}) {
        SCOPED_TRACE(std::string(who.name) + ", " + way.name + (png ? ", PNG" : ", BMP"));
        const QString folder =
            Folder(who, QStringLiteral("fsize_%1_%2_%3").arg(who.uid).arg(way.options.size()).arg(int{png}));
        Picture(folder + "/old.bmp", who.uid);
        const Scene before = Snapshot(folder);
        QStringList options = way.options + QStringList{"--file-size-limit=1000"};
        if (png) options << "--png";
        for (const char* target : {"old.bmp", "new.bmp"}) {
          SCOPED_TRACE(target);
          const auto [error, cause] =
              SaveAsWithCause(who.uid, folder + QLatin1Char('/') + QLatin1String(target), options);
          EXPECT_EQ(error, SaveError::CannotWrite) << "the save did not end with the save error";
          EXPECT_EQ(cause, EFBIG) << std::strerror(cause);
          EXPECT_EQ(Snapshot(folder), before) << Describe(before, Snapshot(folder));
        }
      }
    }
  }
}

// A 1.44 MB FAT12 file system image, empty, as a formatting tool makes it.
QByteArray FatImage() {
  QByteArray image(qsizetype{2880} * 512, '\0');
  auto* b = reinterpret_cast<unsigned char*>(image.data());
  const auto put16 = [b](int at, unsigned v) {
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  const auto put_text = [b](int at, std::string_view text) { std::copy(text.begin(), text.end(), b + at); };
  b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
  put_text(3, "MSWIN4.1");
  put16(11, 512);  // bytes a sector
  b[13] = 1;       // sectors a cluster
  put16(14, 1);    // reserved sectors
  b[16] = 2;       // FATs
  put16(17, 224);  // root entries
  put16(19, 2880); // sectors
  b[21] = 0xF0;    // media
  put16(22, 9);    // sectors a FAT
  put16(24, 18);   // sectors a track
  put16(26, 2);    // heads
  b[38] = 0x29;    // extended boot signature
  put_text(43, "NO NAME    FAT12   ");
  b[510] = 0x55, b[511] = 0xAA;
  for (const std::ptrdiff_t fat : {std::ptrdiff_t{1}, std::ptrdiff_t{10}}) {
    b[fat * 512] = 0xF0, b[fat * 512 + 1] = 0xFF, b[fat * 512 + 2] = 0xFF;
  }
  return image;
}

// A real FAT file system, where it can be mounted (root, a loop device and
// the vfat driver): modes, owners, extended attributes and unnamed files are
// all missing, and the save goes on without them.
TEST_F(SaveTargetsTest, AFatFileSystemTakesTheSave) {
  if (!Root()) GTEST_SKIP() << "mounting a file system image needs root";
  const QString image = dir_.filePath("fat.img");
  WriteBytes(image, FatImage());
  const QString mounted = dir_.filePath("fat");
  ASSERT_TRUE(QDir().mkdir(mounted));
  QProcess mount;
  mount.setProcessChannelMode(QProcess::MergedChannels);
  // Every file there belongs to nobody, so that nobody may save too.
  mount.start(QStringLiteral("mount"), {"-t", "vfat", "-o", "loop,uid=65534,gid=65534", image, mounted});
  if (!mount.waitForFinished(60000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
    GTEST_SKIP() << "cannot mount a FAT image here: " << mount.readAll().trimmed().toStdString();
  }
  struct Unmount {
    QString folder;
    ~Unmount() { QProcess::execute(QStringLiteral("umount"), {folder}); }
  } unmount{mounted};
  for (const Who& who : Savers()) {
    SCOPED_TRACE(who.name);
    const QString folder = mounted + QStringLiteral("/u%1").arg(who.uid);
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const char* target : {"new.bmp", "new.bmp"}) {  // made, then replaced
      const auto [error, cause] = SaveAsWithCause(who.uid, folder + QLatin1Char('/') + QLatin1String(target));
      EXPECT_EQ(error, SaveError::None) << std::strerror(cause);
      HoldsThePicture(folder + QLatin1Char('/') + QLatin1String(target));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"new.bmp"});
  }
}

// A full disk, both ways a save can go: the save error with its cause, the
// folder as it was, and the disk's room given back.
TEST_F(SaveTargetsTest, AFullDiskGivesTheSaveErrorBothWays) {
  if (!Root()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  for (const Way& way : Ways()) {
    for (const Who& who : Savers()) {
      SCOPED_TRACE(std::string(who.name) + ", " + way.name);
      const QString folder = Folder(who, QStringLiteral("full_%1_%2").arg(who.uid).arg(way.options.size()));
      const QByteArray native = QFile::encodeName(folder);
      // Two blocks: one for the old picture, one left, while the picture
      // saved takes three.
      ASSERT_EQ(::mount("tmpfs", native.constData(), "tmpfs", 0, "size=8k,mode=0755"), 0) << std::strerror(errno);
      struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
      } unmount{native};
      Own(folder, who.uid);
      Picture(folder + "/old.bmp", who.uid);
      const Scene before = Snapshot(folder);
      struct statvfs free_before {};
      ASSERT_EQ(::statvfs(native.constData(), &free_before), 0);
      for (const char* target : {"old.bmp", "new.bmp"}) {
        SCOPED_TRACE(target);
        const auto [error, cause] = SaveAsWithCause(who.uid, folder + QLatin1Char('/') + QLatin1String(target), way.options);
        EXPECT_EQ(error, SaveError::CannotWrite);
        EXPECT_EQ(cause, ENOSPC) << std::strerror(cause);
        EXPECT_EQ(Snapshot(folder), before) << Describe(before, Snapshot(folder));
        struct statvfs free_after {};
        ASSERT_EQ(::statvfs(native.constData(), &free_after), 0);
        EXPECT_EQ(free_after.f_bfree, free_before.f_bfree) << "the disk still holds part of the failed write";
      }
    }
  }
}

}  // namespace
}  // namespace quarrow::pictures
