#include "BmpFileMatches.h"

#include <QIODevice>
#include <optional>

#include "BmpHeader.h"

namespace quarrow::pictures {

bool BmpFileMatches(QIODevice& file, const QImage& source) {
  const std::optional<BmpHeader> header = ReadBmpHeader(file.read(kBmpHeaderBytes));
  if (!header || header->planes != 1 || header->bits != 24 || header->compression != 0) return false;
  const qint32 width = header->width;
  const qint32 height = header->height;
  const quint32 pixels_at = header->pixels_at;
  const int rows = source.height();
  if (width != source.width() || (height != rows && height != -rows) || !file.seek(pixels_at)) return false;

  // Positive heights run bottom-up.
  const qint64 stride = header->RowBytes();
  QByteArray row(static_cast<qsizetype>(stride), Qt::Uninitialized);
  auto* bgr = reinterpret_cast<uchar*>(row.data());
  for (int i = 0; i < rows; ++i) {
    if (file.read(row.data(), stride) != stride) return false;
    const int y = height > 0 ? rows - 1 - i : i;
    const auto* pixel = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const uchar* p = bgr + std::ptrdiff_t{3} * x;
      if (p[0] != qBlue(pixel[x]) || p[1] != qGreen(pixel[x]) || p[2] != qRed(pixel[x])) return false;
    }
  }
  return true;
}

}  // namespace quarrow::pictures
