#pragma once
// Transparent huge pages for the one large buffer of a load: the decoded
// picture. In 4 KiB pages a 12-megapixel RGB32 picture costs 12,000 page
// faults as it is first written; in 2 MiB pages a few dozen (bench/cli's
// decoding-path rows measure what that saves). Nothing restarts the process
// for it; the BMP path never decodes, so it is not concerned.

#include <QImage>

namespace quarrow::pictures {

// Asks the kernel to back image's pixels with huge pages when they are at
// least 8 MiB and not yet touched; advice only, so where the kernel has huge
// pages off nothing changes.
void PreferHugePages(QImage& image);

// An image of size and format to decode into, with PreferHugePages applied;
// a null image (which a reader replaces with its own) when either is not
// known or the picture is small.
QImage ImageToDecodeInto(const QSize& size, QImage::Format format);

}  // namespace quarrow::pictures
