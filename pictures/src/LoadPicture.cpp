// Loading a picture file: screening the name, reading the file once,
// checking its bytes, decoding without threads, and the load error's text.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChooseReader.h"
#include "DecoderMessages.h"
#include "Fd.h"
#include "HugePages.h"
#include "LoadOutcome.h"
#include "LoadScreens.h"
#include "OpenedPicture.h"
#include "PngReader.h"
#include "Rgb32.h"
#include "pictures/CauseLine.h"
#include "pictures/LoadPicture.h"
#include "pictures/PosixIo.h"

namespace quarrow::pictures {

namespace {

// The reader's own limit (in MB) is on the decoded buffer; a largest picture
// as RGB32 is 1024 MB, and some handlers allocate a little more than that.
constexpr int kAllocationLimitMb = static_cast<int>(kMaxDecoderBufferBytes >> 20);

// Reads up to size bytes from the file's start: fewer when it has shrunk
// since. Gives the read's errno in error when it fails.
QByteArray ReadWhole(int fd, qint64 size, int& error) {
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  const std::size_t got = ReadUpToAt(fd, bytes.data(), static_cast<std::size_t>(size), 0, error);
  if (error != 0) return {};
  bytes.truncate(static_cast<qsizetype>(got));
  return bytes;
}

// Whether a buffer of bytes can be had now; with the memory overcommitted
// as Linux does, asking costs nothing.
bool MemoryFor(qint64 bytes) {
  if (bytes <= 0) return true;
  void* probe = std::malloc(static_cast<std::size_t>(bytes));
  std::free(probe);
  return probe != nullptr;
}

// The decoder's reason for a failed read: its last error; else no memory
// for the picture the decoder was to fill (most readers say nothing then);
// else the last thing it said, else the reader's own text when it has one.
LoadCause DecoderCause(const DecoderMessages& messages, const QImageReader& reader, qint64 decoded_bytes) {
  if (messages.LastError()) return {LoadCause::Kind::Decoder, 0, 0, messages.LastError()->text};
  if (!MemoryFor(decoded_bytes)) return SystemCause(ENOMEM);
  if (messages.Last() && !messages.Last()->text.empty()) {
    return {LoadCause::Kind::Decoder, 0, 0, messages.Last()->text};
  }
  if (reader.error() != QImageReader::UnknownError) {
    return {LoadCause::Kind::Decoder, 0, 0, reader.errorString().toStdString()};
  }
  return {};
}

LoadedPicture DecodeWithQt(QByteArray bytes, const QByteArray& native_path, DecoderMessages& messages) {
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return FailedLoad(LoadError::Undecodable, {});
  std::unique_ptr<QImageReader> reader = ChooseReader(buffer, bytes, native_path);
  QImageReader::setAllocationLimit(kAllocationLimitMb);
  // The pixels stay in the order the file stores them, so a picture reads
  // back in the same pixel order whatever orientation tag it carries.
  reader->setAutoTransform(false);

  const QByteArray format = reader->format();
  // A vector picture can name other files (an image element pointing at a
  // local path) that rendering would pull in.
  if (format == "svg" || format == "svgz")
    return FailedLoad(LoadError::Undecodable, {LoadCause::Kind::VectorPicture, 0, 0, {}});
  if (format == "mng" || format == "jng")
    return FailedLoad(LoadError::Undecodable, {LoadCause::Kind::MngPicture, 0, 0, {}});

  const QSize size = reader->size();
  // Asked only of a reader that knows the size: a JPEG handler that cannot
  // read the header gives an uninitialized value for the format.
  const QImage::Format decoded = size.isValid() ? reader->imageFormat() : QImage::Format_Invalid;
  qint64 decoded_bytes = 0;
  if (size.isValid()) {
    if (qint64{size.width()} * qint64{size.height()} > kMaxPicturePixels || size.width() > kMaxPictureWidth ||
        size.height() > kMaxPictureHeight)
      return FailedLoad(LoadError::TooLarge, {}, size);
    // Qt's GIF reader decodes fewer pixels than 2^28 and fails without a
    // word on more.
    if (format == "gif" && qint64{size.width()} * qint64{size.height()} >= kMaxPicturePixels)
      return FailedLoad(LoadError::TooLarge, {}, size);
    if (decoded != QImage::Format_Invalid) decoded_bytes = DecodedBytes(size, decoded);
    if (decoded_bytes > kMaxDecoderBufferBytes) return FailedLoad(LoadError::TooLarge, {}, size);
  }
  if (std::optional<LoadCause> refused = ScreenFile(format, bytes, size, decoded_bytes)) {
    return FailedLoad(LoadError::Undecodable, std::move(*refused), size);
  }

  // The handlers decode into an image of the size and format they announce
  // when they are given one, which then gets huge pages.
  QImage image = ImageToDecodeInto(size, decoded);
  // A false return may still leave part of the picture decoded; that part is
  // never shown as if it were the picture.
  if (!reader->read(&image) || image.isNull()) {
    return FailedLoad(LoadError::Undecodable, DecoderCause(messages, *reader, decoded_bytes), size);
  }
  if (messages.DataMissing()) {
    return FailedLoad(LoadError::Undecodable, {LoadCause::Kind::Decoder, 0, 0, messages.DataMissing()->text}, size);
  }
  if (qint64{image.width()} * qint64{image.height()} > kMaxPicturePixels) {
    return FailedLoad(LoadError::TooLarge, {}, image.size());
  }

  // The file's bytes go before the conversion needs its memory.
  reader.reset();
  buffer.close();
  bytes = QByteArray();

  LoadedPicture loaded;
  loaded.size = size.isValid() ? size : image.size();
  loaded.image = ToRgb32(std::move(image), kBackground);
  if (loaded.image.isNull()) return FailedLoad(LoadError::Undecodable, SystemCause(ENOMEM), loaded.size);
  return loaded;
}

LoadedPicture Decode(int fd, const QByteArray& native_path, DecoderMessages& messages) {
  // At the file's size now: it may have changed since it was opened.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return FailedLoad(LoadError::Undecodable, SystemCause(errno));
  const qint64 size = st.st_size;
  if (size == 0) return FailedLoad(LoadError::Undecodable, {LoadCause::Kind::EmptyFile, 0, 0, {}});

  QByteArray start(8, '\0');
  const ssize_t got = ::pread(fd, start.data(), 8, 0);
  if (got < 0) return FailedLoad(LoadError::Undecodable, SystemCause(errno));
  start.truncate(static_cast<qsizetype>(got));
  if (size > kMaxPictureFileBytes)
    return FailedLoad(LoadError::Undecodable, {LoadCause::Kind::FileTooLarge, 0, size, {}});
  // Refused by its signature whatever its name: the MNG reader is offered
  // such a file under any suffix.
  if (IsMng(start)) return FailedLoad(LoadError::Undecodable, {LoadCause::Kind::MngPicture, 0, 0, {}});
  if (IsPng(start)) {
    // The PNG reader reads on from where the file stands.
    if (::lseek(fd, 0, SEEK_SET) != 0) return FailedLoad(LoadError::Undecodable, SystemCause(errno));
    return ReadPng(fd, kBackground);
  }
  int error = 0;
  QByteArray bytes = ReadWhole(fd, size, error);
  if (error != 0) return FailedLoad(LoadError::Undecodable, SystemCause(error));
  return DecodeWithQt(std::move(bytes), native_path, messages);
}

QString SystemText(int error) {
  char buffer[256];
  // The GNU form: gives a pointer to the text, in buffer or not; in the
  // user's language where the system has it.
  const char* text = ::strerror_r(error, buffer, sizeof buffer);
  return text != nullptr ? QString::fromLocal8Bit(text) : QStringLiteral("error %1").arg(error);
}

// The cause in plain words, in the user's language, without a final full
// stop; empty when unknown. The decoders' own words stay as they are.
QString CauseText(const LoadCause& cause) {
  switch (cause.kind) {
    case LoadCause::Kind::Unknown:
      return {};
    case LoadCause::Kind::System:
      return SystemText(cause.system_error);
    case LoadCause::Kind::NotAFile:
      return QCoreApplication::translate("PictureFiles", "It is not a regular file");
    case LoadCause::Kind::EmptyFile:
      return QCoreApplication::translate("PictureFiles", "The file is empty");
    case LoadCause::Kind::CutShort:
      return QCoreApplication::translate("PictureFiles", "The picture data ends early: the file is cut short");
    case LoadCause::Kind::TooManyScans:
      return QCoreApplication::translate("PictureFiles", "The JPEG has %1 scans, more than the %2 that are decoded")
          .arg(cause.count)
          .arg(kMaxJpegScans);
    case LoadCause::Kind::FileTooLarge:
      return QCoreApplication::translate("PictureFiles", "The file is larger than %1 GiB")
          .arg(kMaxPictureFileBytes >> 30);
    case LoadCause::Kind::VectorPicture:
      return QCoreApplication::translate("PictureFiles",
                                         "SVG pictures are not loaded, as they can pull in other files");
    case LoadCause::Kind::MngPicture:
      return QCoreApplication::translate("PictureFiles",
                                         "MNG and JNG pictures are not loaded, as their decoder's work has no bound");
    case LoadCause::Kind::ArithmeticJpeg:
      return QCoreApplication::translate("PictureFiles", "Arithmetic-coded JPEG pictures are not loaded");
    case LoadCause::Kind::DecoderMemory:
      // Rounded up: a buffer just above a bound never reads as the bound.
      return QCoreApplication::translate("PictureFiles", "Decoding this picture would take %1 MiB of memory beside it")
          .arg((cause.count + (qint64{1} << 20) - 1) >> 20);
    case LoadCause::Kind::Decoder: {
      QString text = QString::fromStdString(cause.text).trimmed();
      while (text.endsWith(QLatin1Char('.'))) text.chop(1);
      // Some decoders word their reasons in lower case.
      if (!text.isEmpty()) text[0] = text[0].toUpper();
      return text.trimmed();
    }
  }
  return {};
}

}  // namespace

OpenedPicture OpenPicture(const QByteArray& native_path) {
  OpenedPicture file;
  if (native_path.isEmpty() || native_path.contains('\0')) {
    file.failed = FailedLoad(LoadError::NotARegularFile, SystemCause(ENOENT));
    return file;
  }
  int error = 0;
  off_t size = 0;
  file.fd = OpenRegularFile(native_path.constData(), error, size);
  if (!file.fd.valid()) {
    file.failed = FailedLoad(LoadError::NotARegularFile,
                             error != 0 ? SystemCause(error) : LoadCause{LoadCause::Kind::NotAFile, 0, 0, {}});
    return file;
  }
  if (size == 0) {
    file.fd.Reset();
    file.failed = FailedLoad(LoadError::Undecodable, {LoadCause::Kind::EmptyFile, 0, 0, {}});
    return file;
  }
  file.size = size;
  return file;
}

LoadedPicture LoadOpened(const OpenedPicture& file, const QByteArray& native_path) {
  if (!file.failed.ok()) return file.failed;
  DecoderMessages messages;
  try {
    return Decode(file.fd.get(), native_path, messages);
  } catch (const std::bad_alloc&) {
    // A decoder may ask for far more memory than the picture's size, from a
    // length field of the file; there is then no picture to show.
    return FailedLoad(LoadError::Undecodable, SystemCause(ENOMEM));
  }
}

LoadedPicture LoadPicture(const QString& path) { return LoadPicture(QFile::encodeName(path)); }

LoadedPicture LoadPicture(const QByteArray& native_path) {
  return LoadOpened(OpenPicture(native_path), native_path);
}

namespace {

// The texts in the user's language (translation context "PictureFiles").
QString LoadErrorFirstLine() {
  return QCoreApplication::translate("PictureFiles", "Sorry ! There was an error in loading the picture.") +
         QStringLiteral("\r\n");
}

}  // namespace

std::string LoadErrorText(const LoadedPicture& failed) {
  if (failed.error != LoadError::TooLarge) return LoadErrorText(failed.cause);
  return (LoadErrorFirstLine() + QCoreApplication::translate("PictureFiles", "The picture is too large (%1 x %2 pixels).")
                                     .arg(failed.size.width())
                                     .arg(failed.size.height()))
      .toStdString();
}

std::string LoadErrorText(const LoadCause& cause) {
  QString text =
      LoadErrorFirstLine() + QCoreApplication::translate("PictureFiles", "Check again that it is a valid picture file !");
  const QString words = CauseText(cause);
  if (!words.isEmpty()) text += QStringLiteral("\r\n") + CauseLine(words);
  return text.toStdString();
}

}  // namespace quarrow::pictures
