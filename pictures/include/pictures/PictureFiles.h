#pragma once
// Reading pictures, with every failure named; saving them is in
// SavePicture.h.
//
// File names: a QByteArray is a name exactly as the system holds it (any
// bytes but NUL). A QString name is turned into bytes as QFile::encodeName
// does, which maps anything that is not UTF-8 to U+FFFD: a name the user
// gave as bytes (the command line) must stay bytes to be found and written
// exactly.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <string>

#include "pictures/SavePicture.h"

class QIODevice;

namespace quarrow::pictures {

// Pictures of more pixels than this are refused before decoding (1 GiB as RGB32).
inline constexpr qint64 kMaxPicturePixels = qint64{1} << 28;
// The viewport's background, which transparent pixels are composited over.
inline constexpr QRgb kBackground = 0xFFC0C0FF;  // red 192, green 192, blue 255

enum class LoadError {
  None,
  NotARegularFile,  // missing, a folder, a pipe, a device, unreadable
  TooLarge,         // more than kMaxPicturePixels; LoadedPicture::size says how big
  Undecodable,      // not a picture the reader knows, or the reader reported an error
};

struct LoadedPicture {
  QImage image;  // Format_RGB32, only when error == None
  LoadError error = LoadError::None;
  QSize size;    // the size the reader reported, when known
};

// Screens the name (a regular, readable file), reads the size before
// decoding, decodes with QImageReader, and converts once to RGB32 with
// transparent pixels composited over the viewport background. Opaque pixels
// keep their channel values exactly.
LoadedPicture LoadPicture(const QByteArray& native_path);
LoadedPicture LoadPicture(const QString& path);

// Whether file, read from its start, is a BMP as Qt's writer makes it for an
// RGB32 picture (an info header of 40 bytes or more, 24 bits a pixel, no
// compression) holding exactly image's pixels on all 8 bits of every
// channel. Reads one row at a time: no second copy of the pixels. Any other
// layout, a short file or one differing pixel gives false.
bool BmpFileMatches(QIODevice& file, const QImage& image);

// The box texts (UTF-8, CR LF line breaks) for a failed load and a done
// save; SaveErrorText is in SavePicture.h.
std::string LoadErrorText(const LoadedPicture& failed);
std::string SavedText(const QString& path);
// The name's bytes as they are, which need not be UTF-8: a terminal shows
// them escaped.
std::string SavedText(const QByteArray& native_path);

}  // namespace quarrow::pictures
