#pragma once
// Reading pictures, with every failure named, and the load error's text.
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

namespace quarrow::pictures {

// Pictures of more pixels than this are refused before decoding (1 GiB as RGB32).
inline constexpr qint64 kMaxPicturePixels = qint64{1} << 28;
// Pictures wider than this are refused before decoding: a row of RGB32 must
// count its bits in an int (QImage's own limit).
inline constexpr qint64 kMaxPictureWidth = (qint64{1} << 31) / 32 - 1;  // 67,108,863
// Pictures of more rows than this are refused before decoding: the decoders
// spend on each row about what four pixels cost, so a picture of 2^28 rows
// of one pixel costs several times an ordinary picture of as many pixels.
// No picture in use is that tall.
inline constexpr qint64 kMaxPictureHeight = qint64{1} << 24;  // 16,777,216
// The decoders' own buffers beside the picture (one TIFF strip or tile, the
// coefficients of a progressive JPEG) are held to this many bytes, the same
// bound as the decoded picture's buffer; a picture whose decoder would need
// more (or, for TIFF, far more than the picture itself) is refused before
// decoding, with the cause DecoderMemory.
inline constexpr qint64 kMaxDecoderBufferBytes = qint64{1088} << 20;
// The viewport's background, which transparent pixels are composited over.
inline constexpr QRgb kBackground = 0xFFC0C0FF;  // red 192, green 192, blue 255

// Pictures of more scans than this (progressive JPEGs) are refused before
// decoding: each scan costs a pass over the whole picture, and a few dozen
// are the most that encoders make.
inline constexpr int kMaxJpegScans = 100;
// Files larger than this are refused before they are read (2 GiB): no
// picture within kMaxPicturePixels needs more in a format Qt decodes here.
inline constexpr qint64 kMaxPictureFileBytes = qint64{1} << 31;

enum class LoadError {
  None,
  NotARegularFile,  // missing, a folder, a pipe, a device, unreadable
  TooLarge,         // more pixels than kMaxPicturePixels, wider than kMaxPictureWidth, taller
                    // than kMaxPictureHeight, or more than the decoder can hold at the picture's
                    // bit depth (its buffer within kMaxDecoderBufferBytes; GIF: fewer than 2^28
                    // pixels); LoadedPicture::size says how big
  Undecodable,      // not a picture the reader knows, cut short, refused, or the reader reported an error
};

// Why a load failed, as far as it is known; LoadErrorText gives it as the
// text's "Reason" line.
struct LoadCause {
  enum class Kind {
    Unknown,        // no cause known: no Reason line
    System,         // the system refused: system_error is the errno value (missing file,
                    // permission denied, a folder, out of memory)
    NotAFile,       // a pipe, a device or a socket
    EmptyFile,      // a file of no bytes
    CutShort,       // the picture's data ends before the picture does
    TooManyScans,   // a JPEG of count scans, more than kMaxJpegScans
    FileTooLarge,   // a file of count bytes, more than kMaxPictureFileBytes
    VectorPicture,  // an SVG picture: never loaded, as it can pull in other files
    MngPicture,     // an MNG or JNG animation: never loaded, as its decoder's work is not
                    // bounded by its size (a loop of 2^31 rounds over no frame)
    ArithmeticJpeg, // an arithmetic-coded JPEG (frame markers C9-CB, CD-CF): never loaded,
                    // as its coded data cannot be checked against its size before decoding
    DecoderMemory,  // the decoder would take count bytes beside the picture (a TIFF strip, a
                    // progressive JPEG's coefficients), beyond kMaxDecoderBufferBytes
    Decoder,        // the decoder's own words, in text
  };
  Kind kind = Kind::Unknown;
  int system_error = 0;
  qint64 count = 0;
  std::string text;  // UTF-8, one line without a final full stop

  friend bool operator==(const LoadCause&, const LoadCause&) = default;
};

struct LoadedPicture {
  QImage image;  // Format_RGB32, only when error == None
  LoadError error = LoadError::None;
  QSize size;    // the size the reader reported, when known
  LoadCause cause;  // when error != None
  bool ok() const { return error == LoadError::None; }
};

// Screens the name (a regular, readable file) and reads the size before
// decoding. A PNG is decoded row by row straight into RGB32 at any bit
// depth; any other file is read into memory once (so it cannot change or
// shrink under the checks and the decoder), checked for data that ends
// early or costs too much (JPEG scans and coding, TIFF strips, GIF and TGA
// data, the PNG inside an icon), and decoded with QImageReader. The
// picture becomes RGB32 with transparent pixels composited over the viewport
// background; opaque pixels keep their channel values exactly (16-bit
// channels round to the nearest 8-bit value). SVG, MNG and JNG, and
// arithmetic-coded JPEG are refused, whatever the name. No step needs
// a thread, and the decoders' messages never reach the terminal: they are
// kept as the cause of a failure.
LoadedPicture LoadPicture(const QByteArray& native_path);
LoadedPicture LoadPicture(const QString& path);

// The box text (UTF-8, CR LF line breaks) for a failed load. It ends in a
// line "Reason : " and the cause, when one is known; a picture too large
// names its size instead.
std::string LoadErrorText(const LoadedPicture& failed);
// The load error of a picture that opened but whose file then failed to
// read (or of any load that failed other than by its size): the same text as
// a failed load with that cause.
std::string LoadErrorText(const LoadCause& cause);

}  // namespace quarrow::pictures
