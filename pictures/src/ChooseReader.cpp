#include "ChooseReader.h"

#include <QFile>
#include <QFileInfo>

namespace quarrow::pictures {

QByteArray FormatBySignature(const QByteArray& head) {
  if (head.startsWith("\xff\xd8\xff")) return "jpeg";
  if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return "gif";
  if (head.startsWith("BM")) return "bmp";
  if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))) return "tiff";
  if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return "webp";
  if (head.startsWith("icns")) return "icns";
  return {};
}

std::unique_ptr<QImageReader> ChooseReader(QIODevice& device, const QByteArray& head, const QByteArray& native_path) {
  if (const QByteArray signed_as = FormatBySignature(head); !signed_as.isEmpty()) {
    auto reader = std::make_unique<QImageReader>(&device, signed_as);
    reader->setAutoDetectImageFormat(false);
    if (reader->canRead()) return reader;
    reader.reset();
    device.seek(0);
  }
  const QByteArray suffix = QFileInfo(QFile::decodeName(native_path)).suffix().toLower().toLatin1();
  auto reader = std::make_unique<QImageReader>(&device, suffix);
  if (suffix.isEmpty() || !reader->canRead()) {
    reader.reset();
    device.seek(0);
    reader = std::make_unique<QImageReader>(&device);
  }
  return reader;
}

}  // namespace quarrow::pictures
