// Picture suites made by others, installed from Debian packages, through the
// real load path: every file either loads, and then carries a message through
// Hide, a saved BMP, a fresh load and UnHide; or it is refused with its load
// error and nothing else happens. Deliberately broken and randomly modified
// files are among them. None may crash, hang or take more memory than the
// size limit allows.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cctype>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "RobustnessSupport.h"
#include "pictures/LoadPicture.h"

namespace quarrow::robustness {
namespace {

using quarrow::testing::ReadAll;

struct Suite {
  const char* name;
  const char* package;  // the Debian package that installs it
  const char* root;
  std::vector<const char*> required;  // parts of the suite that must be there
};

void PrintTo(const Suite& suite, std::ostream* out) { *out << suite.name; }

// Sanity bound on the whole process while a suite runs: the biggest picture
// allowed plus its conversion, with room for the sanitizers' own memory.
constexpr std::int64_t kPeakRssBound = std::int64_t{8} << 30;
// No single file may take longer than this, decoding, hiding, saving,
// loading and reading back included.
constexpr std::chrono::seconds kPerFileBound{30};

std::string PrintName(const ::testing::TestParamInfo<Suite>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
  }
  return name;
}

class PictureSuiteTest : public ::testing::TestWithParam<Suite> {};

TEST_P(PictureSuiteTest, EveryFileLoadsAndCarriesAMessageOrIsRefused) {
  const Suite& suite = GetParam();
  const QString root = QString::fromUtf8(suite.root);
  ASSERT_TRUE(QFileInfo(root).isDir()) << suite.root << " is missing: install the Debian package " << suite.package
                                       << " (scripts/install-deps --with-test-tools does)";
  for (const char* part : suite.required) {
    ASSERT_TRUE(QFileInfo::exists(root + QLatin1Char('/') + QString::fromUtf8(part)))
        << suite.root << "/" << part << " is missing: reinstall the Debian package " << suite.package;
  }

  QStringList files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(it.next());
  files.sort();
  ASSERT_FALSE(files.isEmpty()) << suite.root << " holds no file";

  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  Watchdog watchdog(kPerFileBound);
  int loaded = 0;
  int refused = 0;
  int too_small = 0;
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    watchdog.Begin(path.toStdString());
    const QByteArray bytes_before = ReadAll(path);

    pictures::LoadedPicture picture = pictures::LoadPicture(path);
    if (picture.error == pictures::LoadError::None) {
      ++loaded;
      EXPECT_EQ(picture.image.format(), QImage::Format_RGB32);
      EXPECT_LE(std::int64_t{picture.image.width()} * picture.image.height(), pictures::kMaxPicturePixels);
      EXPECT_LE(picture.image.sizeInBytes(), kMaxImageBytes);
      if (!HideSaveLoadUnhide(picture.image, scratch.path())) ++too_small;
    } else {
      ++refused;
      EXPECT_TRUE(picture.image.isNull()) << "a refused picture still came with pixels";
      EXPECT_FALSE(pictures::LoadErrorText(picture).empty());
    }
    picture = {};

    EXPECT_EQ(ReadAll(path), bytes_before) << "the file changed";
    EXPECT_TRUE(QDir(scratch.path()).isEmpty()) << "a file was left in the save folder";
    EXPECT_LE(PeakRssBytes(), kPeakRssBound);
    watchdog.End();
    if (::testing::Test::HasFatalFailure()) break;
  }

  std::cout << suite.name << ": " << files.size() << " files, " << loaded << " loaded (" << too_small
            << " too small to carry a message), " << refused << " refused; peak memory "
            << PeakRssBytes() / (1024L * 1024L) << " MiB\n";
  EXPECT_GT(loaded, 0) << "not one picture of the suite loaded: the picture readers are missing";
}

INSTANTIATE_TEST_SUITE_P(
    Debian, PictureSuiteTest,
    ::testing::Values(
        Suite{"gdk-pixbuf", "gdk-pixbuf-tests", "/usr/libexec/installed-tests/gdk-pixbuf",
              {"test-images/fail", "test-images/randomly-modified", "test-images/reftests"}},
        Suite{"go png", "golang-1.19-src", "/usr/share/go-1.19/src/image/png/testdata",
              {"pngsuite", "invalid-crc32.png", "invalid-noend.png", "invalid-trunc.png", "invalid-zlib.png"}}),
    PrintName);

}  // namespace
}  // namespace quarrow::robustness
