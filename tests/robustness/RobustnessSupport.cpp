#include "RobustnessSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>

#include "FakeServices.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "codec/CodePage.h"
#include "operations/NoticeTable.h"
#include "operations/Operations.h"
#include "pictures/LoadPicture.h"
#include "pictures/SavePicture.h"
#include "pictures/QImageSurface.h"

namespace quarrow::robustness {

Watchdog::Watchdog(std::chrono::seconds bound) : bound_(bound), thread_([this] { Watch(); }) {}

Watchdog::~Watchdog() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Watchdog::Begin(std::string step) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    step_ = std::move(step);
    busy_ = true;
    ++generation_;
  }
  changed_.notify_all();
}

void Watchdog::End() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
    ++generation_;
  }
  changed_.notify_all();
}

void Watchdog::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (!busy_) {
      changed_.wait(lock, [this] { return stop_ || busy_; });
      continue;
    }
    const std::uint64_t watched = generation_;
    const auto deadline = std::chrono::steady_clock::now() + bound_;
    if (!changed_.wait_until(lock, deadline, [&] { return stop_ || generation_ != watched; })) {
      std::fprintf(stderr, "still busy after %lld s, giving up: %s\n", static_cast<long long>(bound_.count()),
                   step_.c_str());
      std::fflush(stderr);
      std::abort();
    }
  }
}

std::int64_t PeakRssBytes() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

std::string MixedMessage(std::int64_t characters) {
  // Code-page codes: e-acute, euro, sharp s, y-diaeresis, OE, no-break
  // space, the filled-in 0x81, and CR LF.
  static const std::string kCycle = std::string("Quarrow ") + "\xE9\x80\xDF\xFF\x8C\xA0\x81" + " keeps it\r\n";
  std::string codes;
  codes.reserve(static_cast<std::size_t>(characters));
  for (std::int64_t i = 0; i < characters; ++i) codes += kCycle[static_cast<std::size_t>(i) % kCycle.size()];
  return codec::FromCodePage(codes);
}

namespace {

// The prompt of the one box a run showed when that box was all it did (no
// command started, no window closed); else the count of calls in brackets,
// which no prompt equals.
std::string OnlyBox(const fakes::FakeServices& services) {
  const auto boxes = services.Notices();
  if (boxes.size() != 1 || services.calls.size() != 1) return "(" + std::to_string(services.calls.size()) + " calls)";
  return boxes.front().prompt;
}

// First pixel index where after differs from before in the bits of `compared`
// beyond what hiding may change: the lowest bits of the first
// `carrier_pixels` pixels. -1 if none.
std::int64_t FirstStrayChange(const QImage& before, const QImage& after, std::int64_t carrier_pixels,
                              QRgb compared = 0xFFFFFFFFu) {
  const int width = before.width();
  for (int y = 0; y < before.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const std::int64_t p = std::int64_t{y} * width + x;
      const QRgb allowed = p < carrier_pixels ? 0x00010101u : 0u;
      if (((a[x] ^ b[x]) & compared & ~allowed) != 0) return p;
    }
  }
  return -1;
}

}  // namespace

// The pump values go unrecorded: a message of the largest picture's whole
// capacity would make about a million of them.
void HideWithOperations(QImage& picture, const std::string& message) {
  fakes::FakeServices services;
  services.record_pump_values = false;
  services.SetPicture(std::make_unique<pictures::QImageSurface>(picture));
  services.password = kPassword;
  services.message = message;
  operations::Operations(services).HideMessage();
  EXPECT_EQ(OnlyBox(services), operations::NoticeText(operations::Notice::Hidden).prompt);
}

std::string UnhideWithOperations(QImage& picture) {
  fakes::FakeServices services;
  services.record_pump_values = false;
  services.SetPicture(std::make_unique<pictures::QImageSurface>(picture));
  services.password = kPassword;
  operations::Operations(services).UnhideMessage();
  EXPECT_EQ(OnlyBox(services), operations::NoticeText(operations::Notice::Retrieved).prompt);
  return services.message;
}

bool HideSaveLoadUnhide(QImage& picture, const QString& scratch_folder) {
  EXPECT_EQ(picture.format(), QImage::Format_RGB32);
  const std::int64_t capacity = codec::Capacity(std::int64_t{picture.width()} * picture.height());
  if (capacity < 1) return false;
  const std::int64_t characters = std::min<std::int64_t>(capacity, 200);
  const std::string message = MixedMessage(characters);
  const QImage before = picture.copy();

  HideWithOperations(picture, message);
  EXPECT_EQ(FirstStrayChange(before, picture, 3 * (characters + codec::kFramingLength)), -1)
      << "hiding changed a pixel it had no need to";

  const QString saved = scratch_folder + QStringLiteral("/round-trip.bmp");
  EXPECT_EQ(pictures::SavePicture(picture, saved), pictures::SaveError::None);
  pictures::LoadedPicture back = pictures::LoadPicture(saved);
  QFile::remove(saved);
  EXPECT_EQ(back.error, pictures::LoadError::None);
  if (back.error != pictures::LoadError::None) return true;
  // A BMP has no alpha; some readers leave alpha 0 in RGB32 words, which
  // shows as opaque, so only the channels are compared.
  EXPECT_EQ(FirstStrayChange(picture, back.image, 0, 0x00FFFFFFu), -1) << "the saved picture reads back differently";

  EXPECT_EQ(UnhideWithOperations(back.image), message);
  return true;
}

}  // namespace quarrow::robustness
