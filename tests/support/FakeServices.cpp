#include "FakeServices.h"

#include <algorithm>
#include <stdexcept>

#include "codec/Carrier.h"
#include "codec/PasswordShift.h"
#include "operations/NoticeTable.h"

namespace quarrow::fakes {

FakeServices::FakeServices() : surface_(std::make_unique<codec::MemorySurface>(294, 188, 0xFFC0C0)) {}

void FakeServices::SetPicture(std::unique_ptr<codec::PictureSurface> surface, bool has_picture) {
  surface_ = std::move(surface);
  has_picture_ = has_picture;
}

void FakeServices::SetMessageText(std::string_view utf8) {
  message.assign(utf8);
  message_sets.emplace_back(utf8);
}

void FakeServices::ShowNotice(operations::Notice notice, const operations::NoticeDetail& detail) {
  operations::NoticeBox box = operations::NoticeText(notice, detail);
  Call call{CallKind::Notice,
            {notice, detail, std::move(box.prompt), std::move(box.title), box.icon, progress.max, progress.value}};
  calls.push_back(call);
  if (on_notice) on_notice(call.box);
}

void FakeServices::PumpEvents() {
  ++pumps;
  if (record_pump_values) pump_values.push_back(progress.value);
  if (throw_on_pump) throw std::runtime_error("event pump failed");
  if (on_pump) on_pump();
}

void FakeServices::RunCommand(Command command) {
  calls.push_back({CallKind::Command, {}, command});
  if (on_command) on_command(command);
}

void FakeServices::CloseWindow() { calls.push_back({CallKind::CloseWindow, {}, Command::Hide}); }

void FakeServices::EndProgram() { calls.push_back({CallKind::EndProgram, {}, Command::Hide}); }

std::optional<std::string> FakeServices::ReadFileToHide(std::int64_t max_bytes) {
  read_limits.push_back(max_bytes);
  if (file_bytes && static_cast<std::int64_t>(file_bytes->size()) > max_bytes) return std::nullopt;
  return file_bytes;
}

operations::FileDelivery FakeServices::DeliverFile(const operations::SafeName& name, std::string_view bytes) {
  delivered.push_back({name, std::string(bytes)});
  return delivery;
}

std::vector<NoticeRecord> FakeServices::Notices() const {
  std::vector<NoticeRecord> boxes;
  for (const Call& call : calls) {
    if (call.kind == CallKind::Notice) boxes.push_back(call.box);
  }
  return boxes;
}

std::vector<CallKind> FakeServices::Kinds() const {
  std::vector<CallKind> kinds;
  for (const Call& call : calls) kinds.push_back(call.kind);
  return kinds;
}

void FakeServices::ClearRecords() {
  calls.clear();
  message_sets.clear();
  pumps = 0;
  pump_values.clear();
}

CountingSurface::CountingSurface(std::int64_t width, std::int64_t height, codec::Colour fill)
    : inner_(width, height, fill),
      reads_(static_cast<std::size_t>(width * height)),
      writes_(static_cast<std::size_t>(width * height)) {}

void CountingSurface::Touch(std::int64_t x, std::int64_t y) const {
  if (y * Width() + x == fail_at) throw std::runtime_error("surface fault");
}

codec::Colour CountingSurface::ReadPixel(std::int64_t x, std::int64_t y) const {
  Touch(x, y);
  ++reads_[static_cast<std::size_t>(y * Width() + x)];
  return inner_.ReadPixel(x, y);
}

void CountingSurface::WritePixel(std::int64_t x, std::int64_t y, codec::Colour c) {
  Touch(x, y);
  ++writes_[static_cast<std::size_t>(y * Width() + x)];
  inner_.WritePixel(x, y, c);
}

std::int64_t CountingSurface::PixelsRead() const {
  return std::count_if(reads_.begin(), reads_.end(), [](int n) { return n > 0; });
}

int CountingSurface::MostReadsOfOnePixel() const {
  return reads_.empty() ? 0 : *std::max_element(reads_.begin(), reads_.end());
}

std::int64_t CountingSurface::PixelsWritten() const {
  return std::count_if(writes_.begin(), writes_.end(), [](int n) { return n > 0; });
}

void WriteCarrier(codec::PictureSurface& surface, std::string_view codes, std::string_view password) {
  const int key = codec::PasswordKey(password);
  codec::CarrierWriter writer(surface);
  for (const char ch : codes) {
    writer.Put(static_cast<std::uint8_t>(codec::EncodeByteWithKey(static_cast<unsigned char>(ch), key)));
  }
}

void FillPattern(codec::PictureSurface& surface, std::uint32_t seed) {
  std::uint32_t state = seed;
  const codec::RawPixels raw = surface.Raw();
  for (std::int64_t y = 0; y < surface.Height(); ++y) {
    for (std::int64_t x = 0; x < surface.Width(); ++x) {
      state = state * 1664525u + 1013904223u;
      const codec::PixelWord word = 0xFF000000u | state >> 8;
      if (raw.rows != nullptr) {
        raw.rows[y * raw.stride + x] = word;
      } else {
        surface.WritePixel(x, y, codec::ColourFromWord(word));
      }
    }
  }
}

std::unique_ptr<codec::MemorySurface> PatternSurface(std::int64_t width, std::int64_t height, std::uint32_t seed) {
  auto surface = std::make_unique<codec::MemorySurface>(width, height);
  FillPattern(*surface, seed);
  return surface;
}

}  // namespace quarrow::fakes
