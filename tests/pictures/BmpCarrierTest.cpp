// The surface over a BMP file's own bytes: which files it takes, that it sees
// exactly the pixels the loader decodes, that hiding through it saves what
// the decoding path saves, and that a save which goes wrong changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "FakeServices.h"
#include "PictureFixtures.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "operations/NoticeTable.h"
#include "operations/Operations.h"
#include "pictures/BmpCarrier.h"
#include "pictures/LoadPicture.h"
#include "pictures/QImageSurface.h"
#include "pictures/SafeReplace.h"
#include "pictures/SavePicture.h"

namespace quarrow::pictures {
namespace {

using operations::Notice;
using quarrow::testing::BmpBytes;
using quarrow::testing::BmpShape;
using quarrow::testing::NoiseImage;
using quarrow::testing::ReadAll;
using quarrow::testing::ShapeOf;
using quarrow::testing::WriteBytes;

constexpr char kPassword[] = " a key ";

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }
QByteArray Bytes(const QString& path) { return QFile::encodeName(path); }

struct Cover {
  const char* name;
  int width;
  int height;
  BmpShape shape;
};

// Every kind of file the carrier takes, at sizes whose rows are padded and
// whose pixel triples cross row ends.
std::vector<Cover> InPlaceCovers() {
  // A 124-byte header without bit fields. Red and blue masks are swapped, yet the file must be
  // taken and its colours read in the usual order; with bit fields the same masks make
  // LeavesEveryOtherFileToTheLoader expect a refusal.
  BmpShape v5_rgb = ShapeOf(32, false, 124);
  v5_rgb.masks[0] = 0x000000FFu;  // colour masks count only with bit fields
  v5_rgb.masks[2] = 0x00FF0000u;
  BmpShape gaps = ShapeOf(24, false);
  gaps.gap = 10;
  gaps.trailing = 7;
  // Row padding follows from the widths: 37 pixels of 3 bytes make 111, stored as 112, and 30011
  // pixels make 90,033, stored as 90,036. Rows of 32-bit pixels need no padding. Each size must
  // also hold the 26-character text of the hiding test.
  return {
      {"24-bit from the bottom", 37, 11, ShapeOf(24, false)},
      {"24-bit from the top", 101, 7, ShapeOf(24, true)},
      {"32-bit from the bottom", 64, 9, ShapeOf(32, false)},
      {"32-bit from the top", 33, 9, ShapeOf(32, true)},
      {"32-bit with bit fields", 31, 8, ShapeOf(32, false, 40, 3)},
      {"32-bit with bit fields, version 4 header, from the top", 17, 17, ShapeOf(32, true, 108, 3)},
      {"32-bit, version 5 header", 19, 15, v5_rgb},
      {"24-bit, version 5 header, from the top", 23, 11, ShapeOf(24, true, 124)},
      {"24-bit with bytes before and after the pixels", 29, 11, gaps},
      {"rows longer than a block", 30011, 2, ShapeOf(24, false)},
  };
}

class BmpCarrierTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works in a folder that
  // was not created.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  // Hidden and system entries are listed too, so a temporary file left by a save shows up whatever
  // its name. Sorting by name lets the tests compare with a fixed list.
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
  }
  QString WriteCover(const QString& name, const QImage& image, const BmpShape& shape) const {
    const QString path = Path(name);
    WriteBytes(path, BmpBytes(image, shape));
    return path;
  }

  QTemporaryDir dir_;
};

