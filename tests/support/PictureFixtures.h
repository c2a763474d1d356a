#pragma once
// Fixture pictures and files the picture tests make in code: noise pictures
// (NoiseImage.h), whole-file reads and writes, and hand-made PNG starts.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <string>

#include "NoiseImage.h"

namespace quarrow::testing {

// Every byte of the file at path; empty when it cannot be opened.
QByteArray ReadAll(const QString& path);

// Writes bytes as the whole file at path, creating or replacing it. A file
// that cannot be opened or written records a fatal test failure naming the
// path; the caller goes on unless it checks (ASSERT_NO_FATAL_FAILURE).
void WriteBytes(const QString& path, const QByteArray& bytes);

// A well-formed PNG start whose header claims width x height (8-bit RGB, no
// interlace), followed by a token of image data and the end chunk: enough
// for a reader to report the size, but the pixels are not there.
QByteArray PngHeaderClaiming(std::uint32_t width, std::uint32_t height);

// How BmpBytes lays a picture out.
struct BmpShape {
  int bits = 24;                  // 24 or 32
  bool top_down = false;          // negative height: rows stored from the top
  int info_bytes = 40;            // 40, 108 or 124; 12 for the old header
  std::uint32_t compression = 0;  // 0 none, 3 bit fields
  std::uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};  // red, green, blue, alpha
  int gap = 0;                    // bytes between the headers and the pixels
  int trailing = 0;               // bytes after the pixels
  int cut = 0;                    // bytes taken off the end
  std::int32_t dots_per_meter = 2835;
};

// The shape most tests need: bits (24 or 32), the row order, the header's
// size and the compression; the rest as BmpShape has it.
BmpShape ShapeOf(int bits, bool top_down, int info_bytes = 40, std::uint32_t compression = 0);

// image (RGB32) as a BMP of the given shape, written here byte by byte. At 32
// bits the fourth byte of each pixel varies (it is not alpha in these files);
// with bit fields and a 40-byte header the three masks follow the header.
QByteArray BmpBytes(const QImage& image, const BmpShape& shape = {});

// The first (x, y) where the two pictures differ in red, green or blue by
// more than tolerance, as text for a test's message ("size W x H" when the
// sizes differ); empty when they agree everywhere.
std::string FirstDifference(const QImage& expected, const QImage& actual, int tolerance = 0);

}  // namespace quarrow::testing
