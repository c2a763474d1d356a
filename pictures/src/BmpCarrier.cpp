#include "pictures/BmpCarrier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "BmpHeader.h"
#include "Fd.h"
#include "codec/Carrier.h"
#include "pictures/PosixIo.h"
#include "pictures/SafeReplace.h"

namespace quarrow::pictures {

namespace {

constexpr std::uint32_t kNoCompression = 0;
constexpr std::uint32_t kBitFields = 3;

// Bytes of the cover compared at a time while a saved copy is checked.
constexpr std::size_t kCompareBytes = std::size_t{1} << 20;
// Bytes of one read and one write when the kernel cannot copy the file.
constexpr std::size_t kCopyBytes = std::size_t{4} << 20;
// Written bytes gathered before the disk is asked to start on them: large
// enough that the file system lays each stretch out in one piece, small
// enough that the disk works while the walk goes on.
constexpr std::int64_t kStartWriteBytes = std::int64_t{4} << 20;
constexpr std::int64_t kPageBytes = 4096;

// A 64-bit checksum of a written block: four lanes of multiply and shift over
// 8-byte words, so a change anywhere, and a block moved to another place
// (the offset is mixed in), gives another value but for a chance of 2^-64.
std::uint64_t Checksum(const unsigned char* p, std::size_t n, std::int64_t offset) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15u;
  std::uint64_t lanes[4] = {kOdd ^ static_cast<std::uint64_t>(offset), kOdd + 1, kOdd + 2,
                            kOdd ^ static_cast<std::uint64_t>(n)};
  const auto mix = [](std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * kOdd;
    return h ^ (h >> 29);
  };
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int lane = 0; lane < 4; ++lane) {
      std::uint64_t w;
      std::memcpy(&w, p + i + 8 * static_cast<std::size_t>(lane), 8);
      lanes[lane] = mix(lanes[lane], w);
    }
  }
  std::uint64_t tail = 0;
  for (std::size_t shift = 0; i < n; ++i, shift += 8) {
    if (shift == 64) {
      lanes[0] = mix(lanes[0], tail);
      tail = 0;
      shift = 0;
    }
    tail |= std::uint64_t{p[i]} << shift;
  }
  std::uint64_t h = mix(lanes[3], tail);
  for (int lane = 0; lane < 3; ++lane) h = mix(h, lanes[lane]);
  return h;
}

// Reads size bytes at offset; false when the file gives fewer (errno 0 then).
bool ReadAt(int fd, unsigned char* to, std::size_t size, std::int64_t offset) {
  int error = 0;
  if (ReadUpToAt(fd, to, size, offset, error) == size) return true;
  errno = error;
  return false;
}

// Writes size bytes at offset; false when a write fails (errno ENOSPC for
// one that takes nothing: the disk has no room for it).
bool WriteAt(int fd, const unsigned char* from, std::size_t size, std::int64_t offset) {
  int error = 0;
  if (WriteWholeAt(fd, from, size, offset, error)) return true;
  errno = error;
  return false;
}

}  // namespace

