#pragma once
// Turning a decoded picture into the one format the program keeps, without
// threads: Qt's own conversion and painter hand large pictures to a thread
// pool and wait for it, which never returns when no thread can start (a
// process limit, little address space).

#include <QImage>

namespace quarrow::pictures {

// image as Format_RGB32, transparent pixels composited over background
// (straight alpha: out = (c * a + b * (255 - a)) / 255, rounded); opaque
// pixels keep their channel values exactly, 16-bit channels round to the
// nearest 8-bit value. RGB32 comes back as it is, ARGB32 of either kind is
// composited in place; other formats go through Qt's conversion a band of
// rows at a time, each band small enough that Qt converts it on this
// thread. A null image when memory runs out (or image is null).
QImage ToRgb32(QImage image, QRgb background);

// One pixel of straight-alpha colour composited over background, as
// ToRgb32 does it.
inline QRgb OverBackground(int red, int green, int blue, int alpha, QRgb background) {
  if (alpha >= 255) return qRgb(red, green, blue);
  const int rest = 255 - alpha;
  return qRgb((red * alpha + qRed(background) * rest + 127) / 255,
              (green * alpha + qGreen(background) * rest + 127) / 255,
              (blue * alpha + qBlue(background) * rest + 127) / 255);
}

}  // namespace quarrow::pictures
