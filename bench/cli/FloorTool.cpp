// The floors that quarrow-cli's decoding path is measured against, as a
// process of their own:
//
//   cli_floor decode PICTURE        decode it with Qt (its own format's
//                                   handler only), nothing more
//   cli_floor decode-save PICTURE OUTPUT
//                                   the same, then make the 24-bit BMP with
//                                   Qt's writer in memory, write it with one
//                                   call and flush it to the disk
//
// Exit status 0 on success, 1 otherwise.
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const bool save = std::strcmp(argv[1], "decode-save") == 0;
  if (!save && std::strcmp(argv[1], "decode") != 0) return 1;
  if (save && argc < 4) return 1;

  QImageReader::setAllocationLimit(2048);
  QImageReader reader(QFile::decodeName(argv[2]), QFileInfo(QFile::decodeName(argv[2])).suffix().toLatin1());
  reader.setAutoDetectImageFormat(false);
  QImage image;
  if (!reader.read(&image)) return 1;
  if (!save) return 0;
  if (image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
  QByteArray bmp;
  QBuffer buffer(&bmp);
  if (!buffer.open(QIODevice::WriteOnly) || !QImageWriter(&buffer, "bmp").write(image)) return 1;
  QFile out(QFile::decodeName(argv[3]));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return 1;
  const bool written = out.write(bmp) == bmp.size() && ::fdatasync(out.handle()) == 0;
  out.close();
  return written ? 0 : 1;
}
