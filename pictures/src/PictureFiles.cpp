#include "pictures/PictureFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarrow::pictures {

namespace {

// The fields of a BMP's file header and info header (40 bytes or more)
// that the checks below look at.
struct BmpHeader {
  quint32 pixels_at;
  qint32 width;
  qint32 height;  // negative: rows run top-down
  quint16 planes;
  quint16 bits;
  quint32 compression;

  // Bytes a row takes in the file, padded to whole 32-bit words; below 2^48
  // for any header.
  qint64 RowBytes() const { return (qint64{width} * bits + 31) / 32 * 4; }
};

constexpr int kBmpHeaderBytes = 54;

// The header from a file's first bytes; nothing unless they start a BMP with
// an info header of 40 bytes or more.
std::optional<BmpHeader> ReadBmpHeader(const QByteArray& bytes) {
  if (bytes.size() < 34 || !bytes.startsWith("BM")) return std::nullopt;
  const auto* h = reinterpret_cast<const uchar*>(bytes.constData());
  if (qFromLittleEndian<quint32>(h + 14) < 40) return std::nullopt;
  return BmpHeader{qFromLittleEndian<quint32>(h + 10), qFromLittleEndian<qint32>(h + 18),
                   qFromLittleEndian<qint32>(h + 22),  qFromLittleEndian<quint16>(h + 26),
                   qFromLittleEndian<quint16>(h + 28), qFromLittleEndian<quint32>(h + 30)};
}


// The reader's own limit (in MB) is on the decoded buffer; a largest picture
// as RGB32 is 1024 MB, and some handlers allocate a little more than that.
constexpr int kAllocationLimitMb = 1024 + 64;

void PrepareReader(QImageReader& reader) {
  QImageReader::setAllocationLimit(kAllocationLimitMb);
  // The pixels stay in the order the file stores them, so a picture reads
  // back in the same pixel order whatever orientation tag it carries.
  reader.setAutoTransform(false);
}

// Opens the file named native_path for reading only when it is a regular
// file. The name is screened first, so no device or pipe is ever opened;
// the descriptor is then opened without blocking and checked again, so a
// pipe put in its place meanwhile cannot make us wait.
bool OpenRegularFile(const QByteArray& native_path, QFile& file) {
  // A NUL would end the name early: that is some other file.
  if (native_path.isEmpty() || native_path.contains('\0')) return false;
#ifdef Q_OS_UNIX
  struct stat named {};
  if (::stat(native_path.constData(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
  const int fd = ::open(native_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  file.setFileName(QFile::decodeName(native_path));
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
#else
  const QFileInfo info(QFile::decodeName(native_path));
  if (!info.exists() || !info.isFile() || !info.isReadable()) return false;
  file.setFileName(info.filePath());
  return file.open(QIODevice::ReadOnly);
#endif
}

// Transparent pixels become what the viewport shows: the picture drawn over
// its background. Opaque pixels come through unchanged.
QImage CompositeOverBackground(const QImage& image) {
  QImage out(image.size(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  out.fill(kBackground);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(0, 0, image);
  painter.end();
  return out;
}

std::string ToUtf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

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

namespace {

// Qt's BMP reader reports success for a file cut short and leaves the rows it
// lacks holding whatever the memory held. An uncompressed BMP (plain or with
// bit fields) must hold all its rows; compressed ones are left to the reader.
// bytes: the file's first bytes (34 or more).
bool BmpCutShort(const QByteArray& bytes, qint64 file_size) {
  const std::optional<BmpHeader> header = ReadBmpHeader(bytes);
  if (!header || (header->compression != 0 && header->compression != 3) || header->width <= 0 ||
      header->height == 0 || header->bits == 0) {
    return false;
  }
  const qint32 height = header->height;
  // The row count is compared by division, as row bytes times rows could
  // leave 64 bits.
  const qint64 stride = header->RowBytes();
  const qint64 rows = height < 0 ? -qint64{height} : qint64{height};
  const qint64 available = file_size - qint64{header->pixels_at};
  return available <= 0 || stride > available / rows;
}

LoadedPicture Decode(const QByteArray& native_path) {
  LoadedPicture result;
  QFile file;
  if (!OpenRegularFile(native_path, file)) {
    result.error = LoadError::NotARegularFile;
    return result;
  }
  const QByteArray header = file.peek(34);
  // The file is opened by descriptor, so the reader cannot see its name:
  // the suffix is offered first (formats such as TGA have no signature),
  // then the content decides.
  const QByteArray suffix = QFileInfo(QFile::decodeName(native_path)).suffix().toLower().toLatin1();
  auto reader = std::make_unique<QImageReader>(&file, suffix);
  if (suffix.isEmpty() || !reader->canRead()) {
    reader.reset();
    if (!file.seek(0)) {
      result.error = LoadError::Undecodable;
      return result;
    }
    reader = std::make_unique<QImageReader>(&file);
  }
  PrepareReader(*reader);

  result.size = reader->size();
  if (result.size.isValid() &&
      qint64{result.size.width()} * qint64{result.size.height()} > kMaxPicturePixels) {
    result.error = LoadError::TooLarge;
    return result;
  }

  if (reader->format() == "bmp" && BmpCutShort(header, file.size())) {
    result.error = LoadError::Undecodable;
    return result;
  }

  QImage image;
  // A false return may still leave part of the picture decoded; that part is
  // never shown as if it were the picture.
  if (!reader->read(&image) || image.isNull()) {
    result.error = LoadError::Undecodable;
    return result;
  }
  if (!result.size.isValid()) result.size = image.size();
  if (qint64{image.width()} * qint64{image.height()} > kMaxPicturePixels) {
    result.error = LoadError::TooLarge;
    result.size = image.size();
    return result;
  }

  if (image.hasAlphaChannel()) {
    image = CompositeOverBackground(image);
  } else if (image.format() != QImage::Format_RGB32) {
    image.convertTo(QImage::Format_RGB32);
  }
  if (image.isNull() || image.format() != QImage::Format_RGB32) {
    result.error = LoadError::Undecodable;
    return result;
  }
  result.image = std::move(image);
  return result;
}

}  // namespace

LoadedPicture LoadPicture(const QString& path) { return LoadPicture(QFile::encodeName(path)); }

LoadedPicture LoadPicture(const QByteArray& native_path) {
  try {
    return Decode(native_path);
  } catch (const std::bad_alloc&) {
    // A decoder may ask for far more memory than the picture's size, from a
    // length field of the file; there is then no picture to show.
    LoadedPicture failed;
    failed.error = LoadError::Undecodable;
    return failed;
  }
}

// The texts in the user's language (translation context "PictureFiles").
std::string LoadErrorText(const LoadedPicture& failed) {
  QString text = QCoreApplication::translate("PictureFiles", "Sorry ! There was an error in loading the picture.") +
                 QStringLiteral("\r\n");
  if (failed.error == LoadError::TooLarge) {
    text += QCoreApplication::translate("PictureFiles", "The picture is too large (%1 x %2 pixels).")
                .arg(failed.size.width())
                .arg(failed.size.height());
  } else {
    text += QCoreApplication::translate("PictureFiles", "Check again that it is a valid picture file !");
  }
  return ToUtf8(text);
}

std::string SavedText(const QString& path) {
  return ToUtf8(QCoreApplication::translate("PictureFiles", "The picture has been saved successfully to %1 .")
                    .arg(QDir::toNativeSeparators(path)));
}

std::string SavedText(const QByteArray& native_path) {
  return "The picture has been saved successfully to " + native_path.toStdString() + " .";
}

}  // namespace quarrow::pictures
