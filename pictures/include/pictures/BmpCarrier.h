#pragma once
// A BMP file worked on in place: its pixels read and written where they lie
// in the file, without decoding the picture.
//
// Only files that LoadPicture would turn into exactly the pixels their bytes
// hold qualify (InPlaceLayout says which); every other file is left to
// LoadPicture. Pixels are fetched in blocks of at most kBmpBlockBytes, two
// blocks held at a time, so a walk that reads or writes the first n pixels
// touches only the file's bytes of those pixels, and memory stays bounded
// whatever the picture's size.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/Surface.h"
#include "pictures/LoadPicture.h"
#include "pictures/SavePicture.h"

namespace quarrow::pictures {

class Replacement;

// Where the pixels of an uncompressed 24- or 32-bit BMP lie in its file.
// A pixel is stored as blue, green, red and, at 32 bits, a fourth byte that
// no reader of these files shows and that is kept as it is.
struct BmpLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bytes_per_pixel = 0;       // 3 or 4
  bool top_down = false;         // rows stored from the top; else from the bottom
  std::int64_t pixels_at = 0;    // file offset of the first stored row
  std::int64_t row_bytes = 0;    // a stored row, padded to whole 32-bit words
  std::int64_t file_size = 0;    // bytes of the whole file

  // The stored row of picture row y (0 at the top).
  std::int64_t StoredRow(std::int64_t y) const { return top_down ? y : height - 1 - y; }
  // File offset of pixel (x, y).
  std::int64_t OffsetOf(std::int64_t x, std::int64_t y) const {
    return pixels_at + StoredRow(y) * row_bytes + x * bytes_per_pixel;
  }
};

// The file's first bytes that InPlaceLayout looks at: the file header, the
// largest info header and the colour masks.
inline constexpr std::size_t kBmpLayoutBytes = 14 + 124;

// The layout of a file whose first bytes are header (kBmpLayoutBytes, or the
// whole file when it is shorter) and whose size is file_size, when it is a
// BMP that LoadPicture decodes to exactly the pixels its bytes hold: an info
// header of 40, 108 or 124 bytes, one plane, 24 bits without compression
// or 32 bits without compression or with the standard bit fields (red
// 0x00FF0000, green 0x0000FF00, blue 0x000000FF), at 32 bits no alpha mask,
// a positive width, rows either way up, the pixels after the headers, every
// row present, and a size within the picture limit. Nothing for any other
// file, which LoadPicture reads (or refuses with its reason).
std::optional<BmpLayout> InPlaceLayout(std::string_view header, std::int64_t file_size);

// Bytes of one block of pixels held in memory.
inline constexpr std::int64_t kBmpBlockBytes = std::int64_t{64} * 1024;

// The picture surface over a BMP file with an in-place layout.
//
// Reading: pixels come from the file itself. Saving: after SaveTo, the first
// pixel access makes a copy of the whole file next to the output name (the
// kernel's copy where the file system offers one, else large reads and
// writes); from then on every access goes to that copy, and blocks with
// written pixels are written back into it when they leave memory. Commit
// writes the rest, flushes the copy while it reads it back, and renames it
// over the output name: the new file is the cover's bytes with only the
// written pixels changed (same header, same bit depth, same row order).
//
// A read of the cover or of the copy that fails or comes back short (a file
// cut while it is in use, an I/O error) throws std::runtime_error from
// ReadPixel or WritePixel and is remembered (ReadFailure). A failure to make
// or write the copy is remembered instead and makes Commit give CannotWrite;
// pixels written after it are not kept.
class BmpCarrier final : public codec::PictureSurface {
 public:
  // The carrier over the file at path (the bytes of the name as the system
  // takes them). Nothing when the name is not a regular file that can be
  // read, or the file has no in-place layout: LoadPicture is then the way to
  // read it, and tells why it cannot.
  static std::unique_ptr<BmpCarrier> Open(const std::string& path);
  ~BmpCarrier() override;
  BmpCarrier(const BmpCarrier&) = delete;
  BmpCarrier& operator=(const BmpCarrier&) = delete;

