#pragma once
// PNG pictures of any colour type and bit depth, decoded row by row from a
// file straight into RGB32: no picture-sized buffer beside the result, and
// no thread.

#include <optional>

#include "pictures/LoadPicture.h"

namespace quarrow::pictures {

// Whether bytes (a file's first 8 or more) start with the PNG signature.
bool IsPng(const QByteArray& bytes);

// Decodes the PNG that the open descriptor fd reads from its start, as
// LoadPicture promises: the size is checked against kMaxPicturePixels
// before any pixel is decoded; transparency (an alpha channel or a
// transparency key) is composited over background; 16-bit channels round to
// the nearest 8-bit value; a file that ends early, a damaged critical chunk
// or a broken pixel stream is an Undecodable error with its cause. Ancillary
// chunks with a bad checksum are skipped, as other readers skip them. Gamma
// and colour profiles are not applied, as Qt's reader does not apply them.
// The size is checked against kMaxPictureWidth (QImage holds no wider RGB32
// row) and kMaxPictureHeight too.
LoadedPicture ReadPng(int fd, QRgb background);

// Whether bytes hold a whole, sound PNG, decoded as ReadPng decodes one but
// without keeping its pixels: nothing when they do, else the cause.
std::optional<LoadCause> CheckPng(const QByteArray& bytes);

}  // namespace quarrow::pictures
