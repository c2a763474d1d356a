#pragma once
// The fields of a BMP's file header and info header that the load screen and
// the save's read-back check look at.

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>
#include <optional>

namespace quarrow::pictures {

struct BmpHeader {
  quint32 pixels_at;    // offset of the pixel data from the file's start
  quint32 info_bytes;   // 12 for the old OS/2 core header, 40 or more otherwise
  qint32 width;
  qint32 height;        // negative: rows run top-down
  quint16 planes;
  quint16 bits;
  quint32 compression;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields; always 0 for a core header
  quint32 colours_used; // 0: all that the bit depth allows; always 0 for a core header

  // Bytes a row takes in the file, padded to whole 32-bit words; below 2^48
  // for any header.
  qint64 RowBytes() const { return (qint64{width} * bits + 31) / 32 * 4; }
};

inline constexpr int kBmpFileHeaderBytes = 14;
inline constexpr int kBmpHeaderBytes = 54;

// The header from a file's first bytes (54 are enough); nothing unless they
// start a BMP. An info header of 40 bytes or more gives its 32-bit fields;
// any shorter one is read as the old core header (16-bit width and height),
// as Qt's reader reads it.
inline std::optional<BmpHeader> ReadAnyBmpHeader(const QByteArray& bytes) {
  if (bytes.size() < 26 || !bytes.startsWith("BM")) return std::nullopt;
  const auto* h = reinterpret_cast<const uchar*>(bytes.constData());
  const quint32 info_bytes = qFromLittleEndian<quint32>(h + 14);
  if (info_bytes < 40) {
    return BmpHeader{qFromLittleEndian<quint32>(h + 10), info_bytes,
                     qFromLittleEndian<qint16>(h + 18),  qFromLittleEndian<qint16>(h + 20),
                     qFromLittleEndian<quint16>(h + 22), qFromLittleEndian<quint16>(h + 24),
                     0,                                  0};
  }
  if (bytes.size() < 50) return std::nullopt;
  return BmpHeader{qFromLittleEndian<quint32>(h + 10), info_bytes,
                   qFromLittleEndian<qint32>(h + 18),  qFromLittleEndian<qint32>(h + 22),
                   qFromLittleEndian<quint16>(h + 26), qFromLittleEndian<quint16>(h + 28),
                   qFromLittleEndian<quint32>(h + 30), qFromLittleEndian<quint32>(h + 46)};
}

// As ReadAnyBmpHeader, but only for an info header of 40 bytes or more, the
// kind Qt's writer makes.
inline std::optional<BmpHeader> ReadBmpHeader(const QByteArray& bytes) {
  std::optional<BmpHeader> header = ReadAnyBmpHeader(bytes);
  if (header && header->info_bytes < 40) return std::nullopt;
  return header;
}

}  // namespace quarrow::pictures
