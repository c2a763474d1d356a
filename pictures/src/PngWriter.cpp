#include "pictures/PngWriter.h"

#include <spng.h>
#include <zlib.h>

#include <QIODevice>
#include <cstdint>
#include <memory>
#include <vector>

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

}  // namespace quarrow::pictures
