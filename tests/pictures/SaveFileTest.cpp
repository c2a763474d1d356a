#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "pictures/SaveFile.h"

namespace quarrow::pictures {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// What a folder entry is, as seen without following it.
struct Entry {
  mode_t mode = 0;
  ino_t inode = 0;
  std::string bytes;   // a regular file's
  std::string target;  // a link's
  friend bool operator==(const Entry&, const Entry&) = default;
};

std::map<std::string, Entry> Snapshot(const std::string& folder) {
  std::map<std::string, Entry> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    struct stat st {};
    const std::string path = e.path().string();
    ::lstat(path.c_str(), &st);
    Entry entry{st.st_mode, st.st_ino, {}, {}};
    if (S_ISREG(st.st_mode)) entry.bytes = Slurp(path);
    if (S_ISLNK(st.st_mode)) entry.target = fs::read_symlink(e.path()).string();
    out[e.path().filename().string()] = entry;
  }
  return out;
}

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quarrow-savefile-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    outside_ = dir_ + "-outside";
    fs::create_directory(outside_);
    Put(outside_ + "/victim", "victim's own bytes");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    fs::remove_all(outside_);
  }
  std::string In(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
  std::string outside_;
};

TEST_F(SaveFileTest, ANewFileIsWrittenPrivateAndNothingElseStays) {
  const std::string bytes = std::string("\0\x01\xFF binary", 10) + std::string(200000, 'x');
  const std::string name = "\xC3\xA9t\xC3\xA9 \xD0\x96.bin";
  const FileSaveResult r = SaveFileInto(dir_, name, bytes, false);
  ASSERT_TRUE(r.ok()) << r.cause;
  EXPECT_EQ(r.path, In(name));
  EXPECT_EQ(Slurp(In(name)), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(In(name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Snapshot(dir_).size(), 1u);
  ASSERT_TRUE(SaveFileInto(dir_, "empty", "", false).ok());
  EXPECT_EQ(fs::file_size(In("empty")), 0u);
}

TEST_F(SaveFileTest, AnythingAtTheNameStaysExactlyAsItWas) {
  Put(In("file"), "old bytes");
  ::chmod(In("file").c_str(), 0640);
  fs::create_symlink(outside_ + "/victim", In("link-to-file"));
  fs::create_symlink(outside_ + "/nothing-here", In("dangling"));
  fs::create_symlink(outside_, In("link-to-folder"));
  fs::create_directory(In("folder"));
  const auto before = Snapshot(dir_);
  const auto outside_before = Snapshot(outside_);
  struct Case {
    const char* name;
    bool replace;
    FileSaveError error;
  };
  for (const Case& c : {Case{"file", false, FileSaveError::Exists},
                        Case{"link-to-file", false, FileSaveError::Exists},
                        Case{"link-to-file", true, FileSaveError::NotARegularFile},
                        Case{"dangling", false, FileSaveError::Exists},
                        Case{"dangling", true, FileSaveError::NotARegularFile},
                        Case{"link-to-folder", false, FileSaveError::Exists},
                        Case{"link-to-folder", true, FileSaveError::NotARegularFile},
                        Case{"folder", false, FileSaveError::Exists},
                        Case{"folder", true, FileSaveError::NotARegularFile}}) {
    SCOPED_TRACE(std::string(c.name) + (c.replace ? " replace" : ""));
    EXPECT_EQ(SaveFileInto(dir_, c.name, "new bytes", c.replace).error, c.error);
    EXPECT_EQ(Snapshot(dir_), before);
    EXPECT_EQ(Snapshot(outside_), outside_before);
  }
  EXPECT_FALSE(fs::exists(outside_ + "/nothing-here"));
}

TEST_F(SaveFileTest, ReplacingTakesOnlyARegularFileAndKeepsItsMode) {
  Put(In("file"), "old bytes");
  ::chmod(In("file").c_str(), 0640);
  const FileSaveResult r = SaveFileInto(dir_, "file", "new", true);
  ASSERT_TRUE(r.ok()) << r.cause;
  EXPECT_EQ(Slurp(In("file")), "new");
  struct stat st {};
  ::stat(In("file").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Snapshot(dir_).size(), 1u);
  // Another user's file keeps its owner when this one may give it (root).
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(In("file").c_str(), 4242, 4343), 0);
    ASSERT_TRUE(SaveFileInto(dir_, "file", "again", true).ok());
    ::stat(In("file").c_str(), &st);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
  }
}

TEST_F(SaveFileTest, AFolderThatIsNotThereOrNotAFolderIsSaid) {
  Put(In("plain"), "x");
  const FileSaveResult missing = SaveFileInto(In("missing"), "a", "x", false);
  EXPECT_EQ(missing.error, FileSaveError::NoFolder);
  EXPECT_EQ(missing.cause, ENOENT);
  const FileSaveResult not_folder = SaveFileInto(In("plain"), "a", "x", false);
  EXPECT_EQ(not_folder.error, FileSaveError::NoFolder);
  EXPECT_EQ(not_folder.cause, ENOTDIR);
}

TEST_F(SaveFileTest, NamesThatAreNotOneBaseNameAreRefused) {
  for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                  std::string("../escape"), std::string("a\0b", 3)}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SaveFileInto(dir_, name, "x", true).error, FileSaveError::BadName);
  }
  const FileSaveResult long_name = SaveFileInto(dir_, std::string(256, 'n'), "x", false);
  EXPECT_EQ(long_name.error, FileSaveError::CannotWrite);
  EXPECT_EQ(long_name.cause, ENAMETOOLONG);
  EXPECT_TRUE(Snapshot(dir_).empty());
  EXPECT_TRUE(SaveFileInto(dir_, std::string(255, 'n'), "x", false).ok());
}

TEST_F(SaveFileTest, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
  if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
  }
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{dir_};
  Put(In("old"), "old bytes");
  const auto before = Snapshot(dir_);
  const std::string big(1 << 20, 'b');
  for (const bool replace : {false, true}) {
    const FileSaveResult r = SaveFileInto(dir_, replace ? "old" : "new", big, replace);
    EXPECT_EQ(r.error, FileSaveError::CannotWrite);
    EXPECT_EQ(r.cause, ENOSPC);
    EXPECT_EQ(Snapshot(dir_), before);
  }
}

}  // namespace
}  // namespace quarrow::pictures
