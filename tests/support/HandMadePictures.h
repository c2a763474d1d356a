#pragma once
// Picture files the load tests make byte by byte, in the ways real encoders
// make them, for the formats and layouts Qt cannot write: PNG of any bit
// depth written row by row (so a picture of 2^28 pixels needs no
// picture-sized buffer), GIF with real LZW compression, BMP with the old
// OS/2 header or run-length data, and JPEGs whose headers claim more than
// their data holds. Needs Qt GUI and zlib only (no test framework), so the
// benchmarks make the same files.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace quarrow::testing {

// Appends the low 16 or all 32 bits of v to out, little-endian, as BMP and
// GIF store numbers.
void Put16(QByteArray& out, std::uint32_t v);
void Put32(QByteArray& out, std::uint32_t v);

struct PngLayout {
  int width = 1;
  int height = 1;
  int bit_depth = 8;    // 8 or 16
  int colour_type = 2;  // 0 grey, 2 RGB, 4 grey and alpha, 6 RGB and alpha
  bool interlaced = false;
};

// Fills samples (width x channels values, 0 .. 2^bit_depth - 1) with row y.
using PngRow = std::function<void(int y, std::vector<std::uint16_t>& samples)>;

// Channels a pixel of colour_type has.
int PngChannels(int colour_type);

// Writes a PNG of layout to path whose samples row gives, compressed row by
// row; false when it cannot (a colour type it does not know, a file that
// cannot be written).
[[nodiscard]] bool WritePng(const QString& path, const PngLayout& layout, const PngRow& row);

// A GIF of one picture of palette indexes (row after row, as shown),
// compressed with LZW as encoders do: codes widen up to 12 bits; when the
// table is full a clear code restarts it, or (clear_when_full false) the
// full table is kept to the end. interlaced stores the rows in the four GIF
// passes. palette holds 2, 4, ..., 256 colours.
QByteArray LzwGif(const std::vector<std::uint8_t>& indexes, int width, int height, const std::vector<QRgb>& palette,
                  bool clear_when_full = true, bool interlaced = false);

// A 24-bit BMP of picture with the old 12-byte OS/2 header.
QByteArray Os2Bmp(const QImage& picture);

// A BMP of palette indexes (row after row, top row first) with run-length
// data: 8 bits a pixel (four_bits false, up to 256 colours) or 4 (up to
// 16). Runs of equal pixels are coded as runs, others as literal groups; each
// row but the last ends in an end-of-row code, the data in the end code.
QByteArray RunLengthBmp(const std::vector<std::uint8_t>& indexes, int width, int height,
                        const std::vector<QRgb>& palette, bool four_bits);

// A grey progressive JPEG of width x height whose every block is flat: a DC
// scan, then scans - 1 scans of all AC coefficients. empty_scans leaves out
// every scan's coded data, as a hostile file does to cost a decoder a pass
// over the picture per scan for a few bytes.
QByteArray ProgressiveJpeg(int width, int height, int scans, bool empty_scans);

// A grey sequential JPEG whose frame claims width x height while its one
// scan holds data_bytes zero bytes (each block of a flat picture takes 2
// bits of them), ending in its end marker.
QByteArray SequentialJpeg(int width, int height, qint64 data_bytes);

}  // namespace quarrow::testing
