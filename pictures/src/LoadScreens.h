#pragma once
// Checks on a picture file's bytes before it is decoded, for the formats
// whose Qt reader reports success on data that ends early (and leaves the
// rest of the picture as it happens to be) or can be made to work far
// beyond what the picture's size needs.

#include <QByteArray>
#include <QSize>
#include <optional>

#include "pictures/LoadPicture.h"

namespace quarrow::pictures {

// Whether bytes (a file's first 8 or more) start with the MNG or the JNG
// signature.
bool IsMng(const QByteArray& bytes);

// The cause for refusing bytes, read as the format the reader chose (Qt's
// format name: "jpeg", "gif", "bmp", "xbm"), or nothing when they pass or
// the format has no check here. size is the size the reader reported.
//   jpeg: arithmetic coding is refused (ArithmeticJpeg); the file must
//         reach its end marker; its scans are counted (TooManyScans above
//         kMaxJpegScans); a Huffman-coded sequential JPEG must hold at least
//         the two bits a block that each of its blocks needs, a progressive
//         one the bit a block that its first DC scan needs.
//   gif:  the first picture's data must be complete and its compressed
//         stream must give every one of its pixels.
//   bmp:  an uncompressed or bit-field BMP (any header, the old OS/2 one
//         included) must hold all its rows; a run-length one must reach its
//         end code, or its last row.
//   xbm:  the file must hold a byte for every 8 pixels of every row, as Qt's
//         reader reads them.
//   tga:  an uncompressed TGA must hold all its pixels before its footer
//         (the 26 bytes that end in "TRUEVISION-XFILE.").
//   ico:  a first picture stored as PNG must be a whole, sound PNG (checked
//         with libspng, so that Qt's PNG reader never reports its error on
//         the terminal).
//   icns: the first picture, when it is stored as PNG, must be a whole,
//         sound PNG, as for ico.
std::optional<LoadCause> ScreenBytes(const QByteArray& format, const QByteArray& bytes, QSize size);

// The bytes of the buffers the decoder of format would take beside the
// picture, when they are more than kMaxDecoderBufferBytes or do not follow
// the picture's own cost; nothing when they fit. picture_bytes is the size of
// the buffer the picture is decoded into (0 when unknown).
//   tiff: one strip or tile of the first picture, decoded, may take up to
//         kMaxDecoderBufferBytes and up to twice picture_bytes plus 64 MiB
//         (64 samples a pixel in one strip of 16384 x 16384 is 16 GiB; of
//         2048 x 2048, 256 MiB for a 16 MiB picture);
//   jpeg: a progressive JPEG's coefficients (128 bytes a block), all held
//         at once, up to kMaxDecoderBufferBytes.
std::optional<qint64> DecoderBuffersBeyondBound(const QByteArray& format, const QByteArray& bytes,
                                                qint64 picture_bytes);

// Why a file is refused before decoding: ScreenBytes's cause, else
// DecoderMemory with the bytes DecoderBuffersBeyondBound gives.
std::optional<LoadCause> ScreenFile(const QByteArray& format, const QByteArray& bytes, QSize size,
                                    qint64 picture_bytes);

}  // namespace quarrow::pictures
