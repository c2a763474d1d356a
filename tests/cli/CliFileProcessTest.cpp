// quarrow-cli run as a whole process with files as payload: hide --file,
// unhide into --output-dir, with and without --force, and pictures crafted
// with hostile stored names.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "NoiseImage.h"
#include "cli/Text.h"
#include "operations/NoticeTable.h"
#include "operations/Operations.h"
#include "pictures/LoadPicture.h"
#include "pictures/QImageSurface.h"
#include "pictures/SavePicture.h"
#include "seal/HiddenWell.h"

namespace quarrow::cli {
namespace {

namespace fs = std::filesystem;
using operations::Notice;

constexpr char kPassword[] = "file-pass 9";

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

Result RunCli(const QStringList& args) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) environment.remove(QString::fromLatin1(name));
  environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  process.setProcessEnvironment(environment);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(QStringLiteral(QUARROW_CLI_PATH), args);
  EXPECT_TRUE(process.waitForStarted(10000));
  EXPECT_TRUE(process.waitForFinished(120000));
  return {process.exitCode(), process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

std::string Line(const std::string& text) { return "quarrow-cli: " + OneLine(text) + "\n"; }
std::string NoticeLine(Notice n, const operations::NoticeDetail& d = {}) {
  return Line(operations::NoticeText(n, d).prompt);
}

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

std::string Slurp(const std::string& path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return file.readAll().toStdString();
}

// Every entry under root, without following links: kind, inode, mode,
// bytes or link target.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string what = std::to_string(st.st_mode) + ":" + std::to_string(st.st_ino) + ":";
    if (S_ISREG(st.st_mode)) what += Slurp(e.path().string());
    if (S_ISLNK(st.st_mode)) what += fs::read_symlink(e.path()).string();
    out[e.path().string()] = what;
  }
  return out;
}

class CliFileProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
    fs::create_directory(root_ + "/out");
    Put("password.txt", std::string(kPassword) + "\n");
    ASSERT_TRUE(testing::NoiseImage(200, 150, 11).save(Q("cover.png")));
  }
  QString Q(const std::string& name) const { return QString::fromStdString(root_ + "/" + name); }
  std::string P(const std::string& name) const { return root_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    QFile file(Q(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  Result Hide(const std::string& payload, const std::string& output) const {
    return RunCli({"hide", Q("cover.png"), Q(output), "--file", Q(payload), "--password-file", Q("password.txt")});
  }
  Result Unhide(const std::string& picture, QStringList more = {}) const {
    QStringList args = {"unhide", Q(picture), "--password-file", Q("password.txt"), "--output-dir", Q("out")};
    args += more;
    return RunCli(args);
  }
  // A picture whose well holds record as this program would, made here so
  // the stored name can be anything.
  void Craft(const std::string& record, const std::string& name) const {
    QImage image = testing::NoiseImage(200, 150, 12).convertToFormat(QImage::Format_RGB32);
    pictures::QImageSurface surface(image);
    std::vector<codec::PixelWord> copy;
    const seal::WellPlan plan = seal::PlanWell(seal::PixelsOf(surface, copy), record, kPassword);
    ASSERT_TRUE(plan.ok());
    seal::ApplyWell(surface, plan.changes);
    ASSERT_TRUE(pictures::SavePicture(image, Q(name), pictures::SaveType::Png).ok());
  }

  QTemporaryDir dir_;
  std::string root_;
};

std::string FileRecord(const std::string& name, const std::string& bytes) {
  std::string r("\x01\x00", 2);
  r += static_cast<char>(name.size());
  r += name;
  for (int i = 0; i < 8; ++i) r += static_cast<char>((bytes.size() >> (8 * i)) & 0xFF);
  return r + bytes;
}

TEST_F(CliFileProcess, BinaryFilesWithAnyNameRoundTripThroughBmpAndPng) {
  const std::int64_t room = operations::FileCapacity(std::int64_t{200} * 150, 20);
  const std::string name = "cl\xC3\xA9 \xE2\x82\xAC \xD0\x96.bin";
  const std::string bytes = RandomBytes(static_cast<std::size_t>(room) / 2, 5);
  Put(name, bytes);
  for (const char* out : {"hidden.bmp", "hidden.png"}) {
    SCOPED_TRACE(out);
    fs::remove_all(P("out/" + name));
    const Result hidden = Hide(name, out);
    ASSERT_EQ(hidden.status, 0) << hidden.err;
    EXPECT_EQ(hidden.err, NoticeLine(Notice::Hidden) + Line(pictures::SavedText(Q(out))));
    const Result back = Unhide(out);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, "");
    EXPECT_EQ(back.err, Line("saved the hidden file as " + P("out") + "/" + name) + NoticeLine(Notice::Retrieved));
    EXPECT_EQ(Slurp(P("out/" + name)), bytes);
    EXPECT_EQ(Unhide(out, {"-q"}).err.find("saved"), std::string::npos);
  }
}

TEST_F(CliFileProcess, ACompressibleFileThreeTimesTheCapacityFits) {
  const std::int64_t room = operations::FileCapacity(std::int64_t{200} * 150, 8);
  std::string log;
  for (int i = 0; log.size() < 3 * static_cast<std::size_t>(room); ++i) {
    log += "line " + std::to_string(i % 40) + " of the log, nothing new\n";
  }
  Put("long.log", log);
  const Result hidden = Hide("long.log", "log.png");
  ASSERT_EQ(hidden.status, 0) << hidden.err;
  ASSERT_EQ(Unhide("log.png").status, 0);
  EXPECT_EQ(Slurp(P("out/long.log")), log);
}

TEST_F(CliFileProcess, TooLargeFilesAndWrongUsageWriteNothing) {
  const std::int64_t limit = operations::FileReadLimit(std::int64_t{200} * 150, 8);
  // Sparse: its size is known without a byte being there.
  {
    QFile big(Q("huge.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(limit + 1));
  }
  const Result huge = Hide("huge.bin", "x.png");
  EXPECT_EQ(huge.status, 1);
  EXPECT_EQ(huge.err, NoticeLine(Notice::MessageTooLong,
                                 operations::NoticeDetail::WithExcess(limit + 1 - operations::FileCapacity(std::int64_t{200} * 150, 8))));
  Put("noise.bin", RandomBytes(static_cast<std::size_t>(operations::FileCapacity(std::int64_t{200} * 150, 9)) + 1, 6));
  EXPECT_EQ(Hide("noise.bin", "x.png").status, 1);
  Put("m.txt", "text");
  EXPECT_EQ(RunCli({"hide", Q("cover.png"), Q("x.png"), "--file", Q("m.txt"), "--message-file", Q("m.txt")}).status, 2);
  EXPECT_EQ(Hide("missing.bin", "x.png").status, 3);
  EXPECT_EQ(Hide("out", "x.png").status, 3);  // a folder
  EXPECT_FALSE(fs::exists(P("x.png")));
}

TEST_F(CliFileProcess, WhatIsAtTheStoredNameStaysExactlyAsItWas) {
  Put("a.txt", "new content");
  ASSERT_EQ(Hide("a.txt", "a.png").status, 0);
  Put("victim", "victim's bytes");
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool force;
  };
  const std::vector<Case> cases = {
      {"a file", [&] { Put("out/a.txt", "old"); }, false},
      {"a link to a file", [&] { fs::create_symlink(P("victim"), P("out/a.txt")); }, false},
      {"a link to a file, forced", [&] { fs::create_symlink(P("victim"), P("out/a.txt")); }, true},
      {"a dangling link", [&] { fs::create_symlink(P("nowhere"), P("out/a.txt")); }, false},
      {"a dangling link, forced", [&] { fs::create_symlink(P("nowhere"), P("out/a.txt")); }, true},
      {"a link to a folder, forced", [&] { fs::create_directory_symlink(P("out"), P("out/a.txt")); }, true},
      {"a folder, forced", [&] { fs::create_directory(P("out/a.txt")); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(P("out/a.txt"));
    c.plant();
    const auto before = Tree(root_);
    const Result r = Unhide("a.png", c.force ? QStringList{"--force"} : QStringList{});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Tree(root_), before);
    EXPECT_FALSE(fs::exists(P("nowhere")));
  }
  fs::remove_all(P("out/a.txt"));
  Put("out/a.txt", "old");
  ::chmod(P("out/a.txt").c_str(), 0640);
  const Result forced = Unhide("a.png", {"--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(Slurp(P("out/a.txt")), "new content");
  EXPECT_EQ(fs::status(P("out/a.txt")).permissions(), fs::perms(0640));
  EXPECT_EQ(RunCli({"unhide", Q("a.png"), "--password-file", Q("password.txt"), "--output-dir", Q("none")}).status, 3);
}

TEST_F(CliFileProcess, HostileStoredNamesNeverWriteOutsideTheFolder) {
  struct Case {
    std::string stored, written;
    const char* told;  // part of the line that tells it
  };
  const std::vector<Case> cases = {
      {"../../escape.txt", "escape.txt", "held folders"},
      {"/etc/cron.d/x", "x", "held folders"},
      {"..", "quarrow-file", "it is \".\" or \"..\""},
      {".bashrc", "quarrow-file", "begins with a dot"},
      {"a\nb\x1B[2J", "quarrow-file", "control character"},
      {"gpj\xE2\x80\xAE.exe", "quarrow-file", "writing direction"},
      {"caf\xE9", "quarrow-file", "not UTF-8"},
      {"", "quarrow-file", "it is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written + " from " + OneLine(c.stored));
    fs::remove_all(P("out"));
    fs::create_directory(P("out"));
    Craft(FileRecord(c.stored, "payload"), "crafted.png");
    const auto before = Tree(root_);
    const Result r = Unhide("crafted.png", {"-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    auto after = Tree(root_);
    ASSERT_EQ(after.erase(P("out/" + c.written)), 1u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(Slurp(P("out/" + c.written)), "payload");
  }
}

}  // namespace
}  // namespace quarrow::cli