// First (x, y) where two pictures differ in red, green or blue; empty when
// they agree everywhere.
std::string FirstDifference(const QImage& expected, const QImage& actual) {
  if (expected.size() != actual.size()) return "another size";
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      // The mask drops the top byte of the pixel word, its alpha, which is not part of the
      // comparison.
      if ((expected.pixel(x, y) & 0xFFFFFFu) != (actual.pixel(x, y) & 0xFFFFFFu)) {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return {};
}

// Asks in picture coordinates, with row 0 at the top, so a file stored from the bottom agrees only
// if the surface turns its rows round.
std::string FirstDifference(const QImage& expected, const codec::PictureSurface& surface) {
  if (surface.Width() != expected.width() || surface.Height() != expected.height()) return "another size";
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      if (surface.ReadPixel(x, y) != codec::ColourFromWord(expected.pixel(x, y))) {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return {};
}

// A surface that lends another one to the window services, which own theirs.
class Lent final : public codec::PictureSurface {
 public:
  explicit Lent(codec::PictureSurface& surface) : surface_(surface) {}
  std::int64_t Width() const override { return surface_.Width(); }
  std::int64_t Height() const override { return surface_.Height(); }
  codec::Colour ReadPixel(std::int64_t x, std::int64_t y) const override { return surface_.ReadPixel(x, y); }
  void WritePixel(std::int64_t x, std::int64_t y, codec::Colour c) override { surface_.WritePixel(x, y, c); }
  codec::RawPixels Raw() override { return surface_.Raw(); }

 private:
  // Not owned. The Lent goes away with RunOp's services, while the lent carrier lives on for the
  // caller's Commit or ReadFailure.
  codec::PictureSurface& surface_;
};

// Runs Hide (or, with an empty message, UnHide) through the operations on a
// surface; gives the notices in order.
std::vector<Notice> RunOp(codec::PictureSurface& surface, const std::string& message, std::string* found = nullptr) {
  fakes::FakeServices services;
  services.SetPicture(std::make_unique<Lent>(surface));
  services.password = kPassword;
  services.message = message;
  // An empty message selects unhiding, so hiding an empty message cannot be run through here. The
  // found string receives the message field as the run left it, whichever notice was shown.
  if (message.empty()) {
    operations::Operations(services).UnhideMessage();
    if (found != nullptr) *found = services.message;
  } else {
    operations::Operations(services).HideMessage();
  }
  std::vector<Notice> notices;
  for (const fakes::NoticeRecord& record : services.Notices()) notices.push_back(record.notice);
  return notices;
}

std::vector<Notice> Only(Notice notice) { return {notice}; }

// The message hidden in the picture at path, read through the carrier and
// through the decoding path; both must agree.
std::string UnhideBothWays(const QString& path) {
  std::string through_file;
  std::string through_image;
  // Googletest's fatal assertions need a function that returns void, so this one uses EXPECT and
  // tests the pointer itself before using it.
  std::unique_ptr<BmpCarrier> carrier = BmpCarrier::Open(Native(path));
  EXPECT_NE(carrier, nullptr) << path.toStdString();
  if (carrier) {
    EXPECT_EQ(RunOp(*carrier, "", &through_file), Only(Notice::Retrieved));
  }
  LoadedPicture loaded = LoadPicture(path);
  EXPECT_EQ(loaded.error, LoadError::None);
  QImageSurface image(loaded.image);
  EXPECT_EQ(RunOp(image, "", &through_image), Only(Notice::Retrieved));
  EXPECT_EQ(through_file, through_image);
  return through_file;
}

TEST_F(BmpCarrierTest, SeesExactlyThePixelsTheLoaderDecodes) {
  for (const Cover& c : InPlaceCovers()) {
    SCOPED_TRACE(c.name);
    const QImage image = NoiseImage(c.width, c.height, static_cast<unsigned>(c.width));
    const QString path = WriteCover("cover.bmp", image, c.shape);
    const LoadedPicture loaded = LoadPicture(path);
    ASSERT_EQ(loaded.error, LoadError::None);
    // Comparing the loader with the source image first separates the causes: if this holds and the
    // carrier's comparison below fails, the difference comes from the carrier.
    EXPECT_EQ(FirstDifference(image, loaded.image), "");

    const std::unique_ptr<BmpCarrier> carrier = BmpCarrier::Open(Native(path));
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->Layout().top_down, c.shape.top_down);
    EXPECT_EQ(carrier->Layout().bytes_per_pixel, c.shape.bits / 8);
    EXPECT_EQ(FirstDifference(image, *carrier), "");
    // The first column past the right edge. Its computed offset may still lie inside the file, in
    // padding or a neighbouring row, so the end of the file alone would not stop it.
    EXPECT_THROW(carrier->ReadPixel(c.width, 0), std::out_of_range);
    EXPECT_THROW(carrier->ReadPixel(0, -1), std::out_of_range);
    // Nothing is written unless the picture is being saved.
    EXPECT_THROW(carrier->WritePixel(0, 0, 0), std::logic_error);
  }
}

TEST_F(BmpCarrierTest, LeavesEveryOtherFileToTheLoader) {
  const QImage image = NoiseImage(21, 6, 3);
  const QByteArray plain = BmpBytes(image);
  // Overwrites bytes in a copy of plain, lowest byte first as BMP headers store numbers: 16385 is
  // 0x4001 and becomes 01 40 00 00. Since plain stays as it is, patches do not add up from case to
  // case.
  const auto patched = [&plain](int at, std::uint32_t value, int bytes) {
    QByteArray b = plain;
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return b;
  };
  BmpShape other_masks = ShapeOf(32, false, 40, 3);
  other_masks.masks[0] = 0x000000FFu;
  other_masks.masks[2] = 0x00FF0000u;
  BmpShape alpha = ShapeOf(32, false, 108, 3);
  alpha.masks[3] = 0xFF000000u;
  // A non-zero alpha mask is refused even without bit fields, unlike the colour masks, which are
  // then ignored.
  BmpShape v5_alpha = ShapeOf(32, true, 124);
  v5_alpha.masks[3] = 0xFF000000u;
  BmpShape cut;
  cut.cut = 1;
  // File offsets patched here: 10 start of the pixels, 14 header size, 18 width, 22 height, 26
  // planes, 28 bits per pixel, 30 compression. The first case fills two fields with one four-byte
  // write, 8 at 28 and 1 at 30. Pixels starting at 40 would overlap the headers, which take 14 +
  // 40 = 54 bytes. The size over the limit is 16385 x 16384 = 268,451,840 pixels.
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"8 bits, run-length compressed", patched(28, 8 | 1u << 16, 4)},
      {"16 bits", patched(28, 16, 2)},
      {"24 bits with bit fields", patched(30, 3, 4)},
      {"bit fields in another order", BmpBytes(image, other_masks)},
      {"an alpha mask", BmpBytes(image, alpha)},
      {"an alpha mask without bit fields", BmpBytes(image, v5_alpha)},
      {"the old 12-byte header", BmpBytes(image, ShapeOf(24, false, 12))},
      {"a 64-byte header", patched(14, 64, 4)},
      {"two planes", patched(26, 2, 2)},
      {"the last row cut short", BmpBytes(image, cut)},
      {"pixels said to start inside the header", patched(10, 40, 4)},
      {"no width", patched(18, 0, 4)},
      {"a negative width", patched(18, 0xFFFFFFF0u, 4)},
      {"no height", patched(22, 0, 4)},
      {"more pixels than the limit", patched(18, 16385, 4).replace(22, 4, QByteArray("\x00\x40\x00\x00", 4))},
      {"not a BMP", patched(0, 'X', 1)},
      {"only the file header", plain.left(14)},
      {"empty", QByteArray()},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // Each case is asked twice, on the bytes alone and on a file holding them, so Open has to
    // refuse what InPlaceLayout refuses. The view gets an explicit length because the bytes
    // contain zeros.
    EXPECT_FALSE(InPlaceLayout(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                               bytes.size()));
    WriteBytes(Path("other.bmp"), bytes);
    EXPECT_EQ(BmpCarrier::Open(Native(Path("other.bmp"))), nullptr);
  }
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.bmp"));
  // Opening a pipe for reading normally waits for a writer, and none comes here, so Open has to
  // give up without waiting.
  ASSERT_EQ(::mkfifo(Native(Path("pipe.bmp")).c_str(), 0600), 0);
  for (const char* name : {"folder.bmp", "pipe.bmp", "missing.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(BmpCarrier::Open(Native(Path(name))), nullptr);
  }
}

