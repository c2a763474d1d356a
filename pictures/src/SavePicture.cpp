#include "pictures/SavePicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <cerrno>
#include <cstring>
#include <new>

#include "BmpFileMatches.h"
#include "pictures/CauseLine.h"
#include "pictures/PngWriter.h"
#include "pictures/SafeReplace.h"

namespace quarrow::pictures {

namespace {

QString TrimmedName(const QString& name) {
  qsizetype first = 0;
  qsizetype end = name.size();
  while (first < end && name[first] == QLatin1Char(' ')) ++first;
  while (end > first && name[end - 1] == QLatin1Char(' ')) --end;
  return name.mid(first, end - first);
}

QLatin1String Suffix(SaveType type) {
  return type == SaveType::Png ? QLatin1String(".png") : QLatin1String(".bmp");
}

// The cause in plain words, without the closing full stop; empty when none
// is known.
// The texts are in the user's language (translation context
// "PictureFiles"); the system's error text is in the C library's.
QString CauseWords(const SaveResult& failed) {
  switch (failed.error) {
    case SaveError::NotARegularFile:
      return QCoreApplication::translate("PictureFiles", "The name is not a regular file");
    case SaveError::UnsafeLink:
      return QCoreApplication::translate("PictureFiles", "The name is a link that another user made in a shared folder");
    case SaveError::VerifyFailed:
      // With a cause, reading the file back failed, and the system's text below says why.
      if (failed.cause == 0) {
        return QCoreApplication::translate("PictureFiles", "The file written does not read back as the picture");
      }
      break;
    case SaveError::CannotWrite:
    case SaveError::None:
      break;
  }
  return failed.cause == 0 ? QString() : QString::fromLocal8Bit(std::strerror(failed.cause));
}

SaveResult Save(const QImage& image, const QByteArray& path, SaveType type) {
  const QImage source =
      image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
  if (source.isNull()) return {SaveError::CannotWrite, ENOMEM};
  if (type == SaveType::Png) {
    // Written straight to the temporary file, each stretch read back and
    // compared as soon as it is written; what is left to read back before
    // the rename is the file's head and tail.
    Replacement replacement(path);
    if (const SaveResult opened = replacement.Open(); !opened.ok()) return opened;
    CheckedPngWriter writer(source);
    if (const SaveResult written = writer.Write(replacement.Descriptor()); !written.ok()) return written;
    return replacement.Commit([&writer](int fd) { return writer.RestMatches(fd); });
  }
  return SafeReplace(
      path,
      [&source](QIODevice& out) {
        QImageWriter writer(&out, "bmp");
        return writer.write(source);
      },
      [&source](QIODevice& in) { return BmpFileMatches(in, source); });
}

}  // namespace

SaveResult SavePicture(const QImage& image, const QByteArray& native_path, SaveType type) {
  // Cause 0 makes SaveErrorText leave out its reason line.
  if (image.isNull()) return {SaveError::CannotWrite, 0};
  if (native_path.isEmpty()) return {SaveError::CannotWrite, ENOENT};
  try {
    return Save(image, native_path, type);
  } catch (const std::bad_alloc&) {
    return {SaveError::CannotWrite, ENOMEM};
  }
}

SaveResult SavePicture(const QImage& image, const QString& path, SaveType type) {
  return SavePicture(image, QFile::encodeName(path), type);
}

QString SavePath(const QString& dialog_name, SaveType type) {
  QString path = TrimmedName(dialog_name);
  if (path.isEmpty()) return QString();
  // For Png, "cat.PNG" stays as it is, while "cat.bmp" becomes "cat.bmp.png".
  if (path.right(4).toLower() != Suffix(type)) path += Suffix(type);
  return path;
}

SaveType SaveTypeForName(const QByteArray& native_path) {
  // Any other ending, or none, means BMP.
  return native_path.right(4).toLower() == QByteArrayLiteral(".png") ? SaveType::Png : SaveType::Bmp;
}

std::string SaveErrorText(const SaveResult& failed) {
  QString text = QCoreApplication::translate("PictureFiles", "Sorry ! There was an error in saving the picture.");
  const QString cause = CauseWords(failed);
  if (!cause.isEmpty()) {
    text += QStringLiteral("\r\n") + CauseLine(cause);
  }
  return text.toStdString();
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
