#include "LoadScreens.h"

#include <QBuffer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include <tiffio.h>

#include "BmpHeader.h"
#include "PngReader.h"

namespace quarrow::pictures {

namespace {

LoadCause CutShort() { return {LoadCause::Kind::CutShort, 0, 0, {}}; }

// --- JPEG ------------------------------------------------------------------

struct JpegFacts {
  bool reached_end = false;  // its end marker (EOI) is there
  qint64 scans = 0;
  qint64 entropy_bytes = 0;  // bytes of coded data after the scan headers, stuffing included
  int frame_marker = 0;      // 0xC0..0xCF of the first frame header, 0 if none
  bool arithmetic = false;   // a frame header of an arithmetic-coded process
  std::int64_t blocks = 0;   // 8 x 8 blocks of all components, from the frame header; 0 if unknown
};

bool IsFrameMarker(int m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
bool IsArithmeticFrame(int m) { return IsFrameMarker(m) && m >= 0xC9; }

std::int64_t BlocksOfFrame(const uchar* segment, qint64 length) {
  if (length < 6) return 0;
  const int height = segment[1] << 8 | segment[2];
  const int width = segment[3] << 8 | segment[4];
  const int components = segment[5];
  if (width == 0 || height == 0 || components == 0 || length < 6 + 3 * qint64{components}) return 0;
  int h_max = 1;
  int v_max = 1;
  for (int c = 0; c < components; ++c) {
    const int hv = segment[6 + 3 * c + 1];
    h_max = std::max(h_max, hv >> 4);
    v_max = std::max(v_max, hv & 15);
  }
  std::int64_t blocks = 0;
  for (int c = 0; c < components; ++c) {
    const int hv = segment[6 + 3 * c + 1];
    const int h = hv >> 4;
    const int v = hv & 15;
    if (h < 1 || h > 4 || v < 1 || v > 4) return 0;
    const std::int64_t w = (std::int64_t{width} * h + h_max - 1) / h_max;
    const std::int64_t t = (std::int64_t{height} * v + v_max - 1) / v_max;
    blocks += ((w + 7) / 8) * ((t + 7) / 8);
  }
  return blocks;
}

// Walks the markers as a JPEG decoder does: segments by their length, the
// coded data after each scan header up to the next marker that is not a
// restart, bytes between markers skipped.
// With frame_only, stops at the first frame header.
JpegFacts WalkJpeg(const QByteArray& bytes, bool frame_only = false) {
  JpegFacts facts;
  const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
  const qint64 n = bytes.size();
  qint64 i = 2;  // after the start marker
  for (;;) {
    while (i < n && b[i] != 0xFF) ++i;
    while (i < n && b[i] == 0xFF) ++i;
    if (i >= n) return facts;
    const int marker = b[i++];
    if (marker == 0xD9) {
      facts.reached_end = true;
      return facts;
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (i + 2 > n) return facts;
    const qint64 length = b[i] << 8 | b[i + 1];
    if (length < 2 || i + length > n) return facts;
    if (IsArithmeticFrame(marker)) facts.arithmetic = true;
    if (facts.frame_marker == 0 && IsFrameMarker(marker)) {
      facts.frame_marker = marker;
      facts.blocks = BlocksOfFrame(b + i + 2, length - 2);
      if (frame_only) return facts;
    }
    i += length;
    if (marker != 0xDA) continue;
    ++facts.scans;
    while (i < n) {
      if (b[i] != 0xFF) {
        ++i;
        ++facts.entropy_bytes;
        continue;
      }
      if (i + 1 >= n) return facts;
      const int next = b[i + 1];
      if (next == 0x00) {
        i += 2;
        facts.entropy_bytes += 2;
      } else if (next >= 0xD0 && next <= 0xD7) {
        i += 2;
      } else if (next == 0xFF) {
        ++i;
      } else {
        break;
      }
    }
  }
}

std::optional<LoadCause> ScreenJpeg(const QByteArray& bytes) {
  const JpegFacts facts = WalkJpeg(bytes);
  // An arithmetic code can give a block from a fraction of a bit, so no
  // count of bytes tells a whole picture from a claim; and such files are
  // rare.
  if (facts.arithmetic) return LoadCause{LoadCause::Kind::ArithmeticJpeg, 0, 0, {}};
  if (facts.scans > kMaxJpegScans) return LoadCause{LoadCause::Kind::TooManyScans, 0, facts.scans, {}};
  if (!facts.reached_end) return CutShort();
  // In Huffman-coded sequential JPEGs every block takes at least one bit for
  // its DC difference and one for its first AC code; fewer bytes than that
  // cannot hold the picture the frame header claims. A progressive one
  // codes every block's DC difference in a first scan, with a code of one
  // bit at the least.
  const bool huffman_sequential = facts.frame_marker == 0xC0 || facts.frame_marker == 0xC1;
  const bool huffman_progressive = facts.frame_marker == 0xC2;
  if (huffman_sequential && facts.blocks > 0 && facts.entropy_bytes < (facts.blocks * 2 + 7) / 8) return CutShort();
  if (huffman_progressive && facts.blocks > 0 && facts.entropy_bytes < (facts.blocks + 7) / 8) return CutShort();
  return std::nullopt;
}

// A progressive JPEG's decoder holds every coefficient of the picture (64
// of 16 bits a block) from its first scan to its last.
std::optional<qint64> JpegBuffersBeyondBound(const QByteArray& bytes) {
  const JpegFacts facts = WalkJpeg(bytes, true);
  if (facts.frame_marker != 0xC2 || facts.blocks * 128 <= kMaxDecoderBufferBytes) return std::nullopt;
  return facts.blocks * 128;
}

// --- GIF -------------------------------------------------------------------

// Counts the pixels an LZW stream of GIF codes gives, without storing them:
// each table entry is only as long as its prefix plus one.
class LzwPixelCount {
 public:
  explicit LzwPixelCount(int minimum_size)
      : minimum_(minimum_size), clear_(1 << minimum_size), size_(minimum_size + 1), next_(clear_ + 2) {
    for (int c = 0; c < clear_; ++c) length_[static_cast<std::size_t>(c)] = 1;
  }

  // Feeds the bytes of one data sub-block; false once the stream has ended
  // (its end code, or a code no decoder can read).
  bool Feed(const uchar* data, int count, std::int64_t wanted) {
    for (int k = 0; k < count && !stopped_; ++k) {
      bits_ |= std::uint32_t{data[k]} << held_;
      held_ += 8;
      while (held_ >= size_ && !stopped_) {
        const int code = static_cast<int>(bits_ & ((1u << size_) - 1));
        bits_ >>= size_;
        held_ -= size_;
        Code(code);
        if (pixels_ >= wanted) stopped_ = true;
      }
    }
    return !stopped_;
  }

  std::int64_t Pixels() const { return pixels_; }

 private:
  void Code(int code) {
    if (code == clear_) {
      size_ = minimum_ + 1;
      next_ = clear_ + 2;
      previous_ = -1;
      return;
    }
    if (code == clear_ + 1 || code > next_ || (previous_ < 0 && code >= clear_)) {
      stopped_ = true;
      return;
    }
    if (previous_ < 0) {
      pixels_ += 1;
      previous_ = code;
      return;
    }
    const int previous_length = length_[static_cast<std::size_t>(previous_)];
    pixels_ += code < next_ ? length_[static_cast<std::size_t>(code)] : previous_length + 1;
    if (next_ < kTableSize) {
      length_[static_cast<std::size_t>(next_)] = previous_length + 1;
      ++next_;
      if (next_ == (1 << size_) && size_ < 12) ++size_;
    }
    previous_ = code;
  }

  static constexpr int kTableSize = 4096;
  int minimum_;
  int clear_;
  int size_;
  int next_;
  int previous_ = -1;
  std::array<int, kTableSize> length_{};
  std::uint32_t bits_ = 0;
  int held_ = 0;
  std::int64_t pixels_ = 0;
  bool stopped_ = false;
};

std::optional<LoadCause> ScreenGif(const QByteArray& bytes) {
  const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
  const qint64 n = bytes.size();
  if (n < 13) return CutShort();
  qint64 i = 13;
  if ((b[10] & 0x80) != 0) i += 3 * (qint64{2} << (b[10] & 7));
  // Skips the data sub-blocks from i; false when the file ends first.
  auto skip_blocks = [&]() {
    for (;;) {
      if (i >= n) return false;
      const int count = b[i++];
      if (count == 0) return true;
      i += count;
    }
  };
  for (;;) {
    if (i >= n) return CutShort();
    const int introducer = b[i++];
    if (introducer == 0x21) {
      if (i >= n) return CutShort();
      ++i;  // the extension's label
      if (!skip_blocks()) return CutShort();
    } else if (introducer == 0x2C) {
      if (i + 9 > n) return CutShort();
      const std::int64_t pixels = std::int64_t{b[i + 4] | b[i + 5] << 8} * (b[i + 6] | b[i + 7] << 8);
      const int flags = b[i + 8];
      i += 9;
      if ((flags & 0x80) != 0) i += 3 * (qint64{2} << (flags & 7));
      if (i >= n) return CutShort();
      const int minimum_size = b[i++];
      // Sizes outside what GIF allows are the reader's to refuse.
      if (minimum_size < 1 || minimum_size > 11 || pixels == 0) return std::nullopt;
      LzwPixelCount lzw(minimum_size);
      bool decoding = true;
      for (;;) {
        if (i >= n) return CutShort();
        const int count = b[i++];
        if (count == 0) break;
        if (i + count > n) return CutShort();
        if (decoding) decoding = lzw.Feed(b + i, count, pixels);
        i += count;
      }
      if (lzw.Pixels() < pixels) return CutShort();
      return std::nullopt;
    } else {
      // A trailer before any picture, or bytes that are no block: the
      // reader's to refuse.
      return std::nullopt;
    }
  }
}

// --- BMP -------------------------------------------------------------------

// Whether a run-length stream from `at` reaches its end code or its last
// row before the bytes end.
bool RunLengthComplete(const uchar* b, qint64 n, qint64 at, qint64 width, qint64 rows, bool four_bits) {
  qint64 x = 0;
  qint64 y = 0;
  for (;;) {
    if (y >= rows || (y == rows - 1 && x >= width)) return true;
    if (at + 2 > n) return false;
    const int count = b[at];
    const int code = b[at + 1];
    at += 2;
    if (count > 0) {
      x += count;
      continue;
    }
    switch (code) {
      case 0:  // end of a row
        x = 0;
        ++y;
        break;
      case 1:  // end of the picture
        return true;
      case 2:  // a jump
        if (at + 2 > n) return false;
        x += b[at];
        y += b[at + 1];
        at += 2;
        break;
      default: {  // pixels as they are, padded to a 16-bit word
        qint64 data = four_bits ? (code + 1) / 2 : code;
        data += data & 1;
        if (at + data > n) return false;
        at += data;
        x += code;
      }
    }
  }
}

std::optional<LoadCause> ScreenBmp(const QByteArray& bytes) {
  const std::optional<BmpHeader> header = ReadAnyBmpHeader(bytes.left(kBmpHeaderBytes));
  if (!header || header->width <= 0 || header->height == 0 || header->bits == 0) return std::nullopt;
  const qint64 rows = header->height < 0 ? -qint64{header->height} : qint64{header->height};
  const qint64 size = bytes.size();
  // The pixels follow the headers and the palette at the latest.
  qint64 start = header->pixels_at;
  const bool core = header->info_bytes < 40;
  if (header->bits <= 8) {
    const qint64 colours = header->colours_used != 0 ? qint64{header->colours_used} : qint64{1} << header->bits;
    start = std::max<qint64>(start, kBmpFileHeaderBytes + qint64{header->info_bytes} + colours * (core ? 3 : 4));
  }
  const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
  switch (core ? 0 : header->compression) {
    case 0:
    case 3: {
      // Compared by division, as row bytes times rows could leave 64 bits.
      const qint64 available = size - start;
      if (available <= 0 || header->RowBytes() > available / rows) return CutShort();
      return std::nullopt;
    }
    case 1:
    case 2:
      if (!RunLengthComplete(b, size, start, header->width, rows, header->compression == 2)) return CutShort();
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// --- XBM -------------------------------------------------------------------

// Counts the bytes of an XBM's pixel array as Qt's reader takes them: line by
// line (300 bytes at most a read), each "0x" followed by two more characters
// on its line being one byte.
std::optional<LoadCause> ScreenXbm(const QByteArray& bytes, QSize size) {
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  QByteArray copy = bytes;  // shares the data; QBuffer wants a non-const array
  QBuffer device(&copy);
  if (!device.open(QIODevice::ReadOnly)) return std::nullopt;
  constexpr int kLine = 300;
  char line[kLine + 1];
  qint64 got = 0;
  do {
    got = device.readLine(line, kLine);
    if (got <= 0) return std::nullopt;
  } while (line[0] != '#');
  if (device.readLine(line, kLine) <= 0) return CutShort();

  const char* p = nullptr;
  do {
    got = device.readLine(line, kLine);
    if (got <= 0) return CutShort();
    line[got] = '\0';
    p = std::strstr(line, "0x");
  } while (p == nullptr);

  const std::int64_t wanted = std::int64_t{(size.width() + 7) / 8} * size.height();
  std::int64_t found = 0;
  while (found < wanted) {
    if (p != nullptr && p < line + got - 3) {
      ++found;
      p = std::strstr(p + 2, "0x");
    } else {
      got = device.readLine(line, kLine);
      if (got <= 0) break;
      line[got] = '\0';
      p = std::strstr(line, "0x");
    }
  }
  if (found < wanted) return CutShort();
  return std::nullopt;
}

// --- TGA -------------------------------------------------------------------

// Qt's reader takes the pixels of an uncompressed TGA (colour-mapped, true
// colour, grey) from after the header, the identifier and the colour map;
// what the file lacks it fills in, footer bytes included.
std::optional<LoadCause> ScreenTga(const QByteArray& bytes) {
  constexpr qint64 kHeader = 18;
  constexpr qint64 kFooter = 26;
  const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
  const qint64 n = bytes.size();
  if (n < kHeader) return CutShort();
  const int type = b[2];
  if (type != 1 && type != 2 && type != 3) return std::nullopt;
  const qint64 map_entries = b[5] | b[6] << 8;
  const qint64 map_bits = b[7];
  const qint64 width = b[12] | b[13] << 8;
  const qint64 height = b[14] | b[15] << 8;
  const qint64 pixel_bits = b[16];
  const qint64 map_bytes = b[1] == 1 ? map_entries * ((map_bits + 7) / 8) : 0;
  const qint64 pixels_end = kHeader + b[0] + map_bytes + width * height * ((pixel_bits + 7) / 8);
  const bool footer = n >= kHeader + kFooter && bytes.endsWith(QByteArray("TRUEVISION-XFILE.\0", 18));
  if (pixels_end > n - (footer ? kFooter : 0)) return CutShort();
  return std::nullopt;
}

// --- ICO -------------------------------------------------------------------

// The first picture of an icon file is the one read; when it is a PNG, Qt's
// PNG reader decodes it, and libpng prints its errors on the terminal.
std::optional<LoadCause> ScreenIco(const QByteArray& bytes) {
  const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
  const qint64 n = bytes.size();
  if (n < 6 + 16) return std::nullopt;
  if ((b[0] | b[1] << 8) != 0 || (b[4] | b[5] << 8) == 0) return std::nullopt;
  const qint64 size = qint64{b[14]} | qint64{b[15]} << 8 | qint64{b[16]} << 16 | qint64{b[17]} << 24;
  const qint64 at = qint64{b[18]} | qint64{b[19]} << 8 | qint64{b[20]} << 16 | qint64{b[21]} << 24;
  if (at >= n || !IsPng(bytes.mid(static_cast<qsizetype>(at), 8))) return std::nullopt;
  // The reader takes what there is of the entry; the PNG in it decides.
  return CheckPng(bytes.mid(static_cast<qsizetype>(at), static_cast<qsizetype>(std::min(size, n - at))));
}

// --- ICNS ------------------------------------------------------------------

// An Apple icon file holds its pictures in entries, PNG among them; Qt reads
// the first picture, and its PNG reader reports a PNG's errors on the
// terminal. That first picture is checked when it is a PNG: the entries
// before it are a table of contents, a version, a name, an information
// list or masks.
std::optional<LoadCause> ScreenIcns(const QByteArray& bytes) {
  const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
  const qint64 n = bytes.size();
  const auto big32 = [b](qint64 at) {
    return qint64{b[at]} << 24 | qint64{b[at + 1]} << 16 | qint64{b[at + 2]} << 8 | qint64{b[at + 3]};
  };
  for (qint64 at = 8; at + 8 <= n;) {
    const QByteArray type = bytes.mid(static_cast<qsizetype>(at), 4);
    const qint64 length = big32(at + 4);
    if (length < 8) return std::nullopt;
    const bool no_picture =
        type == "TOC " || type == "icnV" || type == "name" || type == "info" || type.endsWith("8mk");
    if (!no_picture) {
      const qint64 data_at = at + 8;
      if (!IsPng(bytes.mid(static_cast<qsizetype>(data_at), 8))) return std::nullopt;
      return CheckPng(
          bytes.mid(static_cast<qsizetype>(data_at), static_cast<qsizetype>(std::min(length - 8, n - data_at))));
    }
    at += length;
  }
  return std::nullopt;
}

// --- TIFF ------------------------------------------------------------------

struct MemoryTiff {
  const QByteArray* bytes;
  toff_t at = 0;
};

tmsize_t TiffRead(thandle_t handle, void* to, tmsize_t count) {
  auto& file = *static_cast<MemoryTiff*>(handle);
  const auto size = static_cast<toff_t>(file.bytes->size());
  if (count <= 0 || file.at >= size) return 0;
  const toff_t take = std::min<toff_t>(static_cast<toff_t>(count), size - file.at);
  std::memcpy(to, file.bytes->constData() + file.at, static_cast<std::size_t>(take));
  file.at += take;
  return static_cast<tmsize_t>(take);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto& file = *static_cast<MemoryTiff*>(handle);
  const auto size = static_cast<toff_t>(file.bytes->size());
  switch (whence) {
    case SEEK_SET: file.at = offset; break;
    case SEEK_CUR: file.at += offset; break;
    case SEEK_END: file.at = size + offset; break;
    default: return static_cast<toff_t>(-1);
  }
  return file.at;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return static_cast<toff_t>(static_cast<MemoryTiff*>(handle)->bytes->size()); }
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// Qt's reader decodes 8-bit colour and every layout it has no image format
// for (more samples than four, odd depths) a strip or a tile at a time
// through libtiff's RGBA reader, which takes a buffer of one whole strip or
// tile decoded; its own formats it reads a row or a tile at a time. A strip
// of a few samples a pixel is at most about the picture's size; of 64 it is
// 16 times that.
std::optional<qint64> TiffBuffersBeyondBound(const QByteArray& bytes, qint64 picture_bytes) {
  MemoryTiff file{&bytes};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return std::nullopt;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxDecoderBufferBytes));
  TIFF* tiff = TIFFClientOpenExt("picture", "rm", &file, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                 TiffUnmap, options);
  TIFFOpenOptionsFree(options);
  // A file libtiff cannot open is the reader's to refuse, in its own words.
  if (tiff == nullptr) return std::nullopt;
  const uint64_t buffer = TIFFIsTiled(tiff) != 0 ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
  TIFFClose(tiff);
  constexpr qint64 kSlack = qint64{64} << 20;
  const qint64 bound =
      picture_bytes > 0 ? std::min(kMaxDecoderBufferBytes, 2 * picture_bytes + kSlack) : kMaxDecoderBufferBytes;
  if (buffer <= static_cast<uint64_t>(bound)) return std::nullopt;
  return static_cast<qint64>(std::min<uint64_t>(buffer, std::uint64_t{1} << 62));
}

}  // namespace

bool IsMng(const QByteArray& bytes) {
  return bytes.startsWith("\x8aMNG\r\n\x1a\n") || bytes.startsWith("\x8bJNG\r\n\x1a\n");
}

std::optional<LoadCause> ScreenBytes(const QByteArray& format, const QByteArray& bytes, QSize size) {
  if (format == "jpeg" || format == "jpg") return ScreenJpeg(bytes);
  if (format == "gif") return ScreenGif(bytes);
  if (format == "bmp") return ScreenBmp(bytes);
  if (format == "xbm") return ScreenXbm(bytes, size);
  if (format == "tga") return ScreenTga(bytes);
  if (format == "ico" || format == "cur") return ScreenIco(bytes);
  if (format == "icns") return ScreenIcns(bytes);
  return std::nullopt;
}

std::optional<qint64> DecoderBuffersBeyondBound(const QByteArray& format, const QByteArray& bytes,
                                                qint64 picture_bytes) {
  if (format == "tiff" || format == "tif") return TiffBuffersBeyondBound(bytes, picture_bytes);
  if (format == "jpeg" || format == "jpg") return JpegBuffersBeyondBound(bytes);
  return std::nullopt;
}

std::optional<LoadCause> ScreenFile(const QByteArray& format, const QByteArray& bytes, QSize size,
                                    qint64 picture_bytes) {
  if (std::optional<LoadCause> cause = ScreenBytes(format, bytes, size)) return cause;
  if (const std::optional<qint64> needed = DecoderBuffersBeyondBound(format, bytes, picture_bytes))
    return LoadCause{LoadCause::Kind::DecoderMemory, 0, *needed, {}};
  return std::nullopt;
}

}  // namespace quarrow::pictures
