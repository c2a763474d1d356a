#pragma once
// Window services for tests and benchmarks: scripted texts, a picture surface
// that a test installs, a plain progress bar, and a record of every box,
// command, close and end in the order they came.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/Surface.h"
#include "operations/WindowServices.h"

namespace quarrow::fakes {

using operations::BoxIcon;
using operations::Command;
using operations::ProgressBarState;

// One notice as shown, with its box's text from the text table and the
// progress bar as it stood while it was open.
struct NoticeRecord {
  operations::Notice notice = operations::Notice::UnexpectedFailure;
  operations::NoticeDetail detail;
  std::string prompt;
  std::string title;
  BoxIcon icon = BoxIcon::Information;
  double max = 0;
  double value = 0;
};

enum class CallKind { Notice, Command, CloseWindow, EndProgram };

struct Call {
  CallKind kind;
  NoticeRecord box;                   // for Notice
  Command command = Command::Hide;  // for Command
};

class FakeServices : public operations::WindowServices {
 public:
  // Starts as the window does: a 294 x 188 surface in the background colour,
  // holding no picture.
  FakeServices();

  // Installs a picture (has-picture true unless told otherwise).
  void SetPicture(std::unique_ptr<codec::PictureSurface> surface, bool has_picture = true);
  template <typename S>
  S& Install(std::unique_ptr<S> surface) {
    S& ref = *surface;
    SetPicture(std::move(surface));
    return ref;
  }

  operations::Secret PasswordText() override { return operations::Secret(std::string_view(password)); }
  std::string MessageText() override { return message; }
  void SetMessageText(std::string_view utf8) override;
  bool SealRequested() override { return seal; }
  codec::PictureSurface& Surface() override { return *surface_; }
  bool HasPicture() override { return has_picture_; }
  ProgressBarState& Progress() override { return progress; }
  void ShowNotice(operations::Notice notice, const operations::NoticeDetail& detail) override;
  void PumpEvents() override;
  void RunCommand(Command command) override;
  void CloseWindow() override;
  void EndProgram() override;

  // Files as payload: file_to_hide is what FileToHide gives; ReadFileToHide
  // records its limit and gives file_bytes (nothing: the read failed, as a
  // window would have told); DeliverFile records what it was handed and
  // gives delivery.
  std::optional<operations::ChosenFile> FileToHide() override { return file_to_hide; }
  std::optional<std::string> ReadFileToHide(std::int64_t max_bytes) override;
  operations::FileDelivery DeliverFile(const operations::SafeName& name, std::string_view bytes) override;

  struct Delivered {
    operations::SafeName name;
    std::string bytes;
  };
  std::optional<operations::ChosenFile> file_to_hide;
  std::optional<std::string> file_bytes;
  std::vector<std::int64_t> read_limits;
  std::vector<Delivered> delivered;
  operations::FileDelivery delivery = operations::FileDelivery::Saved;

  // Only the notices, in order.
  std::vector<NoticeRecord> Notices() const;
  std::vector<CallKind> Kinds() const;
  // Forgets every record; texts, picture and progress stay.
  void ClearRecords();

  std::string password;
  std::string message;         // what MessageText gives; SetMessageText replaces it
  std::vector<std::string> message_sets;  // every SetMessageText, in order
  bool seal = false;                      // what SealRequested gives
  ProgressBarState progress;
  std::vector<Call> calls;
  int pumps = 0;
  std::vector<double> pump_values;  // the progress value at each pump
  bool record_pump_values = true;

  std::function<void()> on_pump;
  std::function<void(Command)> on_command;  // e.g. Load Picture installing a surface
  std::function<void(const NoticeRecord&)> on_notice;
  bool throw_on_pump = false;  // a fault of the window inside the event pump

 private:
  std::unique_ptr<codec::PictureSurface> surface_;
  bool has_picture_ = false;
};

// A surface without pixel words, so every access is a ReadPixel/WritePixel;
// counts reads and writes per pixel index and, when fail_at >= 0, throws
// std::runtime_error on any access to that pixel.
class CountingSurface : public codec::PictureSurface {
 public:
  CountingSurface(std::int64_t width, std::int64_t height, codec::Colour fill = 0);

  std::int64_t Width() const override { return inner_.Width(); }
  std::int64_t Height() const override { return inner_.Height(); }
  codec::Colour ReadPixel(std::int64_t x, std::int64_t y) const override;
  void WritePixel(std::int64_t x, std::int64_t y, codec::Colour c) override;

  codec::MemorySurface& Inner() { return inner_; }
  int ReadsOf(std::int64_t index) const { return reads_[static_cast<std::size_t>(index)]; }
  int WritesOf(std::int64_t index) const { return writes_[static_cast<std::size_t>(index)]; }
  // Writes per pixel index, in pixel order.
  const std::vector<int>& Writes() const { return writes_; }
  // Starts the read counts again from zero.
  void ForgetReads() { std::fill(reads_.begin(), reads_.end(), 0); }
  // Pixels read at least once; the most reads any pixel had.
  std::int64_t PixelsRead() const;
  int MostReadsOfOnePixel() const;
  // Pixels written at least once.
  std::int64_t PixelsWritten() const;

  std::int64_t fail_at = -1;

 private:
  void Touch(std::int64_t x, std::int64_t y) const;

  codec::MemorySurface inner_;
  mutable std::vector<int> reads_;
  std::vector<int> writes_;
};

// Writes codes (one byte a character, e.g. a framed text, well formed or not)
// from position 0, each shifted by the key of password (code-page text).
void WriteCarrier(codec::PictureSurface& surface, std::string_view codes, std::string_view password);

// The kit's generator of pictures for the codec's surfaces: fills every
// pixel of surface, in pixel order, with opaque pseudo-random colours that
// have both parities in every channel. The same seed always gives the same
// pixels (through the pixel words when the surface hands them out, else
// through WritePixel).
void FillPattern(codec::PictureSurface& surface, std::uint32_t seed);

inline constexpr std::uint32_t kPatternSeed = 0x9E3779B9u;

// A width x height surface filled by FillPattern.
std::unique_ptr<codec::MemorySurface> PatternSurface(std::int64_t width, std::int64_t height,
                                                     std::uint32_t seed = kPatternSeed);

}  // namespace quarrow::fakes
