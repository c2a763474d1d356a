#pragma once
// The kit's generator of pictures as Qt holds them, for the tests, the
// benchmarks and the helper programs; needs only Qt GUI (no test framework).

#include <QImage>

namespace quarrow::testing {

// A width x height RGB32 picture of opaque pixels in random colours; the same
// seed always gives the same picture.
QImage NoiseImage(int width, int height, unsigned seed);

}  // namespace quarrow::testing
