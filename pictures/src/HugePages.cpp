#include "HugePages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace quarrow::pictures {

namespace {

constexpr qsizetype kFromBytes = qsizetype{8} << 20;

}  // namespace

void PreferHugePages(QImage& image) {
#ifdef MADV_HUGEPAGE
  if (image.isNull() || image.sizeInBytes() < kFromBytes) return;
  const auto page = static_cast<quintptr>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<quintptr>(image.bits());
  const quintptr first = (start + page - 1) / page * page;
  const quintptr end = (start + static_cast<quintptr>(image.sizeInBytes())) / page * page;
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)image;
#endif
}

QImage ImageToDecodeInto(const QSize& size, QImage::Format format) {
  if (!size.isValid() || format == QImage::Format_Invalid) return {};
  const qint64 bytes = qint64{size.width()} * size.height() * QImage::toPixelFormat(format).bitsPerPixel() / 8;
  if (bytes < kFromBytes) return {};
  QImage image(size, format);
  PreferHugePages(image);
  return image;
}

}  // namespace quarrow::pictures
