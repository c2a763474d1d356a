#include "codec/Frame.h"

#include <algorithm>
#include <limits>

namespace quarrow::codec {

std::string PadLength(std::string_view t) {
  const auto first = t.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string(kLengthDigits, '0');
  const auto last = t.find_last_not_of(' ');
  std::string trimmed(t.substr(first, last - first + 1));
  if (trimmed.size() < kLengthDigits) trimmed.insert(0, kLengthDigits - trimmed.size(), '0');
  return trimmed;
}

std::string FrameMessage(std::string_view message) {
  std::string framed;
  framed.reserve(message.size() + kFramingLength);
  framed += kStartMarker;
  framed += PadLength(std::to_string(message.size()));
  framed += message;
  framed += kEndMarker;
  return framed;
}

bool ReadsBackWhole(std::string_view message) {
  constexpr std::string_view kEndWithoutLast = kEndMarker.substr(0, kEndMarker.size() - 1);
  return message.find(kEndMarker) == std::string_view::npos &&
         !(message.size() >= kEndWithoutLast.size() &&
           message.substr(message.size() - kEndWithoutLast.size()) == kEndWithoutLast);
}

FrameReader::FrameReader(std::int64_t limit) : limit_(limit > 0 ? static_cast<std::size_t>(limit) : 0) {
  if (limit_ == 0) Finish(Step::Rejected);
}

void FrameReader::Grow() {
  const auto header = static_cast<std::size_t>(kHeaderLength);
  const std::size_t want = step_ == Step::Header
                               ? header
                               : std::max(2 * n_, header + static_cast<std::size_t>(expected_));
  // The walk never gives more than limit codes, so the buffer need not
  // either; growing stops there.
  buffer_.resize(std::max(std::min(want, limit_), n_ + 1));
  data_ = buffer_.data();
  size_ = buffer_.size();
}

void FrameReader::JudgeHeader() {
  const std::string_view header(data_, n_);
  if (header.substr(0, kStartMarker.size()) != kStartMarker) return Finish(Step::Rejected);
  std::int64_t length = 0;
  for (const char c : header.substr(kStartMarker.size(), kLengthDigits)) {
    if (c < '0' || c > '9') return Finish(Step::Rejected);
    length = length * 10 + (c - '0');
  }
  constexpr auto kTail = static_cast<std::int64_t>(kEndMarker.size());
  if (length > std::numeric_limits<std::int32_t>::max() - kTail) return Finish(Step::Rejected);
  expected_ = static_cast<std::int32_t>(length + kTail);
  step_ = Step::Accepted;
}

std::string_view FrameReader::Message() const {
  if (step_ != Step::Complete) return {};
  return {data_ + kHeaderLength, n_ - static_cast<std::size_t>(kFramingLength)};
}

}  // namespace quarrow::codec