std::optional<BmpLayout> InPlaceLayout(std::string_view h, std::int64_t file_size) {
  if (h.size() < static_cast<std::size_t>(kBmpHeaderBytes)) return std::nullopt;
  const std::optional<BmpHeader> header =
      ReadBmpHeader(QByteArray::fromRawData(h.data(), static_cast<qsizetype>(h.size())));
  if (!header) return std::nullopt;
  const auto U32 = [h](std::size_t at) { return qFromLittleEndian<quint32>(h.data() + at); };
  const quint32 info = header->info_bytes;
  const qint32 width = header->width;
  const qint32 height = header->height;
  const quint16 bits = header->bits;
  const quint32 compression = header->compression;
  if ((info != 40 && info != 108 && info != 124) || header->planes != 1) return std::nullopt;
  if (!(bits == 24 && compression == kNoCompression) &&
      !(bits == 32 && (compression == kNoCompression || compression == kBitFields))) {
    return std::nullopt;
  }
  std::int64_t headers_end = 14 + std::int64_t{info};
  // The masks follow a 40-byte header and lie inside the longer ones, which
  // add an alpha mask. Colour masks count only with bit fields, where any but
  // the standard ones need the decoder; an alpha mask counts at 32 bits with
  // or without them, and alpha (which the loader composites over the
  // background) needs the decoder too.
  if (compression == kBitFields) {
    if (h.size() < 66) return std::nullopt;
    if (U32(54) != 0x00FF0000u || U32(58) != 0x0000FF00u || U32(62) != 0x000000FFu) return std::nullopt;
    if (info == 40) headers_end += 12;
  }
  if (bits == 32 && info != 40 && (h.size() < 70 || U32(66) != 0)) return std::nullopt;
  // A positive width that an RGB32 image's row can hold, as the loader needs.
  if (width <= 0 || width > (INT_MAX - 31) / 32 || height == 0 || height == INT32_MIN) return std::nullopt;
  if (std::int64_t{header->pixels_at} < headers_end) return std::nullopt;

  BmpLayout layout;
  layout.width = width;
  layout.height = height < 0 ? -std::int64_t{height} : std::int64_t{height};
  layout.top_down = height < 0;
  layout.bytes_per_pixel = bits / 8;
  layout.pixels_at = header->pixels_at;
  layout.row_bytes = header->RowBytes();
  layout.file_size = file_size;
  if (layout.width * layout.height > kMaxPicturePixels) return std::nullopt;
  // Below 2^31 + 2^28 * 4 bytes, so no overflow.
  if (file_size < layout.pixels_at + layout.row_bytes * layout.height) return std::nullopt;
  return layout;
}

std::unique_ptr<BmpCarrier> BmpCarrier::Open(const std::string& path) {
  int error = 0;
  off_t size = 0;
  Fd fd = OpenRegularFile(path.c_str(), error, size);
  if (!fd.valid()) return nullptr;
  std::string header(kBmpLayoutBytes, '\0');
  std::size_t got = std::min(header.size(), static_cast<std::size_t>(std::max<off_t>(size, 0)));
  if (!ReadAt(fd.get(), reinterpret_cast<unsigned char*>(header.data()), got, 0)) got = 0;
  const std::optional<BmpLayout> layout =
      got > 0 ? InPlaceLayout(std::string_view(header.data(), got), size) : std::nullopt;
  if (!layout) return nullptr;
  return std::unique_ptr<BmpCarrier>(new BmpCarrier(fd.Release(), *layout));
}

BmpCarrier::BmpCarrier(int fd, const BmpLayout& layout) : fd_(fd), layout_(layout) {
  if (layout_.row_bytes <= kBmpBlockBytes) {
    rows_per_block_ = kBmpBlockBytes / layout_.row_bytes;
  } else {
    pixels_per_segment_ = kBmpBlockBytes / layout_.bytes_per_pixel;
  }
}

BmpCarrier::~BmpCarrier() { ::close(fd_); }

void BmpCarrier::SwitchBlock(std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || x >= layout_.width || y >= layout_.height) {
    throw std::out_of_range("pixel outside the picture surface");
  }
  // The walks go forward, and a pixel triple spans at most two blocks: the
  // older block is the one to give up.
  if (!blocks_[1 - recent_].Holds(x, y)) Fetch(blocks_[1 - recent_], x, y);
  recent_ = 1 - recent_;
}

