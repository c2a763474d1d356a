#pragma once
// The message format: a framed text is "#start#", the message length as 10
// decimal digits, the message, "#end#". Writing it (FrameMessage) and reading
// it back (FrameReader) live here, and nowhere else.
//
// Texts here are code-page texts: one byte a character (see CodePage.h).

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quarrow::codec {

inline constexpr std::string_view kStartMarker = "#start#";
inline constexpr std::string_view kEndMarker = "#end#";
inline constexpr int kLengthDigits = 10;
// Characters of framing around a message: start marker, length, end marker.
inline constexpr int kFramingLength = 22;
// Characters of the header: start marker and length field.
inline constexpr int kHeaderLength = 17;

// t without leading and trailing spaces (code 32 only), padded on the left
// with "0" to 10 characters; a longer text comes back trimmed, not cut.
std::string PadLength(std::string_view t);

// "#start#" + PadLength(decimal length) + message + "#end#".
std::string FrameMessage(std::string_view message);

// Whether a reader gives message back whole from its framed text: false when
// it holds "#end#" or ends with "#end" (which joins the real end marker),
// since reading stops at the first end marker.
bool ReadsBackWhole(std::string_view message);

// Message characters a surface of pixel_count pixels can carry:
// floor(pixel_count / 3) - 22, and 0 for a surface too small for any message
// (below 69 pixels): the window's label and quarrow-cli both show this.
constexpr std::int64_t Capacity(std::int64_t pixel_count) {
  return pixel_count / 3 > kFramingLength ? pixel_count / 3 - kFramingLength : 0;
}

// Reads a framed text back one decoded code at a time, as a walk over the
// pixels gives them. The header (17 codes) is accepted when it starts with
// the start marker and its length field is ten decimal digits whose value
// plus 5 fits a signed 32-bit integer; the frame is complete at the first
// point where the codes end with the end marker. An end marker before the
// header is complete, or a header that is not accepted, rejects the codes.
// Codes fed after completion or rejection are not taken.
class FrameReader {
 public:
  // What the code just fed did.
  enum class Step {
    Header,    // part of the header, not yet judged
    Accepted,  // completed an accepted header: ExpectedCount() is known now
    Body,      // a code of the message (or of the end marker) after the header
    Complete,  // completed the end marker: Message() is the message
    Rejected,  // no framed text: an end marker inside the header, or a bad header
  };

  // limit: the most codes the walk can give. The buffer grows to the header
  // first, then to what the length field announces (within limit), then by
  // doubling should the codes run on past it.
  explicit FrameReader(std::int64_t limit);

  Step Feed(std::uint8_t code) {
    if (done_) return step_;
    if (n_ == size_) Grow();
    data_[n_++] = static_cast<char>(code);
    if (step_ == Step::Header) {
      if (n_ == static_cast<std::size_t>(kHeaderLength)) {
        JudgeHeader();
      } else if (code == kLastOfEnd && EndsWithEndMarker()) {
        Finish(Step::Rejected);
      }
      return step_;
    }
    step_ = Step::Body;
    if (code == kLastOfEnd && EndsWithEndMarker()) Finish(Step::Complete);
    return step_;
  }

  bool Done() const { return done_; }
  bool Complete() const { return step_ == Step::Complete; }
  // The length field's value plus 5 (the codes after the header), once
  // accepted; 0 before.
  std::int32_t ExpectedCount() const { return expected_; }
  // The message between the header and the end marker once Complete; empty
  // before.
  std::string_view Message() const;

 private:
  static constexpr char kLastOfEnd = '#';

  bool EndsWithEndMarker() const {
    const std::size_t m = kEndMarker.size();
    return n_ >= m && std::memcmp(data_ + (n_ - m), kEndMarker.data(), m) == 0;
  }
  void Grow();
  void JudgeHeader();
  void Finish(Step step) {
    step_ = step;
    done_ = true;
  }

  std::size_t limit_;
  std::string buffer_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t n_ = 0;
  std::int32_t expected_ = 0;
  Step step_ = Step::Header;
  bool done_ = false;
};

}  // namespace quarrow::codec
