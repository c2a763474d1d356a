#include "pictures/PictureSize.h"

#include <spng.h>
#include <unistd.h>

#include <QImageReader>
#include <cerrno>
#include <memory>
#include <new>

#include "ChooseReader.h"
#include "DecoderMessages.h"
#include "FdDevice.h"
#include "LoadOutcome.h"
#include "OpenedPicture.h"
#include "PngReader.h"
#include "pictures/PosixIo.h"

namespace quarrow::pictures {

namespace {

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

int ReadHeaderBytes(spng_ctx*, void* user, void* destination, std::size_t length) {
  const int fd = *static_cast<int*>(user);
  int error = 0;
  const std::size_t got = ReadUpTo(fd, destination, length, error);
  if (error != 0) return SPNG_IO_ERROR;
  return got < length ? SPNG_IO_EOF : 0;
}

// The PNG's size from its IHDR chunk; invalid when the header cannot be read
// (the load then gives the reason).
HeaderSize PngSize(int fd) {
  HeaderSize header;
  if (::lseek(fd, 0, SEEK_SET) != 0) return header;
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
  int stream_fd = fd;
  spng_ihdr ihdr{};
  if (!ctx || spng_set_png_stream(ctx.get(), ReadHeaderBytes, &stream_fd) != 0 ||
      spng_get_ihdr(ctx.get(), &ihdr) != 0) {
    return header;
  }
  const QSize size(static_cast<int>(std::min<std::uint32_t>(ihdr.width, INT_MAX)),
                   static_cast<int>(std::min<std::uint32_t>(ihdr.height, INT_MAX)));
  if (qint64{ihdr.width} * qint64{ihdr.height} > kMaxPicturePixels) {
    header.failed = FailedLoad(LoadError::TooLarge, {}, size);
    return header;
  }
  header.size = size;
  return header;
}

// The size Qt's reader tells before decoding, with the reader chosen as the
// loader chooses it: by signature, else by the name's suffix, else by
// content.
HeaderSize QtSize(int fd, const QByteArray& native_path, const QByteArray& head) {
  HeaderSize header;
  FdDevice device(fd);
  if (!device.open(QIODevice::ReadOnly)) return header;
  const std::unique_ptr<QImageReader> reader = ChooseReader(device, head, native_path);
  const QByteArray format = reader->format();
  // Vector pictures are refused by the loader, with its reason.
  if (format.isEmpty() || format == "svg" || format == "svgz") return header;
  const QSize size = reader->size();
  if (!size.isValid()) return header;
  if (qint64{size.width()} * qint64{size.height()} > kMaxPicturePixels) {
    header.failed = FailedLoad(LoadError::TooLarge, {}, size);
    return header;
  }
  // As the loader: no decoded buffer beyond its limit.
  if (const QImage::Format decoded = reader->imageFormat();
      decoded != QImage::Format_Invalid && DecodedBytes(size, decoded) > kMaxDecoderBufferBytes) {
    header.failed = FailedLoad(LoadError::TooLarge, {}, size);
    return header;
  }
  header.size = size;
  return header;
}

HeaderSize Read(const OpenedPicture& file, const QByteArray& native_path) {
  HeaderSize header;
  QByteArray head(16, '\0');
  const ssize_t got = ::pread(file.fd.get(), head.data(), static_cast<std::size_t>(head.size()), 0);
  if (got < 0) {
    header.failed = FailedLoad(LoadError::Undecodable, SystemCause(errno));
    return header;
  }
  head.truncate(static_cast<qsizetype>(got));
  if (IsPng(head)) return PngSize(file.fd.get());
  if (file.size > kMaxPictureFileBytes) {
    header.failed = FailedLoad(LoadError::Undecodable, {LoadCause::Kind::FileTooLarge, 0, file.size, {}});
    return header;
  }
  return QtSize(file.fd.get(), native_path, head);
}

}  // namespace

HeaderSize HeaderOfOpened(const OpenedPicture& file, const QByteArray& native_path) {
  if (!file.failed.ok()) return {QSize(), file.failed};
  // The readers say nothing on the terminal here either: what they say
  // about a damaged file is the load's to tell.
  const DecoderMessages quiet;
  try {
    return Read(file, native_path);
  } catch (const std::bad_alloc&) {
    // Not knowing the size here is no failure: the load tells.
    return {};
  }
}

HeaderSize PictureSizeFromHeader(const QByteArray& native_path) {
  return HeaderOfOpened(OpenPicture(native_path), native_path);
}

}  // namespace quarrow::pictures
