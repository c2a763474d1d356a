#include "pictures/PngWriter.h"

#include <fcntl.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "pictures/PosixIo.h"

namespace quarrow::pictures {

const PngSettings kSavePngSettings{SPNG_FILTER_CHOICE_AVG, 1, Z_RLE};

namespace {

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

int WriteToDevice(spng_ctx*, void* user, void* data, std::size_t length) {
  auto* out = static_cast<QIODevice*>(user);
  const auto size = static_cast<qint64>(length);
  return out->write(static_cast<const char*>(data), size) == size ? 0 : SPNG_IO_ERROR;
}

int ReadFromDevice(spng_ctx*, void* user, void* data, std::size_t length) {
  auto* in = static_cast<QIODevice*>(user);
  auto* at = static_cast<char*>(data);
  auto wanted = static_cast<qint64>(length);
  while (wanted > 0) {
    const qint64 n = in->read(at, wanted);
    if (n < 0) return SPNG_IO_ERROR;
    if (n == 0) return SPNG_IO_EOF;
    at += n;
    wanted -= n;
  }
  return 0;
}

}  // namespace

bool WritePng(const QImage& source, QIODevice& out, const PngSettings& settings) {
  const QImage image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return false;
  const Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return false;
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(image.width());
  ihdr.height = static_cast<std::uint32_t>(image.height());
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  if (spng_set_png_stream(ctx.get(), WriteToDevice, &out) != 0 || spng_set_ihdr(ctx.get(), &ihdr) != 0 ||
      spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, settings.filters) != 0 ||
      spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, settings.level) != 0 ||
      spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, settings.strategy) != 0 ||
      spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0) {
    return false;
  }
  const auto width = static_cast<std::size_t>(image.width());
  std::vector<unsigned char> row(3 * width);
  for (int y = 0; y < image.height(); ++y) {
    const auto* pixel = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    unsigned char* rgb = row.data();
    for (std::size_t x = 0; x < width; ++x, rgb += 3) {
      rgb[0] = static_cast<unsigned char>(qRed(pixel[x]));
      rgb[1] = static_cast<unsigned char>(qGreen(pixel[x]));
      rgb[2] = static_cast<unsigned char>(qBlue(pixel[x]));
    }
    const int status = spng_encode_row(ctx.get(), row.data(), row.size());
    // The last row ends the image: libspng then writes the end chunk.
    if (status != 0 && !(status == SPNG_EOI && y == image.height() - 1)) return false;
  }
  return true;
}

bool PngFileMatches(QIODevice& in, const QImage& image) {
  if (image.isNull() || image.format() != QImage::Format_RGB32) return false;
  const Context ctx(spng_ctx_new(0));
  if (!ctx) return false;
  const auto width = static_cast<std::uint32_t>(image.width());
  const auto height = static_cast<std::uint32_t>(image.height());
  spng_ihdr ihdr{};
  // A damaged checksum in any chunk is a mismatch, and no header can make
  // the decoder reserve more than this picture's rows.
  if (spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR) != 0 ||
      spng_set_image_limits(ctx.get(), width, height) != 0 || spng_set_png_stream(ctx.get(), ReadFromDevice, &in) != 0 ||
      spng_get_ihdr(ctx.get(), &ihdr) != 0) {
    return false;
  }
  if (ihdr.width != width || ihdr.height != height || ihdr.bit_depth != 8 ||
      ihdr.color_type != SPNG_COLOR_TYPE_TRUECOLOR || ihdr.interlace_method != SPNG_INTERLACE_NONE) {
    return false;
  }
  if (spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE) != 0) return false;
  std::vector<unsigned char> row(3 * std::size_t{width});
  for (std::uint32_t y = 0; y < height; ++y) {
    const int status = spng_decode_row(ctx.get(), row.data(), row.size());
    if (status != 0 && !(status == SPNG_EOI && y == height - 1)) return false;
    const auto* pixel = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y)));
    const unsigned char* rgb = row.data();
    for (std::uint32_t x = 0; x < width; ++x, rgb += 3) {
      if (rgb[0] != qRed(pixel[x]) || rgb[1] != qGreen(pixel[x]) || rgb[2] != qBlue(pixel[x])) return false;
    }
  }
  // The chunks after the pixels, then the end chunk as the file's last
  // bytes. The decoder reads the end chunk only in part, so it is checked
  // here whole.
  static constexpr char kEnd[] = "\0\0\0\0IEND\xAE\x42\x60\x82";
  constexpr qint64 kEndBytes = sizeof kEnd - 1;
  if (spng_decode_chunks(ctx.get()) != 0 || in.size() < kEndBytes || !in.seek(in.size() - kEndBytes)) return false;
  return in.read(kEndBytes) == QByteArray(kEnd, kEndBytes);
}