// The bytes where the saved file differs from the cover must be those of
// the first `pixels` pixels, and only in their lowest bits.
std::string FirstChangeOutside(const QByteArray& cover, const QByteArray& saved, const BmpLayout& layout,
                               std::int64_t pixels) {
  if (cover.size() != saved.size()) return "another size";
  for (qsizetype i = 0; i < cover.size(); ++i) {
    if (cover[i] == saved[i]) continue;
    // XOR leaves the changed bits and 0xFE drops the lowest: 0x80 to 0x81 passes, while 0x81 to
    // 0x82 changes two bits and is reported.
    if (((cover[i] ^ saved[i]) & 0xFE) != 0) return "byte " + std::to_string(i) + " beyond its lowest bit";
    // Turns the byte offset back into a picture position. For 37 x 11 pixels of 24 bits from the
    // bottom, rows take 112 bytes; offset 1179 is 1125 bytes past the pixel start at 54, which
    // gives stored row 10, remainder 5, x 1, channel 2 and y = 11 - 1 - 10 = 0. Remainder 111
    // gives x 37, which is padding.
    const std::int64_t in_pixels = i - layout.pixels_at;
    const std::int64_t stored_row = in_pixels / layout.row_bytes;
    const std::int64_t x = in_pixels % layout.row_bytes / layout.bytes_per_pixel;
    const std::int64_t channel = in_pixels % layout.row_bytes % layout.bytes_per_pixel;
    const std::int64_t y = layout.top_down ? stored_row : layout.height - 1 - stored_row;
    // Channel 3 is the fourth byte of a 32-bit pixel, which hiding must leave alone. For a byte
    // before the pixels the values above mean nothing, and the test for a negative in_pixels
    // settles it first.
    if (in_pixels < 0 || x >= layout.width || channel > 2 || y * layout.width + x >= pixels) {
      return "byte " + std::to_string(i);
    }
  }
  return {};
}

