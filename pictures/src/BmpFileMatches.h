#pragma once
// The read-back check of a saved BMP, for the save alone.

#include <QImage>

class QIODevice;

namespace quarrow::pictures {

// Whether file, read from its start, is a BMP as Qt's writer makes it for an
// RGB32 picture (an info header of 40 bytes or more, 24 bits a pixel, no
// compression) holding exactly image's pixels on all 8 bits of every
// channel. Reads one row at a time: no second copy of the pixels. Any other
// layout, a short file or one differing pixel gives false.
bool BmpFileMatches(QIODevice& file, const QImage& image);

}  // namespace quarrow::pictures