  const BmpLayout& Layout() const { return layout_; }

  std::int64_t Width() const override { return layout_.width; }
  std::int64_t Height() const override { return layout_.height; }
  // Bounds as the codec's surfaces: std::out_of_range outside the picture.
  codec::Colour ReadPixel(std::int64_t x, std::int64_t y) const override;
  void WritePixel(std::int64_t x, std::int64_t y, codec::Colour c) override;
  // The pixels from (x, y) to the end of its row or of the block that holds
  // it, as the file stores them (3 or 4 bytes apart), so that the carrier's
  // walks take a block's bytes without a call per pixel. Faults as ReadPixel
  // and, for writing, WritePixel.
  codec::PixelRun Run(std::int64_t x, std::int64_t y, bool for_writing) override;

  // Where the picture with its written pixels is to be saved; before the
  // first pixel access, at most once.
  void SaveTo(const QByteArray& native_output);
  // Makes the output name hold the saved picture, checked as described
  // above: every byte the walk did not write compared with the cover, every
  // written block with a checksum of what was written. CannotWrite without
  // SaveTo, after a failed read, or when the copy could not be made or
  // written (with its cause); the errors of SafeReplace for the name;
  // VerifyFailed when it does not read back (the cover changed meanwhile,
  // say). On any failure the output name is as it was.
  SaveResult Commit();

  // The errno of a failed read, or -1 for one that came back short; 0 when
  // every read succeeded.
  int ReadFailure() const { return read_failure_; }

 private:
  // A block holds the pixels x_begin <= x < x_end of the picture rows
  // y_begin <= y < y_end, file bytes begin to begin + bytes.size().
  struct Block {
    std::int64_t begin = 0;
    std::int64_t x_begin = 0;
    std::int64_t x_end = 0;
    std::int64_t y_begin = 0;
    std::int64_t y_end = 0;
    // Pixel (x, y) is at bytes[origin + y * row_step + x * bytes_per_pixel].
    std::int64_t origin = 0;
    std::int64_t row_step = 0;
    std::vector<unsigned char> bytes;
    bool dirty = false;

    bool Holds(std::int64_t x, std::int64_t y) const {
      return y >= y_begin && y < y_end && x >= x_begin && x < x_end;
    }
  };
  struct Written {
    std::int64_t size = 0;
    std::uint64_t checksum = 0;
  };

  BmpCarrier(int fd, const BmpLayout& layout);
  // The bytes of pixel (x, y) in the block that holds it, fetched if needed.
  unsigned char* PixelBytes(std::int64_t x, std::int64_t y) {
    if (!blocks_[recent_].Holds(x, y)) SwitchBlock(x, y);
    Block& block = blocks_[recent_];
    return block.bytes.data() + (block.origin + y * block.row_step + x * layout_.bytes_per_pixel);
  }
  void SwitchBlock(std::int64_t x, std::int64_t y);
  void Fetch(Block& block, std::int64_t x, std::int64_t y);
  void WriteBack(Block& block);
  // Asks the disk to start writing the written stretch not yet started.
  void StartWriting();
  void PrepareCopy();
  bool CopyCover(int to);
  bool Matches(int fd) const;

  int fd_;
  BmpLayout layout_;
  std::int64_t rows_per_block_ = 0;      // rows no longer than a block: whole rows per block
  std::int64_t pixels_per_segment_ = 0;  // longer rows: pixels per block, a row in segments
  Block blocks_[2];
  int recent_ = 0;  // the block used last
  std::unique_ptr<Replacement> output_;
  bool copy_tried_ = false;
  bool copy_ready_ = false;
  SaveResult write_failure_;  // the first failure to make or write the copy
  int read_failure_ = 0;
  std::map<std::int64_t, Written> written_;  // by file offset; disjoint
  // File bytes written back whose writing the disk has not been asked to start.
  std::int64_t unstarted_begin_ = 0;
  std::int64_t unstarted_end_ = 0;
};

}  // namespace quarrow::pictures