TEST_F(BmpCarrierTest, HidingInTheFileSavesWhatTheDecodingPathSaves) {
  // 26 characters: the e acute and the euro sign are one character each in
  // the picture.
  const std::string text = "Caf\xc3\xa9 \xe2\x82\xac\r\nline two #start# ~";
  constexpr std::int64_t kTextCharacters = 26;
  for (const Cover& c : InPlaceCovers()) {
    const QImage image = NoiseImage(c.width, c.height, static_cast<unsigned>(c.height));
    const QString cover = WriteCover("cover.bmp", image, c.shape);
    const std::int64_t capacity = codec::Capacity(std::int64_t{c.width} * c.height);
    ASSERT_GE(capacity, kTextCharacters) << c.name;
    // A short message, and one that fills the picture to its last triple.
    for (const std::int64_t characters : {kTextCharacters, capacity}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(characters) + " characters");
      std::string message = text;
      // Adds ASCII letters, one byte and one character each, so the count stays in characters
      // although text itself takes 29 bytes.
      for (std::int64_t i = kTextCharacters; i < characters; ++i) message += static_cast<char>('a' + i % 26);

      std::unique_ptr<BmpCarrier> in_place = BmpCarrier::Open(Native(cover));
      ASSERT_NE(in_place, nullptr);
      // The target has to be named before the run, since the carrier refuses writes until then.
      // Commit follows the run and puts the file in place.
      in_place->SaveTo(Bytes(Path("in place.bmp")));
      ASSERT_EQ(RunOp(*in_place, message), Only(Notice::Hidden));
      ASSERT_EQ(in_place->Commit(), SaveError::None);

      LoadedPicture decoded = LoadPicture(cover);
      ASSERT_EQ(decoded.error, LoadError::None);
      // The surface works on decoded.image itself, so SavePicture below stores the changed pixels.
      QImageSurface surface(decoded.image);
      ASSERT_EQ(RunOp(surface, message), Only(Notice::Hidden));
      ASSERT_EQ(SavePicture(decoded.image, Path("decoded.bmp")), SaveError::None);

      EXPECT_EQ(FirstDifference(LoadPicture(Path("decoded.bmp")).image, LoadPicture(Path("in place.bmp")).image), "");
      // For the short message, 26 characters and 22 for the frame make 48 triples, so changes must
      // stay within the first 144 pixels.
      EXPECT_EQ(FirstChangeOutside(ReadAll(cover), ReadAll(Path("in place.bmp")), in_place->Layout(),
                                   3 * (characters + codec::kFramingLength)),
                "");
      // Of the covers above, the first and the one with long rows meet this. The others keep their
      // own header, row order or extra bytes when saved in place, so just their pixels are
      // compared with the decoding path's file.
      if (c.shape.bits == 24 && !c.shape.top_down && c.shape.info_bytes == 40 && c.shape.gap == 0 &&
          c.shape.trailing == 0) {
        // The layout the decoding path writes: the same file, byte for byte.
        EXPECT_EQ(ReadAll(Path("in place.bmp")), ReadAll(Path("decoded.bmp")));
      }
      for (const char* saved : {"in place.bmp", "decoded.bmp"}) {
        EXPECT_EQ(UnhideBothWays(Path(saved)), message) << saved;
      }
      EXPECT_EQ(Entries(), QStringList({"cover.bmp", "decoded.bmp", "in place.bmp"}));
    }
  }
}

