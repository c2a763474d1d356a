#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace quarrow::testing {

namespace {

// The CRC-32 of bytes as PNG chunks carry it (reflected polynomial
// 0xEDB88320, starting and ending inverted).
std::uint32_t Crc32(const QByteArray& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Appends v as four bytes, most significant first.
void AppendBigEndian(QByteArray& bytes, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.append(static_cast<char>((v >> shift) & 0xFF));
}

// Appends one PNG chunk: data's length, the four-letter type, data, and the
// CRC of type and data.
void AppendPngChunk(QByteArray& png, const char* type, const QByteArray& data) {
  AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const QByteArray body = QByteArray(type) + data;
  png.append(body);
  AppendBigEndian(png, Crc32(body));
}

}  // namespace

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray PngHeaderClaiming(std::uint32_t width, std::uint32_t height) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr;
  AppendBigEndian(ihdr, width);
  AppendBigEndian(ihdr, height);
  ihdr.append("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  AppendPngChunk(png, "IHDR", ihdr);
  AppendPngChunk(png, "IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  AppendPngChunk(png, "IEND", {});
  return png;
}

QByteArray BmpBytes(const QImage& image, const BmpShape& shape) {
  const auto put = [](QByteArray& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const bool masks_after = shape.compression == 3 && shape.info_bytes == 40;
  const int width = image.width();
  const int height = image.height();
  const int row_bytes = (width * shape.bits + 31) / 32 * 4;
  const int pixels_at = 14 + shape.info_bytes + (masks_after ? 12 : 0) + shape.gap;
  QByteArray out("BM");
  put(out, static_cast<std::uint32_t>(pixels_at + row_bytes * height + shape.trailing), 4);
  put(out, 0, 4);
  put(out, static_cast<std::uint32_t>(pixels_at), 4);
  put(out, static_cast<std::uint32_t>(shape.info_bytes), 4);
  if (shape.info_bytes == 12) {
    put(out, static_cast<std::uint32_t>(width), 2);
    put(out, static_cast<std::uint32_t>(height), 2);
    put(out, 1, 2);
    put(out, static_cast<std::uint32_t>(shape.bits), 2);
  } else {
    put(out, static_cast<std::uint32_t>(width), 4);
    put(out, static_cast<std::uint32_t>(shape.top_down ? -height : height), 4);
    put(out, 1, 2);
    put(out, static_cast<std::uint32_t>(shape.bits), 2);
    put(out, shape.compression, 4);
    put(out, static_cast<std::uint32_t>(row_bytes * height), 4);
    put(out, static_cast<std::uint32_t>(shape.dots_per_meter), 4);
    put(out, static_cast<std::uint32_t>(shape.dots_per_meter), 4);
    put(out, 0, 4);
    put(out, 0, 4);
    if (shape.info_bytes >= 108) {
      for (const std::uint32_t mask : shape.masks) put(out, mask, 4);
      put(out, 0x73524742u, 4);  // "sRGB"
      out.append(QByteArray(36 + 12, '\0'));
      if (shape.info_bytes == 124) out.append(QByteArray(16, '\0'));
    } else if (masks_after) {
      for (int i = 0; i < 3; ++i) put(out, shape.masks[i], 4);
    }
  }
  out.append(QByteArray(shape.gap, '\x5A'));
  std::mt19937 random(7);
  QByteArray row(row_bytes, '\0');
  for (int i = 0; i < height; ++i) {
    const int y = shape.top_down ? i : height - 1 - i;
    const auto* pixel = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    char* b = row.data();
    for (int x = 0; x < width; ++x) {
      *b++ = static_cast<char>(qBlue(pixel[x]));
      *b++ = static_cast<char>(qGreen(pixel[x]));
      *b++ = static_cast<char>(qRed(pixel[x]));
      if (shape.bits == 32) *b++ = static_cast<char>(random() & 0xFF);
    }
    out.append(row);
  }
  out.append(QByteArray(shape.trailing, '\x77'));
  out.chop(shape.cut);
  return out;
}

BmpShape ShapeOf(int bits, bool top_down, int info_bytes, std::uint32_t compression) {
  BmpShape shape;
  shape.bits = bits;
  shape.top_down = top_down;
  shape.info_bytes = info_bytes;
  shape.compression = compression;
  return shape;
}

std::string FirstDifference(const QImage& expected, const QImage& actual, int tolerance) {
  if (expected.size() != actual.size()) {
    return "size " + std::to_string(actual.width()) + " x " + std::to_string(actual.height());
  }
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      const QRgb e = expected.pixel(x, y);
      const QRgb a = actual.pixel(x, y);
      if (std::abs(qRed(e) - qRed(a)) > tolerance || std::abs(qGreen(e) - qGreen(a)) > tolerance ||
          std::abs(qBlue(e) - qBlue(a)) > tolerance) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d): expected %06X, got %06X", x, y, e & 0xFFFFFFu, a & 0xFFFFFFu);
        return text;
      }
    }
  }
  return {};
}

}  // namespace quarrow::testing
