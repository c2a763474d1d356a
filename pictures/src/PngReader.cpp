#include "PngReader.h"

#include "HugePages.h"

#include <spng.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "LoadOutcome.h"
#include "Rgb32.h"
#include "pictures/PosixIo.h"

namespace quarrow::pictures {

namespace {

// Ancillary chunks the decoder keeps in memory (text, profiles) are bounded;
// the picture's own data is not affected.
constexpr std::size_t kChunkLimit = std::size_t{64} << 20;
constexpr std::size_t kChunkCacheLimit = std::size_t{256} << 20;

// Reads the file through a buffer, so the decoder's small reads cost no
// system call each; remembers why a read failed.
struct FileStream {
  int fd;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(std::size_t{1} << 16);
  std::size_t at = 0;
  std::size_t end = 0;
  int read_error = 0;
  bool ended = false;
};

int ReadStream(spng_ctx*, void* user, void* destination, std::size_t length) {
  auto& stream = *static_cast<FileStream*>(user);
  auto* out = static_cast<unsigned char*>(destination);
  while (length > 0) {
    if (stream.at == stream.end) {
      const ssize_t got =
          RetryOnInterrupt([&stream] { return ::read(stream.fd, stream.buffer.data(), stream.buffer.size()); });
      if (got < 0) {
        stream.read_error = errno;
        return SPNG_IO_ERROR;
      }
      if (got == 0) {
        stream.ended = true;
        return SPNG_IO_EOF;
      }
      stream.at = 0;
      stream.end = static_cast<std::size_t>(got);
    }
    const std::size_t take = std::min(length, stream.end - stream.at);
    std::copy_n(stream.buffer.data() + stream.at, take, out);
    stream.at += take;
    out += take;
    length -= take;
  }
  return 0;
}

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

LoadCause CauseOf(int code, const FileStream& stream) {
  if (stream.read_error != 0) return SystemCause(stream.read_error);
  if (stream.ended || code == SPNG_EOF || code == SPNG_IO_EOF || code == SPNG_EIDAT_TOO_SHORT) {
    return {LoadCause::Kind::CutShort, 0, 0, {}};
  }
  if (code == SPNG_EMEM) return SystemCause(ENOMEM);
  const char* text = spng_strerror(code);
  return {LoadCause::Kind::Decoder, 0, 0, text != nullptr ? text : "the PNG could not be decoded"};
}

// Adam7: where each pass's pixels start in a row and how far apart they are.
constexpr int kPassFirst[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassStep[7] = {8, 8, 4, 4, 2, 2, 1};

inline int Round16To8(unsigned v) { return static_cast<int>((v * 255u + 32767u) / 65535u); }

// A 16-bit straight-alpha channel composited over an 8-bit background
// channel, rounded to 8 bits.
inline int Over16(unsigned c, unsigned a, int background) {
  const std::uint64_t mixed = std::uint64_t{c} * a + std::uint64_t(background) * 257u * (65535u - a);
  return Round16To8(static_cast<unsigned>((mixed + 32767u) / 65535u));
}

}  // namespace

bool IsPng(const QByteArray& bytes) { return bytes.startsWith("\x89PNG\r\n\x1a\n"); }

namespace {

// Decodes the PNG that ctx reads (its stream, when it reads a file, is
// stream) to its end chunk; into an RGB32 picture when keep, else only
// checked, a row at a time.
LoadedPicture DecodePng(spng_ctx* ctx, const FileStream* stream, QRgb background, bool keep) {
  const auto cause_of = [stream](int code) {
    static const FileStream kNoStream{-1};
    return CauseOf(code, stream != nullptr ? *stream : kNoStream);
  };
  spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  spng_set_chunk_limits(ctx, kChunkLimit, kChunkCacheLimit);

  spng_ihdr ihdr{};
  if (const int r = spng_get_ihdr(ctx, &ihdr); r != 0) return FailedLoad(LoadError::Undecodable, cause_of(r));
  const QSize size(static_cast<int>(std::min<std::uint32_t>(ihdr.width, INT_MAX)),
                   static_cast<int>(std::min<std::uint32_t>(ihdr.height, INT_MAX)));
  if (qint64{ihdr.width} * qint64{ihdr.height} > kMaxPicturePixels || qint64{ihdr.width} > kMaxPictureWidth ||
      qint64{ihdr.height} > kMaxPictureHeight) {
    return FailedLoad(LoadError::TooLarge, {}, size);
  }
  const int width = size.width();
  const int height = size.height();

  const bool deep = ihdr.bit_depth == 16;
  // Grey of 8 bits or fewer without a transparency key comes as one byte a
  // pixel: libspng widens 1-, 2- and 4-bit samples to RGBA at about twice
  // the cost of the rest of the load.
  spng_trns trns{};
  const bool plain_grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE && !deep &&
                          spng_get_trns(ctx, &trns) == SPNG_ECHUNKAVAIL;
  const int format = deep ? SPNG_FMT_RGBA16 : (plain_grey ? SPNG_FMT_G8 : SPNG_FMT_RGBA8);
  if (const int r = spng_decode_image(ctx, nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE); r != 0) {
    return FailedLoad(LoadError::Undecodable, cause_of(r), size);
  }

  QImage out;
  uchar* bits = nullptr;
  qsizetype stride = 0;
  if (keep) {
    out = QImage(width, height, QImage::Format_RGB32);
    if (out.isNull()) return FailedLoad(LoadError::Undecodable, SystemCause(ENOMEM), size);
    PreferHugePages(out);
    // Taken once: each scanLine() call checks whether the image is shared,
    // which costs as much as a narrow row.
    bits = out.bits();
    stride = out.bytesPerLine();
  }
  // Not filled first: the picture is given back only once the decoder has
  // reached its end, when every row of a plain picture, and every pixel of
  // an interlaced one (its seven passes cover them all), has been written.

  const bool interlaced = ihdr.interlace_method != 0;
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * (deep ? 8 : 4));
  for (;;) {
    spng_row_info info{};
    int r = spng_get_row_info(ctx, &info);
    if (r == SPNG_EOI) break;
    if (r != 0) return FailedLoad(LoadError::Undecodable, cause_of(r), size);
    r = spng_decode_scanline(ctx, row.data(), row.size());
    if (r != 0 && r != SPNG_EOI) return FailedLoad(LoadError::Undecodable, cause_of(r), size);
    if (info.row_num >= static_cast<std::uint32_t>(height) || info.pass < 0 || info.pass > 6) {
      return FailedLoad(LoadError::Undecodable, {LoadCause::Kind::Decoder, 0, 0, "the PNG decoder gave an unknown row"},
                        size);
    }
    if (keep) {
      const int first = interlaced ? kPassFirst[info.pass] : 0;
      const int step = interlaced ? kPassStep[info.pass] : 1;
      auto* to = reinterpret_cast<QRgb*>(bits + stride * static_cast<qsizetype>(info.row_num));
      if (deep) {
        const auto* from = reinterpret_cast<const std::uint16_t*>(row.data());
        for (int x = first, i = 0; x < width; x += step, ++i) {
          const std::uint16_t* p = from + std::ptrdiff_t{4} * i;
          const unsigned a = p[3];
          to[x] = a == 65535u ? qRgb(Round16To8(p[0]), Round16To8(p[1]), Round16To8(p[2]))
                              : qRgb(Over16(p[0], a, qRed(background)), Over16(p[1], a, qGreen(background)),
                                     Over16(p[2], a, qBlue(background)));
        }
      } else if (plain_grey) {
        const unsigned char* from = row.data();
        for (int x = first, i = 0; x < width; x += step, ++i) to[x] = qRgb(from[i], from[i], from[i]);
      } else {
        const unsigned char* from = row.data();
        for (int x = first, i = 0; x < width; x += step, ++i) {
          const unsigned char* p = from + std::ptrdiff_t{4} * i;
          to[x] = OverBackground(p[0], p[1], p[2], p[3], background);
        }
      }
    }
    if (r == SPNG_EOI) break;
  }
  // The rest of the file up to its end chunk: a file cut after its last
  // pixel is cut all the same.
  if (const int r = spng_decode_chunks(ctx); r != 0) return FailedLoad(LoadError::Undecodable, cause_of(r), size);
  LoadedPicture loaded;
  loaded.image = std::move(out);
  loaded.size = size;
  return loaded;
}

}  // namespace

LoadedPicture ReadPng(int fd, QRgb background) {
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
  if (!ctx) return FailedLoad(LoadError::Undecodable, SystemCause(ENOMEM));
  FileStream stream{fd};
  if (const int r = spng_set_png_stream(ctx.get(), ReadStream, &stream); r != 0) {
    return FailedLoad(LoadError::Undecodable, CauseOf(r, stream));
  }
  return DecodePng(ctx.get(), &stream, background, true);
}

std::optional<LoadCause> CheckPng(const QByteArray& bytes) {
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
  if (!ctx) return SystemCause(ENOMEM);
  if (spng_set_png_buffer(ctx.get(), bytes.constData(), static_cast<std::size_t>(bytes.size())) != 0)
    return LoadCause{LoadCause::Kind::Decoder, 0, 0, "the PNG could not be decoded"};
  LoadedPicture checked = DecodePng(ctx.get(), nullptr, kBackground, false);
  if (checked.ok()) return std::nullopt;
  // Too large for the limit is, inside an icon, a picture no reader here
  // decodes whole.
  if (checked.error == LoadError::TooLarge) return LoadCause{LoadCause::Kind::Decoder, 0, 0, "the icon's PNG is too large"};
  return checked.cause;
}

}  // namespace quarrow::pictures