TEST_F(BmpCarrierTest, AFullCoverOfSeveralMegabytesSavesWhatTheDecodingPathSaves) {
  // Written blocks of more than 4 MiB in a row, which the disk is asked to
  // start on while the walk goes on, rows stored either way up.
  for (const BmpShape& shape : {ShapeOf(24, false), ShapeOf(32, true)}) {
    SCOPED_TRACE(std::to_string(shape.bits) + (shape.top_down ? " bits, top down" : " bits, bottom up"));
    const QImage image = NoiseImage(1502, 1100, 5);
    const QString cover = WriteCover("cover.bmp", image, shape);
    const std::int64_t capacity = codec::Capacity(std::int64_t{1502} * 1100);
    std::string message;
    for (std::int64_t i = 0; i < capacity; ++i) message += static_cast<char>('a' + i % 26);

    std::unique_ptr<BmpCarrier> in_place = BmpCarrier::Open(Native(cover));
    ASSERT_NE(in_place, nullptr);
    in_place->SaveTo(Bytes(Path("in place.bmp")));
    ASSERT_EQ(RunOp(*in_place, message), Only(Notice::Hidden));
    ASSERT_EQ(in_place->Commit(), SaveError::None);

    LoadedPicture decoded = LoadPicture(cover);
    ASSERT_EQ(decoded.error, LoadError::None);
    QImageSurface surface(decoded.image);
    ASSERT_EQ(RunOp(surface, message), Only(Notice::Hidden));
    ASSERT_EQ(SavePicture(decoded.image, Path("decoded.bmp")), SaveError::None);
    EXPECT_EQ(FirstDifference(LoadPicture(Path("decoded.bmp")).image, LoadPicture(Path("in place.bmp")).image), "");
    EXPECT_EQ(FirstChangeOutside(ReadAll(cover), ReadAll(Path("in place.bmp")), in_place->Layout(),
                                 3 * (capacity + codec::kFramingLength)),
              "");
    if (shape.bits == 24) {
      EXPECT_EQ(ReadAll(Path("in place.bmp")), ReadAll(Path("decoded.bmp")));
    }
    EXPECT_EQ(UnhideBothWays(Path("in place.bmp")), message);
  }
}

