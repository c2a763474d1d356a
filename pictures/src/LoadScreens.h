#pragma once
// Checks on a picture file's bytes before it is decoded, for the formats
// whose Qt reader reports success on data that ends early (and leaves the
// rest of the picture as it happens to be) or can be made to work far
// beyond what the picture's size needs.

#include <QByteArray>
#include <QSize>
#include <optional>

#include "pictures/PictureFiles.h"

namespace quarrow::pictures {

// The cause for refusing bytes, read as the format the reader chose (Qt's
// format name: "jpeg", "gif", "bmp", "xbm"), or nothing when they pass or
// the format has no check here. size is the size the reader reported.
//   jpeg: the file must reach its end marker; its scans are counted
//         (TooManyScans above kMaxJpegScans); a Huffman-coded sequential
//         JPEG must hold at least the two bits a block that each of its
//         blocks needs.
//   gif:  the first picture's data must be complete and its compressed
//         stream must give every one of its pixels.
//   bmp:  an uncompressed or bit-field BMP (any header, the old OS/2 one
//         included) must hold all its rows; a run-length one must reach its
//         end code, or its last row.
//   xbm:  the file must hold a byte for every 8 pixels of every row, as Qt's
//         reader reads them.
std::optional<LoadCause> ScreenBytes(const QByteArray& format, const QByteArray& bytes, QSize size);

}  // namespace quarrow::pictures