namespace {

// Filtered bytes are made and compared this many at a time.
constexpr std::int64_t kPieceBytes = std::int64_t{1} << 16;
// At most this many threads deflate and check: beyond it the disk, not the
// deflating, is what a save waits for.
constexpr unsigned kMostThreads = 8;
constexpr unsigned char kAverageFilter = 3;
// The zlib header of a stream deflated at level 1 with a 32 KiB window.
constexpr unsigned char kZlibHeader[2] = {0x78, 0x01};

// The stream of filtered rows: each row its filter byte (average) and then
// its red, green and blue bytes, each less the mean of the byte before it
// in the row (the pixel to the left) and the byte above it.
class FilteredRows {
 public:
  explicit FilteredRows(const QImage& image)
      : image_(image), row_bytes_(3 * std::int64_t{image.width()} + 1),
        total_(row_bytes_ * image.height()) {}

  std::int64_t Total() const { return total_; }

  // Bytes [at, at + n) of the stream.
  void Fill(std::int64_t at, std::int64_t n, unsigned char* out) const {
    while (n > 0) {
      const std::int64_t y = at / row_bytes_;
      const std::int64_t i = at % row_bytes_;
      const std::int64_t m = std::min(n, row_bytes_ - i);
      FillRow(static_cast<int>(y), i, i + m, out);
      out += m;
      at += m;
      n -= m;
    }
  }

 private:
  static unsigned Channel(QRgb p, std::int64_t c) {
    return c == 0 ? static_cast<unsigned>(qRed(p)) : c == 1 ? static_cast<unsigned>(qGreen(p)) : static_cast<unsigned>(qBlue(p));
  }

  // Bytes i0 <= i < i1 of row y (byte 0 is the filter byte).
  void FillRow(int y, std::int64_t i, std::int64_t end, unsigned char* out) const {
    const auto* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
    const auto* up = y > 0 ? reinterpret_cast<const QRgb*>(image_.constScanLine(y - 1)) : nullptr;
    const auto one = [row, up](std::int64_t at) {
      const std::int64_t x = (at - 1) / 3;
      const std::int64_t c = (at - 1) % 3;
      const unsigned left = x > 0 ? Channel(row[x - 1], c) : 0;
      const unsigned above = up != nullptr ? Channel(up[x], c) : 0;
      return static_cast<unsigned char>(Channel(row[x], c) - ((left + above) >> 1));
    };
    if (i == 0 && i < end) {
      *out++ = kAverageFilter;
      ++i;
    }
    while (i < end && (i - 1) % 3 != 0) *out++ = one(i++);
    for (std::int64_t x = (i - 1) / 3; i + 3 <= end; i += 3, ++x, out += 3) {
      const QRgb p = row[x];
      const QRgb l = x > 0 ? row[x - 1] : 0;
      const QRgb a = up != nullptr ? up[x] : 0;
      out[0] = static_cast<unsigned char>(qRed(p) - ((qRed(l) + qRed(a)) >> 1));
      out[1] = static_cast<unsigned char>(qGreen(p) - ((qGreen(l) + qGreen(a)) >> 1));
      out[2] = static_cast<unsigned char>(qBlue(p) - ((qBlue(l) + qBlue(a)) >> 1));
    }
    while (i < end) *out++ = one(i++);
  }

  const QImage& image_;
  std::int64_t row_bytes_;
  std::int64_t total_;
};

// Bytes [begin, end) of the filtered stream, as one IDAT chunk.
struct Stretch {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  bool first = false;
  bool last = false;
  std::vector<unsigned char> chunk;  // until it is written
  std::int64_t chunk_bytes = 0;
  std::int64_t offset = 0;  // in the file, once written
  std::uint32_t adler = 1;  // of its filtered bytes
  bool deflated = false;
};

void PutChunkHead(unsigned char* at, std::uint32_t data_bytes, const char* type) {
  qToBigEndian<quint32>(data_bytes, at);
  std::memcpy(at + 4, type, 4);
}

void PutChunkCrc(std::vector<unsigned char>& chunk) {
  const auto crc = static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 8)));
  qToBigEndian<quint32>(crc, chunk.data() + chunk.size() - 4);
}