TEST_F(BmpCarrierTest, UnhideReadsOnlyTheBlocksThatHoldTheFrame) {
  // 200 pixels a row of 600 bytes, 109 rows a block; the frame of 30
  // characters lies in the first row.
  const QImage image = NoiseImage(200, 2000, 8);
  const QString cover = WriteCover("cover.bmp", image, ShapeOf(24, true));
  QImage picture = image;
  QImageSurface surface(picture);
  ASSERT_EQ(RunOp(surface, std::string(30, 'm')), Only(Notice::Hidden));
  WriteBytes(cover, BmpBytes(picture, ShapeOf(24, true)));
  // 109 rows of 600 bytes follow the 54 bytes of headers: 54 + 65,400 = 65,454. The frame needs 3
  // x (30 + 22) = 156 pixels, fewer than the 200 of the first row.
  const std::int64_t block_end = 54 + (kBmpBlockBytes / 600) * 600;

  std::unique_ptr<BmpCarrier> carrier = BmpCarrier::Open(Native(cover));
  // The cut has to come after Open, which refuses a file whose rows are not all there.
  ASSERT_NE(carrier, nullptr);
  // Everything after the frame's block goes while the file is open.
  ASSERT_EQ(::truncate(Native(cover).c_str(), block_end), 0);
  std::string found;
  EXPECT_EQ(RunOp(*carrier, "", &found), Only(Notice::Retrieved));
  EXPECT_EQ(found, std::string(30, 'm'));
  EXPECT_EQ(carrier->ReadFailure(), 0);
}

TEST_F(BmpCarrierTest, AFileCutWhileInUseIsAReadFailure) {
  const QString cover = WriteCover("cover.bmp", NoiseImage(50, 40, 9), ShapeOf(24, true));
  std::unique_ptr<BmpCarrier> carrier = BmpCarrier::Open(Native(cover));
  ASSERT_NE(carrier, nullptr);
  // Leaves the headers and 6 bytes of pixels, so the file now ends inside the first triple that
  // the run needs.
  ASSERT_EQ(::truncate(Native(cover).c_str(), 60), 0);
  carrier->SaveTo(Bytes(Path("out.bmp")));
  EXPECT_EQ(RunOp(*carrier, "a message"), Only(Notice::UnexpectedFailure));
  EXPECT_NE(carrier->ReadFailure(), 0);
  // After a read failure nothing is saved, although a target was named.
  EXPECT_EQ(carrier->Commit(), SaveError::CannotWrite);
  carrier.reset();
  EXPECT_EQ(Entries(), QStringList{"cover.bmp"});
}

TEST_F(BmpCarrierTest, ASaveThatGoesWrongChangesNothing) {
  const QImage image = NoiseImage(64, 600, 10);  // 256 rows a block
  const QString cover = WriteCover("cover.bmp", image, ShapeOf(32, false));
  WriteBytes(Path("out.bmp"), "the file that was there");

  // The cover changes between the copy and the check, in a block that the
  // walk did not touch (the first stored rows are the picture's last).
  {
    std::unique_ptr<BmpCarrier> carrier = BmpCarrier::Open(Native(cover));
    ASSERT_NE(carrier, nullptr);
    carrier->SaveTo(Bytes(Path("out.bmp")));
    ASSERT_EQ(RunOp(*carrier, "hello"), Only(Notice::Hidden));
    QFile file(cover);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Offset 100 is 46 bytes into the pixels, in the first stored row, which is row 599 of the
    // picture. The frame of hello needs 3 x 27 = 81 pixels, in rows 0 and 1 at the other end of
    // the file.
    ASSERT_TRUE(file.seek(100));
    ASSERT_EQ(file.write("zz"), 2);
    file.close();
    EXPECT_EQ(carrier->Commit(), SaveError::VerifyFailed);
  }
  // No such folder for the output.
  {
    std::unique_ptr<BmpCarrier> carrier = BmpCarrier::Open(Native(cover));
    ASSERT_NE(carrier, nullptr);
    carrier->SaveTo(Bytes(Path("no such folder/out.bmp")));
    // The missing folder does not disturb the run, which still reports success; the error comes
    // out at Commit.
    ASSERT_EQ(RunOp(*carrier, "hello"), Only(Notice::Hidden));
    EXPECT_EQ(carrier->Commit(), SaveError::CannotWrite);
  }
  // Never told where to save.
  EXPECT_EQ(BmpCarrier::Open(Native(cover))->Commit(), SaveError::CannotWrite);
  // The save that failed its check had this name as its target, so the old contents must survive;
  // the listing shows that no temporary file stayed either.
  EXPECT_EQ(ReadAll(Path("out.bmp")), QByteArray("the file that was there"));
  EXPECT_EQ(Entries(), QStringList({"cover.bmp", "out.bmp"}));
}

