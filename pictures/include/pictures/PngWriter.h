#pragma once
// PNG files as a save writes and checks them: 8-bit RGB, no alpha, not
// interlaced, through libspng.

#include <QImage>
#include <cstdint>
#include <functional>
#include <vector>

#include "pictures/SavePicture.h"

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

// The PNG a save writes, deflated on several threads and checked as it is
// written: the same filter and deflate choices as kSavePngSettings, the
// rows' filtered bytes cut into stretches of kPngStretchBytes, each
// deflated on its own (so that each stretch ends on a byte boundary, its
// blocks never final but the last one's, with no reference into an earlier
// stretch) and put in an IDAT chunk of its own, the first after the zlib
// header; then a four-byte IDAT with the whole stream's checksum, and the
// end chunk. The stretches join into one zlib stream, as any PNG reader
// reads it.
//
// Each stretch, once written, is read back from the file and inflated on
// its own, and every byte of it compared with what the picture's rows
// filter to, while later stretches are still being deflated. Threads are
// optional: when none can be started, each stretch is deflated, written
// and read back in turn.
inline constexpr std::int64_t kPngStretchBytes = std::int64_t{1} << 20;

class CheckedPngWriter {
 public:
  // image must be RGB32 and stay unchanged while the writer is in use.
  explicit CheckedPngWriter(const QImage& image);

  // Writes the PNG to fd (a new, empty file open for reading and writing)
  // from its start. CannotWrite with the errno of a failed write or of a
  // failed deflate (ENOMEM); VerifyFailed, with the errno of a failed read
  // when there is one, when a stretch does not read back as the picture.
  SaveResult Write(int fd);

  // After a successful Write: whether the rest of the file reads back as
  // written (the signature and the header chunk before the stretches, the
  // checksum and end chunks after them) and the file ends there. With the
  // stretches checked by Write, every byte of the file has then been read
  // back.
  bool RestMatches(int fd) const;

  // How many threads Write deflated and checked on; 0 when it ran inline.
  int ThreadsUsed() const { return threads_used_; }
  // For tests: run inline, as when no thread can be started.
  void ForbidThreads() { threads_allowed_ = false; }
  // For tests: called with each stretch's chunk (its offset and bytes in
  // the file) once it is written, before it is read back.
  void OnWritten(std::function<void(int fd, std::int64_t at, std::int64_t bytes)> hook) { on_written_ = std::move(hook); }

 private:
  const QImage& image_;
  std::vector<unsigned char> head_;  // signature and header chunk
  std::vector<unsigned char> tail_;  // checksum chunk and end chunk
  std::int64_t tail_at_ = 0;
  int threads_used_ = 0;
  bool threads_allowed_ = true;
  std::function<void(int, std::int64_t, std::int64_t)> on_written_;
};

}  // namespace quarrow::pictures
