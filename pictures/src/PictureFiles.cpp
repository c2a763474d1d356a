#include "pictures/PictureFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// The texts in the user's language (translation context "PictureFiles").
std::string SavedText(const QString& path) { return SavedText(QFile::encodeName(QDir::toNativeSeparators(path))); }

std::string SavedText(const QByteArray& native_path) {
  // The name goes in as its bytes, so it is spliced into the text rather
  // than passed through a QString.
  const QString text = QCoreApplication::translate("PictureFiles", "The picture has been saved successfully to %1 .");
  const qsizetype at = text.indexOf(QLatin1String("%1"));
  if (at < 0) return text.toStdString();
  return text.left(at).toStdString() + native_path.toStdString() + text.mid(at + 2).toStdString();
}

}  // namespace quarrow::pictures