TEST_F(BmpCarrierTest, SavedWithoutAWrittenPixelTheFileIsTheCover) {
  const QString cover = WriteCover("cover.bmp", NoiseImage(45, 31, 11), ShapeOf(32, true, 124));
  std::unique_ptr<BmpCarrier> carrier = BmpCarrier::Open(Native(cover));
  ASSERT_NE(carrier, nullptr);
  // No run comes between SaveTo and Commit, so the whole file, with its 124-byte header and row
  // order, has to come from copying the cover.
  carrier->SaveTo(Bytes(Path("copy.bmp")));
  ASSERT_EQ(carrier->Commit(), SaveError::None);
  EXPECT_EQ(ReadAll(Path("copy.bmp")), ReadAll(cover));
}

TEST_F(BmpCarrierTest, AReplacementInTwoStepsTakesTheNameOnlyWhenItsCheckPasses) {
  WriteBytes(Path("name.bmp"), "old");
  // One whole replacement: Open provides a descriptor, the new contents go in through it, and
  // Commit lets the check decide whether the name is taken over. The object ends with the lambda,
  // so the folder can be listed after each call.
  const auto replace = [this](const std::function<bool(int)>& check) {
    Replacement file(Bytes(Path("name.bmp")));
    EXPECT_TRUE(file.Open().ok());
    EXPECT_EQ(::pwrite(file.Descriptor(), "new bytes", 9, 0), 9);
    return file.Commit(check);
  };
  EXPECT_EQ(replace([](int) { return false; }), SaveError::VerifyFailed);
  EXPECT_EQ(ReadAll(Path("name.bmp")), QByteArray("old"));
  EXPECT_EQ(Entries(), QStringList{"name.bmp"});

  std::string seen(9, '\0');
  // Reading with pread at offset 0 does not depend on the file position. The string is sized to 9
  // beforehand because pread fills an existing buffer.
  EXPECT_EQ(replace([&seen](int fd) { return ::pread(fd, seen.data(), seen.size(), 0) == 9; }), SaveError::None);
  EXPECT_EQ(seen, "new bytes");
  EXPECT_EQ(ReadAll(Path("name.bmp")), QByteArray("new bytes"));

  Replacement unopened(Bytes(Path("name.bmp")));
  EXPECT_EQ(unopened.Descriptor(), -1);
  // The check would pass, yet without Open there is nothing to commit.
  EXPECT_EQ(unopened.Commit([](int) { return true; }), SaveError::CannotWrite);
  Replacement nowhere(Bytes(Path("no such folder/name.bmp")));
  // The system's error number comes back with the result, here ENOENT for the missing folder.
  EXPECT_EQ(nowhere.Open(), (SaveResult{SaveError::CannotWrite, ENOENT}));
  EXPECT_EQ(Entries(), QStringList{"name.bmp"});
}

}  // namespace
}  // namespace quarrow::pictures
