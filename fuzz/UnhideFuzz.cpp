// UnHide over any surface. The input gives the surface's width and height
// (at most 16K pixels) and either its pixels, or a text that is hidden in it
// first as a frame's codes or in a hidden well, plus the password. Every run
// must end with one box: the retrieved message exactly when the pixels hold
// "#start#", ten digits, a message and "#end#" (the first "#end#" ending the
// text), else what a hidden well of this password holds, else the
// no-message box. A frame's message that begins with the seal's signature
// (or comes close to it) is given back opened when it is a seal of this
// password, else its box says that the seal does not open or is of a newer
// format. (Seals whose header asks for a costly key derivation are left out,
// so that each run stays short; the well's key derivation is the tests'
// cheap stand-in.)
// The plain walk reads each pixel at most once and none after it has
// stopped; when it finds no frame in a picture that can hold a well, the
// well's reader reads the pixels it needs, once for each channel. No pixel
// is written.
//
// Input: mode (bit 0: text; bit 1 with it: the text goes into a well),
// password character, width (2 bytes), height (2 bytes), then pixels (3
// bytes each, red green blue; zero once the input ends) or the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "CheapDerivation.h"
#include "FakeServices.h"
#include "SealCost.h"
#include "SealRecords.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "codec/CodePage.h"
#include "codec/PasswordShift.h"
#include "operations/NoticeTable.h"
#include "operations/Operations.h"
#include "seal/HiddenWell.h"
#include "seal/Seal.h"

namespace {

using namespace quarrow;

// Small enough that a run costs about a millisecond, with the
// instrumented loops over every pixel that the counting surface makes.
constexpr std::int64_t kMaxPixels = 16 * 1024;
constexpr std::int64_t kMaxWellPixels = 2560;  // room for a text of 15 bytes

// The well's work on the calling thread alone, with the cheap derivation:
// starting threads for pictures this small costs more than it saves.
seal::WellSettings FuzzWell() {
  seal::WellSettings settings = fakes::CheapWell();
  settings.max_threads = 1;
  return settings;
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | Byte() << 8);
  }
  std::string_view Rest() const {
    return at_ < size_ ? std::string_view(reinterpret_cast<const char*>(data_ + at_), size_ - at_)
                       : std::string_view();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "unhide fuzz: %s\n", what);
  std::abort();
}

// What a correct UnHide gives for these pixels, worked out from the decoded
// text by the rule alone: a message is "#start#", ten digits, the message
// and the first "#end#" of the text.
struct Expected {
  bool retrieved = false;
  std::string message;          // codes, when retrieved
  std::int64_t pixels_read = 0;  // where the walk must stop
};