void BmpCarrier::Fetch(Block& block, std::int64_t x, std::int64_t y) {
  if (output_ && !copy_tried_) PrepareCopy();
  if (block.dirty) WriteBack(block);
  const std::int64_t row = layout_.StoredRow(y);
  std::int64_t size;
  if (rows_per_block_ > 0) {
    const std::int64_t first = row / rows_per_block_ * rows_per_block_;
    const std::int64_t rows = std::min(rows_per_block_, layout_.height - first);
    block.begin = layout_.pixels_at + first * layout_.row_bytes;
    size = rows * layout_.row_bytes;
    block.x_begin = 0;
    block.x_end = layout_.width;
    // Stored rows first .. first + rows - 1, as picture rows.
    block.y_begin = layout_.top_down ? first : layout_.height - first - rows;
    block.y_end = block.y_begin + rows;
  } else {
    const std::int64_t segment = x / pixels_per_segment_;
    const std::int64_t first = segment * pixels_per_segment_;
    const std::int64_t pixels = std::min(pixels_per_segment_, layout_.width - first);
    block.begin = layout_.pixels_at + row * layout_.row_bytes + first * layout_.bytes_per_pixel;
    size = pixels * layout_.bytes_per_pixel;
    block.x_begin = first;
    block.x_end = first + pixels;
    block.y_begin = y;
    block.y_end = y + 1;
  }
  // Pixel (x, y) lies OffsetOf(x, y) - begin into the block; OffsetOf is
  // linear in x and y.
  block.row_step = layout_.top_down ? layout_.row_bytes : -layout_.row_bytes;
  block.origin = layout_.OffsetOf(0, 0) - block.begin;
  const std::int64_t x_end = block.x_end;
  block.x_end = block.x_begin;  // holds nothing until the read succeeds
  block.bytes.resize(static_cast<std::size_t>(size));
  const int from = copy_ready_ ? output_->Descriptor() : fd_;
  if (!ReadAt(from, block.bytes.data(), block.bytes.size(), block.begin)) {
    read_failure_ = errno != 0 ? errno : -1;
    throw std::runtime_error("the picture file could not be read");
  }
  block.x_end = x_end;
}

void BmpCarrier::WriteBack(Block& block) {
  block.dirty = false;
  if (!copy_ready_ || !write_failure_.ok()) {
    if (write_failure_.ok()) write_failure_ = {SaveError::CannotWrite, 0};
    return;
  }
  if (!WriteAt(output_->Descriptor(), block.bytes.data(), block.bytes.size(), block.begin)) {
    write_failure_ = {SaveError::CannotWrite, errno};
    return;
  }
  written_[block.begin] = {static_cast<std::int64_t>(block.bytes.size()),
                           Checksum(block.bytes.data(), block.bytes.size(), block.begin)};
  const std::int64_t end = block.begin + static_cast<std::int64_t>(block.bytes.size());
  // The walks write blocks next to each other, upwards or (rows stored from
  // the bottom) downwards: they gather into one stretch.
  if (end == unstarted_begin_) {
    unstarted_begin_ = block.begin;
  } else if (block.begin == unstarted_end_) {
    unstarted_end_ = end;
  } else {
    StartWriting();
    unstarted_begin_ = block.begin;
    unstarted_end_ = end;
  }
  if (unstarted_end_ - unstarted_begin_ >= kStartWriteBytes) StartWriting();
}

void BmpCarrier::StartWriting() {
  // Only whole pages: a page shared with a block not yet written is left to
  // the flush, so that no page goes to the disk twice. A hint only: the
  // flush before the rename is what makes the file safe, and a file system
  // that refuses the hint loses nothing but time.
  const std::int64_t from = (unstarted_begin_ + kPageBytes - 1) / kPageBytes * kPageBytes;
  const std::int64_t to = unstarted_end_ / kPageBytes * kPageBytes;
  if (to > from) {
    ::sync_file_range(output_->Descriptor(), static_cast<off_t>(from), static_cast<off_t>(to - from),
                      SYNC_FILE_RANGE_WRITE);
  }
  unstarted_begin_ = unstarted_end_ = 0;
}

codec::Colour BmpCarrier::ReadPixel(std::int64_t x, std::int64_t y) const {
  // Carriers are made only by Open, never as const objects: fetching a
  // block changes what is held, not the picture.
  const unsigned char* p = const_cast<BmpCarrier*>(this)->PixelBytes(x, y);
  return static_cast<codec::Colour>(p[2] | p[1] << 8 | p[0] << 16);
}

void BmpCarrier::WritePixel(std::int64_t x, std::int64_t y, codec::Colour c) {
  if (!output_) throw std::logic_error("pixels written to a BMP file that is not being saved");
  unsigned char* p = PixelBytes(x, y);
  p[0] = static_cast<unsigned char>(codec::BlueOf(c));
  p[1] = static_cast<unsigned char>(codec::GreenOf(c));
  p[2] = static_cast<unsigned char>(codec::RedOf(c));
  blocks_[recent_].dirty = true;
}

