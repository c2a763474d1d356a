#include "codec/CostMap.h"

#include <stdexcept>

namespace quarrow::codec {

void ChannelCosts(const PixelWord* /*rows*/, std::ptrdiff_t /*stride_words*/, std::int64_t /*width*/,
                  std::int64_t /*height*/, int /*channel*/, float* /*costs*/) {
  throw std::logic_error("cost map not built yet");
}

bool PictureCosts(const PixelWord* /*rows*/, std::ptrdiff_t /*stride_words*/, std::int64_t /*width*/,
                  std::int64_t /*height*/, float* /*costs*/, const ParallelOptions& /*options*/) {
  throw std::logic_error("cost map not built yet");
}

}  // namespace quarrow::codec