// Deflates the stretch on its own into its chunk; false when zlib has no
// memory for it.
bool DeflateStretch(const FilteredRows& rows, Stretch& s) {
  z_stream z{};
  if (deflateInit2(&z, kSavePngSettings.level, Z_DEFLATED, -15, 8, kSavePngSettings.strategy) != Z_OK) return false;
  struct End {
    z_stream& z;
    ~End() { deflateEnd(&z); }
  } end{z};
  const std::int64_t n = s.end - s.begin;
  const std::size_t head = 8 + (s.first ? 2 : 0);
  // Room for the stream as deflateBound sees it, the flush's empty block
  // and the CRC; grown should it ever need more.
  std::vector<unsigned char>& out = s.chunk;
  out.resize(head + deflateBound(&z, static_cast<uLong>(n)) + 16);
  z.next_out = out.data() + head;
  z.avail_out = static_cast<uInt>(out.size() - head - 4);
  const auto grow = [&out, &z] {
    const std::size_t used = static_cast<std::size_t>(z.next_out - out.data());
    out.resize(out.size() * 2);
    z.next_out = out.data() + used;
    z.avail_out = static_cast<uInt>(out.size() - used - 4);
  };
  std::vector<unsigned char> piece(static_cast<std::size_t>(std::min(n, kPieceBytes)));
  std::uint32_t adler = static_cast<std::uint32_t>(adler32(0, nullptr, 0));
  for (std::int64_t at = s.begin; at < s.end;) {
    const std::int64_t m = std::min(kPieceBytes, s.end - at);
    rows.Fill(at, m, piece.data());
    adler = static_cast<std::uint32_t>(adler32(adler, piece.data(), static_cast<uInt>(m)));
    z.next_in = piece.data();
    z.avail_in = static_cast<uInt>(m);
    while (z.avail_in > 0) {
      if (z.avail_out == 0) grow();
      if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR) return false;
    }
    at += m;
  }
  // The last stretch ends the stream; every other one ends on a byte
  // boundary after an empty stored block, its blocks not final.
  const int flush = s.last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    if (z.avail_out == 0) grow();
    const int r = deflate(&z, flush);
    if (r == Z_STREAM_ERROR) return false;
    if (s.last ? r == Z_STREAM_END : z.avail_out > 0) break;
  }
  const std::size_t data_end = static_cast<std::size_t>(z.next_out - out.data());
  out.resize(data_end + 4);
  PutChunkHead(out.data(), static_cast<std::uint32_t>(data_end - 8), "IDAT");
  if (s.first) std::memcpy(out.data() + 8, kZlibHeader, 2);
  PutChunkCrc(out);
  s.chunk_bytes = static_cast<std::int64_t>(out.size());
  s.adler = adler;
  return true;
}

// All size bytes at offset; false when the file ends first (error 0) or a
// read fails.
bool ReadFully(int fd, unsigned char* to, std::size_t size, std::int64_t offset, int& error) {
  return ReadUpToAt(fd, to, size, offset, error) == size;
}

// Reads the stretch's chunk back from the file and checks it: its length,
// type and CRC, then its data inflated on its own, every byte the filtered
// rows it was made from, ending as a stretch must (the last one with the
// end of the stream, any other on a byte boundary after a block that is
// not final, so that the stretches join into one stream).
bool StretchReadsBack(int fd, const FilteredRows& rows, const Stretch& s, int& read_error) {
  std::vector<unsigned char> back(static_cast<std::size_t>(s.chunk_bytes));
  if (!ReadFully(fd, back.data(), back.size(), s.offset, read_error)) return false;
  if (back.size() < 12 || qFromBigEndian<quint32>(back.data()) != back.size() - 12 ||
      std::memcmp(back.data() + 4, "IDAT", 4) != 0 ||
      qFromBigEndian<quint32>(back.data() + back.size() - 4) !=
          static_cast<std::uint32_t>(crc32(0, back.data() + 4, static_cast<uInt>(back.size() - 8)))) {
    return false;
  }
  std::size_t data = 8;
  if (s.first) {
    if (back.size() < 14 || std::memcmp(back.data() + 8, kZlibHeader, 2) != 0) return false;
    data += 2;
  }
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  z.next_in = back.data() + data;
  z.avail_in = static_cast<uInt>(back.size() - 4 - data);
  std::vector<unsigned char> got(static_cast<std::size_t>(kPieceBytes) + 1);
  std::vector<unsigned char> meant(static_cast<std::size_t>(kPieceBytes));
  std::int64_t at = s.begin;
  bool ended = false;
  while (!ended) {
    // One byte more than the stretch has left, so that a stream that gives
    // more shows it.
    const std::int64_t room = std::min(kPieceBytes, s.end - at) + 1;
    z.next_out = got.data();
    z.avail_out = static_cast<uInt>(room);
    const int r = inflate(&z, Z_BLOCK);
    const std::int64_t produced = room - static_cast<std::int64_t>(z.avail_out);
    if (at + produced > s.end) return false;
    rows.Fill(at, produced, meant.data());
    if (std::memcmp(got.data(), meant.data(), static_cast<std::size_t>(produced)) != 0) return false;
    at += produced;
    if (r == Z_STREAM_END) {
      ended = true;
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      return false;
    } else if (z.avail_in == 0 && produced == 0) {
      break;
    }
  }
  if (at != s.end || z.avail_in != 0) return false;
  if (s.last) return ended;
  // Between blocks, no bit left over, and no final block met.
  return !ended && (z.data_type & 128) != 0 && (z.data_type & 64) == 0 && (z.data_type & 7) == 0;
}