codec::PixelRun BmpCarrier::Run(std::int64_t x, std::int64_t y, bool for_writing) {
  if (for_writing && !output_) throw std::logic_error("pixels written to a BMP file that is not being saved");
  unsigned char* p = PixelBytes(x, y);
  Block& block = blocks_[recent_];
  if (for_writing) block.dirty = true;
  return {p, block.x_end - x, layout_.bytes_per_pixel};
}

void BmpCarrier::SaveTo(const QByteArray& native_output) {
  if (output_) throw std::logic_error("a BMP file saved twice");
  output_ = std::make_unique<Replacement>(native_output);
  // Blocks read so far came from the cover; from now on they come from the
  // copy, which starts as the same bytes.
  for (Block& block : blocks_) block.x_end = block.x_begin;
}

void BmpCarrier::PrepareCopy() {
  copy_tried_ = true;
  if (const SaveResult opened = output_->Open(); !opened.ok()) {
    write_failure_ = opened;
    return;
  }
  if (!CopyCover(output_->Descriptor())) {
    write_failure_ = {SaveError::CannotWrite, errno};
    return;
  }
  copy_ready_ = true;
}

bool BmpCarrier::CopyCover(int to) {
  off_t in = 0;
  off_t out = 0;
  const auto total = static_cast<off_t>(layout_.file_size);
  // The kernel copies inside the page cache, or shares the blocks where the
  // file system can; without it (another file system, an old kernel), large
  // reads and writes.
  bool kernel = true;
  while (kernel && in < total) {
    const ssize_t n = RetryOnInterrupt(
        [&] { return ::copy_file_range(fd_, &in, to, &out, static_cast<std::size_t>(total - in), 0); });
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
      kernel = false;
      break;
    }
    if (n == 0) errno = 0;     // a cover cut meanwhile
    if (n <= 0) return false;  // or a failed write (a full disk)
  }
  if (in < total) {
    std::vector<unsigned char> buffer(std::min(kCopyBytes, static_cast<std::size_t>(total - in)));
    while (in < total) {
      const std::size_t n = std::min(buffer.size(), static_cast<std::size_t>(total - in));
      if (!ReadAt(fd_, buffer.data(), n, in) || !WriteAt(to, buffer.data(), n, out)) return false;
      in += static_cast<off_t>(n);
      out += static_cast<off_t>(n);
    }
  }
  return true;
}

bool BmpCarrier::Matches(int fd) const {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size != layout_.file_size) return false;
  std::vector<unsigned char> saved(std::min(kCompareBytes, static_cast<std::size_t>(layout_.file_size)));
  std::vector<unsigned char> cover(saved.size());
  const auto same_as_cover = [&](std::int64_t from, std::int64_t end) {
    while (from < end) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(end - from, static_cast<std::int64_t>(saved.size())));
      if (!ReadAt(fd, saved.data(), n, from) || !ReadAt(fd_, cover.data(), n, from) ||
          std::memcmp(saved.data(), cover.data(), n) != 0) {
        return false;
      }
      from += static_cast<std::int64_t>(n);
    }
    return true;
  };
  std::vector<unsigned char> block;
  std::int64_t position = 0;
  for (const auto& [begin, w] : written_) {
    if (!same_as_cover(position, begin)) return false;
    block.resize(static_cast<std::size_t>(w.size));
    if (!ReadAt(fd, block.data(), block.size(), begin) || Checksum(block.data(), block.size(), begin) != w.checksum) {
      return false;
    }
    position = begin + w.size;
  }
  return same_as_cover(position, layout_.file_size);
}

SaveResult BmpCarrier::Commit() {
  if (!output_) return {SaveError::CannotWrite, 0};
  if (read_failure_ != 0) return {SaveError::CannotWrite, read_failure_ > 0 ? read_failure_ : 0};
  // Nothing touched yet: the copy is the cover as it is.
  if (!copy_tried_) PrepareCopy();
  for (Block& block : blocks_) {
    if (block.dirty) WriteBack(block);
  }
  if (!write_failure_.ok()) return write_failure_;
  return output_->Commit([this](int fd) { return Matches(fd); });
}

}  // namespace quarrow::pictures
