#pragma once
// PNG files as a save writes and checks them: 8-bit RGB, no alpha, not
// interlaced, through libspng.

#include <QImage>

class QIODevice;

namespace quarrow::pictures {

// How the rows are filtered and deflated. filters is a mask of libspng's
// SPNG_FILTER_CHOICE_* flags; level and strategy are zlib's (0-9, Z_*).
struct PngSettings {
  int filters;
  int level;
  int strategy;
};

// What a save uses, chosen by measurement on 4000 x 3000 photos (bench/):
// the average filter on every row and zlib's run-length strategy at level 1.
// With the read-back check, a save takes about a quarter of the time of
// Qt's default PNG writer alone, at 1.0 to 1.2 times its size; faster
// choices (the up filter) grow past 1.25 times on some photos.
extern const PngSettings kSavePngSettings;

// Writes image (RGB32; alpha is ignored) to out as a PNG; false when the
// encoder or the device failed.
bool WritePng(const QImage& image, QIODevice& out, const PngSettings& settings = kSavePngSettings);

// Whether in (a random-access device), read from its current position, is a
// PNG of exactly image's size, 8-bit RGB, not interlaced, whose every pixel
// matches on all 8 bits of each channel, with sound checksums, and whose
// last bytes are its end chunk.
// Decodes one row at a time: no second copy of the pixels.
bool PngFileMatches(QIODevice& in, const QImage& image);

}  // namespace quarrow::pictures