std::vector<unsigned char> HeadBytes(const QImage& image) {
  std::vector<unsigned char> head(8 + 25);
  std::memcpy(head.data(), "\x89PNG\r\n\x1a\n", 8);
  std::vector<unsigned char> ihdr(25);
  PutChunkHead(ihdr.data(), 13, "IHDR");
  qToBigEndian<quint32>(static_cast<quint32>(image.width()), ihdr.data() + 8);
  qToBigEndian<quint32>(static_cast<quint32>(image.height()), ihdr.data() + 12);
  ihdr[16] = 8;  // bits a channel
  ihdr[17] = 2;  // RGB
  // compression, filter method, no interlace: 0
  PutChunkCrc(ihdr);
  std::memcpy(head.data() + 8, ihdr.data(), ihdr.size());
  return head;
}

std::vector<unsigned char> TailBytes(std::uint32_t adler) {
  std::vector<unsigned char> sum(16);
  PutChunkHead(sum.data(), 4, "IDAT");
  qToBigEndian<quint32>(adler, sum.data() + 8);
  PutChunkCrc(sum);
  std::vector<unsigned char> tail = sum;
  static constexpr unsigned char kEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  tail.insert(tail.end(), std::begin(kEnd), std::end(kEnd));
  return tail;
}

SaveResult Failed(SaveError error, int cause) { return {error, cause}; }

}  // namespace

CheckedPngWriter::CheckedPngWriter(const QImage& image) : image_(image) {}

