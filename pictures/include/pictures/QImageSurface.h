#pragma once
// The picture surface over a QImage in Format_RGB32: reads and writes go
// straight to the image's pixel words, which the codec may also walk directly.

#include <QImage>

#include "codec/Surface.h"

namespace quarrow::pictures {

class QImageSurface final : public codec::PictureSurface {
 public:
  // image must be Format_RGB32 and outlive the surface. Raw() detaches the
  // image once if it is shared, so writes never reach another copy.
  explicit QImageSurface(QImage& image) : image_(image) {}

  std::int64_t Width() const override { return image_.width(); }
  std::int64_t Height() const override { return image_.height(); }
  codec::Colour ReadPixel(std::int64_t x, std::int64_t y) const override;
  void WritePixel(std::int64_t x, std::int64_t y, codec::Colour c) override;
  codec::RawPixels Raw() override;

 private:
  QImage& image_;
};

}  // namespace quarrow::pictures
