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
  int bit_depth = 8;    // 8 or 16; 1, 2 or 4 for grey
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

// The start of a PNG: its signature and a header chunk of width x height
// (8-bit RGB), with no pixel data after it; enough for the checks that
// refuse a picture by its header.
QByteArray PngHeaderOnly(std::uint32_t width, std::uint32_t height);

// A 78-byte MNG animation of 64 x 64: its header, a loop of `rounds`
// rounds over no frame, the loop's end, and no end chunk.
QByteArray LoopingMng(std::uint32_t rounds);

// A grey JPEG of width x height whose frame header has the marker frame
// (0xC9 and on: arithmetic-coded) and whose one scan holds data_bytes zero
// bytes, ending in its end marker.
QByteArray JpegOfProcess(int frame, int width, int height, qint64 data_bytes);

// A progressive JPEG frame of width x height with `components` components
// sampled 1 x 1, and one DC scan of data_bytes zero bytes: refused or not
// by its header and size alone, never a whole picture.
QByteArray ProgressiveJpegFrame(int width, int height, int components, qint64 data_bytes);

// An 8-bit TIFF of width x height, `samples` samples a pixel (grey plus
// unspecified extra samples for more than one), in strips of
// rows_per_strip rows, compressed with Deflate (the whole picture's samples
// zero); when data_bytes >= 0 the one strip's data is cut to that many
// bytes of it.
QByteArray ManySampleTiff(std::uint32_t width, std::uint32_t height, int samples, std::uint32_t rows_per_strip,
                          qint64 data_bytes = -1);

// An uncompressed 32-bit true-colour TGA of picture (its alpha as it is),
// rows top first, ending in the 26-byte footer of TGA 2.0.
QByteArray TgaWithFooter(const QImage& picture);

// The 26-byte footer of TGA 2.0 (no extension or developer area).
QByteArray TgaFooter();

// An icon file of one picture stored as the PNG file png (width and height
// as the directory gives them, 0 for 256).
QByteArray IcoOfPng(const QByteArray& png, int width, int height);

// An Apple icon file of one entry of type "ic07" (128 x 128) holding the
// PNG file png.
QByteArray IcnsOfPng(const QByteArray& png);

}  // namespace quarrow::testing