SaveResult CheckedPngWriter::Write(int fd) {
  if (image_.isNull() || image_.format() != QImage::Format_RGB32) return Failed(SaveError::CannotWrite, 0);
  const FilteredRows rows(image_);
  head_ = HeadBytes(image_);
  int error = 0;
  if (!WriteWholeAt(fd, head_.data(), head_.size(), 0, error)) return Failed(SaveError::CannotWrite, error);

  std::vector<Stretch> stretches;
  for (std::int64_t at = 0; at < rows.Total(); at += kPngStretchBytes) {
    Stretch s;
    s.begin = at;
    s.end = std::min(rows.Total(), at + kPngStretchBytes);
    s.first = at == 0;
    stretches.push_back(std::move(s));
  }
  stretches.back().last = true;
  const std::size_t count = stretches.size();

  // Shared with the threads, under the mutex: what is deflated, written and
  // checked so far, and the first failure, which stops every one.
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next_deflate = 0;
  std::size_t written = 0;
  std::size_t next_check = 0;
  std::size_t checked = 0;
  std::optional<SaveResult> failure;
  bool stop = false;  // the threads' end, however the writing ends
  std::size_t ahead = 0;  // stretches deflated before they are written, at most

  const auto deflate = [&rows, &stretches](std::size_t i) -> std::optional<SaveResult> {
    try {
      if (DeflateStretch(rows, stretches[i])) return std::nullopt;
    } catch (const std::bad_alloc&) {
    }
    return Failed(SaveError::CannotWrite, ENOMEM);
  };
  const auto check = [&rows, &stretches, fd](std::size_t i) -> std::optional<SaveResult> {
    int read_error = 0;
    try {
      if (StretchReadsBack(fd, rows, stretches[i], read_error)) return std::nullopt;
    } catch (const std::bad_alloc&) {
      return Failed(SaveError::CannotWrite, ENOMEM);
    }
    return Failed(SaveError::VerifyFailed, read_error);
  };
  std::int64_t offset = static_cast<std::int64_t>(head_.size());
  const auto write = [this, &stretches, &offset, fd](std::size_t i) -> std::optional<SaveResult> {
    Stretch& s = stretches[i];
    int write_error = 0;
    if (!WriteWholeAt(fd, s.chunk.data(), s.chunk.size(), offset, write_error)) {
      return Failed(SaveError::CannotWrite, write_error);
    }
    // The disk starts on it now, so that the flush before the rename has
    // less left to wait for.
    ::sync_file_range(fd, offset, static_cast<off_t>(s.chunk.size()), SYNC_FILE_RANGE_WRITE);
    s.offset = offset;
    if (on_written_) on_written_(fd, offset, s.chunk_bytes);
    offset += s.chunk_bytes;
    std::vector<unsigned char>().swap(s.chunk);
    return std::nullopt;
  };

  // A thread checks what is written first, else deflates what is next,
  // never more than `ahead` stretches before the writing.
  const auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] {
        return stop || failure || checked == count || next_check < written ||
               (next_deflate < count && next_deflate < written + ahead);
      });
      if (stop || failure || checked == count) return;
      std::optional<SaveResult> failed;
      if (next_check < written) {
        const std::size_t i = next_check++;
        lock.unlock();
        failed = check(i);
        lock.lock();
        ++checked;
      } else {
        const std::size_t i = next_deflate++;
        lock.unlock();
        failed = deflate(i);
        lock.lock();
        stretches[i].deflated = true;
      }
      if (failed && !failure) failure = failed;
      changed.notify_all();
    }
  };

  std::vector<std::thread> threads;
  if (threads_allowed_ && count > 1) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = std::min<std::size_t>({cores, kMostThreads, count});
    ahead = 2 * wanted;
    for (std::size_t t = 0; t < wanted; ++t) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // as many as could be started
      }
    }
  }
  threads_used_ = static_cast<int>(threads.size());

  if (threads.empty()) {
    for (std::size_t i = 0; i < count && !failure; ++i) {
      failure = deflate(i);
      if (!failure) failure = write(i);
      if (!failure) failure = check(i);
    }
  } else {
    // Whatever ends this block, the threads are stopped and joined first.
    struct Joiner {
      std::vector<std::thread>& threads;
      std::mutex& mutex;
      std::condition_variable& changed;
      bool& stop;
      ~Joiner() {
        {
          const std::lock_guard lock(mutex);
          stop = true;
          changed.notify_all();
        }
        for (std::thread& t : threads) t.join();
      }
    };
    const Joiner joiner{threads, mutex, changed, stop};
    std::unique_lock lock(mutex);
    for (std::size_t i = 0; i < count; ++i) {
      changed.wait(lock, [&] { return failure || stretches[i].deflated; });
      if (failure) break;
      lock.unlock();
      std::optional<SaveResult> failed = write(i);
      lock.lock();
      if (failed) {
        failure = failed;
        changed.notify_all();
        break;
      }
      ++written;
      changed.notify_all();
    }
    changed.wait(lock, [&] { return failure || checked == count; });
  }
  if (failure) return *failure;

  std::uint32_t adler = stretches.front().adler;
  for (std::size_t i = 1; i < count; ++i) {
    adler = static_cast<std::uint32_t>(
        adler32_combine(adler, stretches[i].adler, static_cast<z_off_t>(stretches[i].end - stretches[i].begin)));
  }
  tail_ = TailBytes(adler);
  tail_at_ = offset;
  if (!WriteWholeAt(fd, tail_.data(), tail_.size(), tail_at_, error)) return Failed(SaveError::CannotWrite, error);
  return {};
}

bool CheckedPngWriter::RestMatches(int fd) const {
  if (head_.empty() || tail_.empty()) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size != tail_at_ + static_cast<std::int64_t>(tail_.size())) return false;
  std::vector<unsigned char> back(std::max(head_.size(), tail_.size()));
  int error = 0;
  if (!ReadFully(fd, back.data(), head_.size(), 0, error) || std::memcmp(back.data(), head_.data(), head_.size()) != 0) {
    return false;
  }
  return ReadFully(fd, back.data(), tail_.size(), tail_at_, error) &&
         std::memcmp(back.data(), tail_.data(), tail_.size()) == 0;
}

}  // namespace quarrow::pictures
