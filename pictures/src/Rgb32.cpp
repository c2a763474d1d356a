#include "Rgb32.h"

#include <algorithm>

namespace quarrow::pictures {

namespace {

// Qt's conversions split a picture of 2^17 pixels or more over threads; a
// band of fewer stays on the calling one.
constexpr qint64 kBandPixels = qint64{1} << 16;

// Premultiplied colour composited over background.
inline QRgb PremultipliedOver(QRgb p, QRgb background) {
  const int alpha = qAlpha(p);
  if (alpha >= 255) return p | 0xFF000000u;
  const int rest = 255 - alpha;
  return qRgb(std::min(255, qRed(p) + (qRed(background) * rest + 127) / 255),
              std::min(255, qGreen(p) + (qGreen(background) * rest + 127) / 255),
              std::min(255, qBlue(p) + (qBlue(background) * rest + 127) / 255));
}

void CompositeInPlace(QImage& image, QRgb background) {
  const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
  const int width = image.width();
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb p = row[x];
      row[x] = premultiplied ? PremultipliedOver(p, background)
                             : OverBackground(qRed(p), qGreen(p), qBlue(p), qAlpha(p), background);
    }
  }
}

}  // namespace

QImage ToRgb32(QImage image, QRgb background) {
  if (image.isNull()) return {};
  const QImage::Format format = image.format();
  if (format == QImage::Format_RGB32) return image;
  if (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied) {
    if (image.bits() == nullptr) return {};  // the copy that detaching needed did not fit
    CompositeInPlace(image, background);
    if (!image.reinterpretAsFormat(QImage::Format_RGB32)) return {};
    return image;
  }

  const int width = image.width();
  const int height = image.height();
  QImage out(width, height, QImage::Format_RGB32);
  if (out.isNull()) return {};
  const bool alpha = image.hasAlphaChannel();
  // Straight alpha stays straight, so each channel is rounded once, as the
  // composite's formula has it; premultiplied colour stays premultiplied.
  const bool premultiplied = image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
  const QImage::Format band_format = !alpha         ? QImage::Format_RGB32
                                     : premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                     : QImage::Format_ARGB32;
  const int band_rows = static_cast<int>(std::max<qint64>(1, kBandPixels / width));
  const QList<QRgb> colours = image.colorTable();
  for (int top = 0; top < height; top += band_rows) {
    const int rows = std::min(band_rows, height - top);
    // A view of the rows, not a copy; the conversion makes the band.
    QImage view(image.constScanLine(top), width, rows, image.bytesPerLine(), format);
    if (!colours.isEmpty()) view.setColorTable(colours);
    const QImage band = view.convertToFormat(band_format);
    if (band.isNull()) return {};
    for (int y = 0; y < rows; ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(band.constScanLine(y));
      auto* to = reinterpret_cast<QRgb*>(out.scanLine(top + y));
      if (alpha && premultiplied) {
        for (int x = 0; x < width; ++x) to[x] = PremultipliedOver(from[x], background);
      } else if (alpha) {
        for (int x = 0; x < width; ++x) {
          const QRgb p = from[x];
          to[x] = OverBackground(qRed(p), qGreen(p), qBlue(p), qAlpha(p), background);
        }
      } else {
        for (int x = 0; x < width; ++x) to[x] = from[x] | 0xFF000000u;
      }
    }
  }
  return out;
}

}  // namespace quarrow::pictures
