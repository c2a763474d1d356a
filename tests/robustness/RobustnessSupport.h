#pragma once
// Pieces the robustness tests share: a watchdog that bounds one step, the
// process's peak memory, Hide and UnHide through the operations, and the
// round trip of a message through a loaded picture (Hide, save as BMP, load
// again, UnHide).

#include <QImage>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace quarrow::robustness {

// Aborts the process, naming the step, when one step runs longer than its
// bound: a hang becomes a failure with a name instead of a test timeout.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds bound);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void Begin(std::string step);
  void End();

 private:
  void Watch();

  std::chrono::seconds bound_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string step_;
  std::uint64_t generation_ = 0;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// The most memory the process has held so far, in bytes.
std::int64_t PeakRssBytes();

// The biggest image a loaded picture may have: 2^28 pixels as RGB32.
inline constexpr std::int64_t kMaxImageBytes = std::int64_t{1} << 30;

// A message of exactly `characters` code-page characters (at least 1),
// mixing ASCII, Latin-1 letters, the euro sign, a no-break space, one of the
// five filled-in codes and CR LF line breaks; as UTF-8 with CR LF.
std::string MixedMessage(std::int64_t characters);

// The password the round trips use, as typed (spaces and a non-ASCII letter).
inline constexpr const char* kPassword = " pass w\xC3\xB6rd ";

// Hides message in picture through the operations, with the services fake,
// a surface over picture and kPassword; expects Hide's success box as the
// only thing the run shows or starts, and reports anything else as a test
// failure. picture must be RGB32; it holds the message afterwards.
void HideWithOperations(QImage& picture, const std::string& message);

// Reads a message back from picture through the operations with UnHide, as
// HideWithOperations hid it; expects UnHide's success box as the only thing
// the run shows or starts (else a test failure) and gives the message box's
// text afterwards.
std::string UnhideWithOperations(QImage& picture);

// Hides a message of min(capacity, 200) characters in picture through the
// operations with the services fake and a surface over picture, saves it
// with SavePicture into scratch_folder, loads the file again and reads the
// message back with UnHide. Reports every difference as a test failure.
// Pictures whose capacity is below 1 are left alone (returns false).
// picture must be RGB32; it holds the hidden message afterwards.
bool HideSaveLoadUnhide(QImage& picture, const QString& scratch_folder);

}  // namespace quarrow::robustness