Expected Work(const codec::PictureSurface& pixels, int key) {
  const std::int64_t triples = pixels.PixelCount() / 3;
  const std::size_t header = codec::kHeaderLength;
  // Decoded as far as the outcome needs: past the header, up to the first
  // "#end#" or the last whole triple.
  std::string text;
  std::size_t end = std::string::npos;
  for (std::int64_t k = 0; k < triples && end == std::string::npos; ++k) {
    text += static_cast<char>(codec::DecodeByteWithKey(codec::ExtractCode(pixels, k), key));
    if (text.size() >= codec::kEndMarker.size() &&
        text.compare(text.size() - codec::kEndMarker.size(), codec::kEndMarker.size(), codec::kEndMarker) == 0) {
      end = text.size();
    }
    if (text.size() == header && text.compare(0, codec::kStartMarker.size(), codec::kStartMarker) != 0) break;
  }

  bool header_ok = text.size() >= header && text.compare(0, codec::kStartMarker.size(), codec::kStartMarker) == 0;
  std::int64_t length = 0;
  for (std::size_t i = codec::kStartMarker.size(); header_ok && i < header; ++i) {
    if (text[i] < '0' || text[i] > '9') header_ok = false;
    length = length * 10 + (text[i] - '0');
  }
  if (header_ok && length + 5 > std::numeric_limits<std::int32_t>::max()) header_ok = false;

  Expected expected;
  if (end != std::string::npos && end < header) {
    expected.pixels_read = 3 * static_cast<std::int64_t>(end);
  } else if (text.size() >= header && !header_ok) {
    expected.pixels_read = 3 * static_cast<std::int64_t>(header);
  } else if (end != std::string::npos && end >= static_cast<std::size_t>(codec::kFramingLength)) {
    expected.retrieved = true;
    expected.message = text.substr(header, end - codec::kFramingLength);
    expected.pixels_read = 3 * static_cast<std::int64_t>(end);
  } else {
    expected.pixels_read = 3 * static_cast<std::int64_t>(text.size());
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t mode = in.Byte();
  const bool text_mode = (mode & 1) != 0;
  const bool well_mode = text_mode && (mode & 2) != 0;
  const std::string password(1, static_cast<char>(0x21 + in.Byte() % 94));
  const int key = codec::PasswordKey(password);
  const std::int64_t width = in.Word() % 1025;
  std::int64_t height = in.Word() % 1025;
  if (width > 0 && width * height > kMaxPixels) height = kMaxPixels / width;
  // Hiding in a well costs a trellis run over the picture: kept to pictures
  // just large enough for a short text.
  if (well_mode && width > 0 && width * height > kMaxWellPixels) height = kMaxWellPixels / width;

  auto surface = std::make_unique<fakes::CountingSurface>(width, height);
  codec::MemorySurface& pixels = surface->Inner();
  std::string in_well;  // the text hidden in a well, when it fits
  if (text_mode) {
    fakes::FillPattern(pixels, static_cast<std::uint32_t>(width * 2654435761u + height));
    if (well_mode) {
      const std::int64_t room = seal::WellTextCapacity(pixels.PixelCount());
      in_well = std::string(in.Rest().substr(0, static_cast<std::size_t>(room)));
      if (room > 0) {
        const seal::WellPlan plan = seal::PlanWell(
            {pixels.Raw().rows, pixels.Raw().stride, pixels.Width(), pixels.Height()}, quarrow::testing::TextRecord(in_well),
            password, FuzzWell());
        if (!plan.ok()) Fail("a text that fits was not hidden in a well");
        seal::ApplyWell(pixels, plan.changes);
      }
    } else {
      const std::string_view codes = in.Rest().substr(0, static_cast<std::size_t>(pixels.PixelCount() / 3));
      fakes::WriteCarrier(pixels, codes, password);
    }
  } else {
    codec::PixelWord* const words = pixels.Raw().rows;
    for (std::int64_t p = 0; p < pixels.PixelCount(); ++p) {
      const std::uint32_t red = in.Byte();
      const std::uint32_t green = in.Byte();
      const std::uint32_t blue = in.Byte();
      words[p] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
  }
  const Expected expected = Work(pixels, key);
  const bool damaged_seal = expected.retrieved && operations::LooksLikeDamagedSeal(expected.message);
  const bool sealed = expected.retrieved && !damaged_seal && seal::IsSealed(expected.message);
  const bool well_read = !expected.retrieved && seal::WellRecordLimit(pixels.PixelCount()) >= 1;
  const bool well_found = well_read && well_mode && seal::WellTextCapacity(pixels.PixelCount()) > 0 &&
                          codec::IsUtf8(in_well);
  if (sealed && fuzzing::TooCostlyToOpen(expected.message)) return 0;

  fakes::FakeServices services;
  services.record_pump_values = false;
  fakes::CountingSurface& counted = services.Install(std::move(surface));
  services.password = password;
  services.message = "left from before";
  operations::Operations(services, FuzzWell()).UnhideMessage();

  if (services.calls.size() != 1 || services.calls.front().kind != fakes::CallKind::Notice) {
    Fail("the run did not end with exactly one box");
  }
  const std::string& prompt = services.calls.front().box.prompt;
  if (damaged_seal) {
    if (prompt != operations::NoticeText(operations::Notice::SealNotOpened).prompt) {
      Fail("a damaged seal's signature gave another box");
    }
    if (!services.message.empty()) Fail("a damaged seal gave a message");
  } else if (well_found) {
    if (prompt != operations::NoticeText(operations::Notice::Retrieved).prompt) Fail("a hidden well was missed");
    if (services.message != in_well) Fail("the well's text read back differs");
  } else if (sealed) {
    const seal::OpenResult opened = seal::Open(expected.message, password);
    using seal::OpenError;
    const operations::Notice notice =
        opened.ok() ? operations::Notice::Retrieved
        : opened.error == OpenError::UnknownVersion || opened.error == OpenError::UnknownKdf ||
                opened.error == OpenError::CostTooHigh
            ? operations::Notice::SealTooNew
            : operations::Notice::SealNotOpened;
    if (prompt != operations::NoticeText(notice).prompt) Fail("a sealed message gave the wrong box");
    if (services.message != opened.message) Fail("a sealed message read back differs");
  } else if (expected.retrieved) {
    if (prompt != operations::NoticeText(operations::Notice::Retrieved).prompt) Fail("a framed message was missed");
    if (services.message != codec::FromCodePage(expected.message)) Fail("the message read back differs");
  } else {
    if (prompt != operations::NoticeText(operations::Notice::NoHiddenMessage).prompt) {
      Fail("pixels without a framed message gave another box");
    }
    if (!services.message.empty()) Fail("the message box is not empty");
  }
  if (well_read) {
    // The walk's read, and one for each channel the well's reader needs.
    if (counted.MostReadsOfOnePixel() > 4) Fail("a pixel was read more than four times");
  } else {
    if (counted.MostReadsOfOnePixel() > 1) Fail("a pixel was read twice");
    if (counted.PixelsRead() != expected.pixels_read) Fail("the walk read a pixel it had no need of, or stopped early");
  }
  if (counted.PixelsWritten() != 0) Fail("UnHide wrote a pixel");
  if (services.progress.value != 0) Fail("the progress bar was left moved");
  return 0;
}
