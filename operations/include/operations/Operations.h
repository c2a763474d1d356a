#pragma once
// Hide and UnHide, run to completion inside the command that starts them.
//
// Hide: checks the fields, the characters, that the message reads back
// whole (no end marker inside it), the picture and its size, then
// writes the framed message shifted by the password key into the surface,
// one pixel triple per character, stepping the progress bar after each.
// UnHide: checks the password and its characters and the picture, then reads
// triples in pixel order until the framed text's end marker, and puts the
// message into the message box. Both report every outcome by a box.
//
// Sealing: when the services ask for it, Hide hides the message in a hidden
// well (seal/HiddenWell.h, version 2: no frame, no marker), with any
// password. UnHide reads the plain frame first, exactly as ever, and opens a
// version 1 seal (seal/Seal.h) found as its message; when no frame is there
// (or the password is outside the code page, which no frame can have been
// written with) it looks for a well of this password. A sealed message may
// hold any character. The well's work runs on worker threads while the
// window's events are pumped and the progress bar moves; AbandonRun stops
// it.
//
// Failures: no exception leaves HideMessage or UnhideMessage. A fault of the
// surface or of the window services during a run (anything that throws)
// shows the unexpected-failure box, then closes the window, then ends the
// program; nothing is written or read after the fault.

#include <algorithm>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "codec/Frame.h"
#include "operations/WindowServices.h"
#include "seal/HiddenWell.h"
#include "seal/Payload.h"
#include "seal/Seal.h"

namespace quarrow::operations {

// Advances the progress bar by one while value < max, then pumps the window's
// events when the value, rounded half to even, is a multiple of 100 (0
// included; tested whether or not the value advanced). Inline because the
// walks call it once per character. A failure of the pump goes to the caller.
//
// StepProgressWith takes the pump as a callable: the walks step a copy of the
// bar and hand it to the window around each pump.
template <typename Pump>
  requires std::invocable<Pump&>
inline void StepProgressWith(ProgressBarState& progress, Pump& pump) {
  if (progress.max > progress.value) progress.value += 1;
  const double value = progress.value;
  // Below 2^51, adding 2^52 rounds the value to a whole number exactly as
  // std::nearbyint does (same rounding mode) and leaves that number in the
  // low mantissa bits: a cheap test for the once-per-character path.
  if (value >= 0 && value < 0x1p51) {
    const std::uint64_t whole = std::bit_cast<std::uint64_t>(value + 0x1p52) & ((std::uint64_t{1} << 52) - 1);
    if (whole % 100 == 0) pump();
    return;
  }
  const double rounded = std::nearbyint(value);
  if (std::isfinite(rounded) && std::fmod(rounded, 100.0) == 0.0) pump();
}

// How many steps from progress, one after another, would neither pump nor
// reach the bar's end: the walks take that many characters without stepping
// each, then add them to the value at once (the bar is the walk's own between
// pumps). 0 when the value is not a whole number in [0, 2^51) below max.
inline std::int64_t QuietSteps(const ProgressBarState& progress) {
  const double value = progress.value;
  if (!(value >= 0 && value < 0x1p51) || value != std::floor(value) || !(progress.max > value)) return 0;
  const auto whole = static_cast<std::int64_t>(value);
  const std::int64_t next_hundred = (whole / 100 + 1) * 100;
  const double next_pump = static_cast<double>(next_hundred);
  // The values reached quietly are the whole numbers above value and below
  // both the next multiple of 100 and max.
  const double quiet = std::ceil(std::min(next_pump, progress.max)) - value - 1;
  return quiet > 0 ? static_cast<std::int64_t>(quiet) : 0;
}

// StepProgress is the same step with the services' own pump. The walks use
// StepProgressWith; StepProgress stays here, though only tests call it,
// because it is one of the operations the design names.
inline void StepProgress(ProgressBarState& progress, WindowServices& services) {
  const auto pump = [&services] { services.PumpEvents(); };
  StepProgressWith(progress, pump);
}

// UTF-8 bytes of a message that a surface of pixel_count pixels can carry
// sealed (version 2, the hidden well, under its cap rate); 0 when none. The
// one figure for the window's label, quarrow-cli's capacity --seal and
// Hide's size check.
inline std::int64_t SealedCapacity(std::int64_t pixel_count) { return seal::WellTextCapacity(pixel_count); }

// Code-page characters of an unsealed message a surface of pixel_count
// pixels can carry (codec::Capacity: one pixel triple a character, less the
// framing); 0 when none.
inline std::int64_t PlainCapacity(std::int64_t pixel_count) { return codec::Capacity(pixel_count); }

// The room a picture of pixel_count pixels offers a message: SealedCapacity
// (UTF-8 bytes) when it is to be sealed, else PlainCapacity (characters).
// The one choice for the window's capacity label and quarrow-cli.
inline std::int64_t MessageCapacity(std::int64_t pixel_count, bool sealed) {
  return sealed ? SealedCapacity(pixel_count) : PlainCapacity(pixel_count);
}

// Files as payload (seal/Payload.h). A file is read only when it holds at
// most kFileReadFactor times the bytes its record has room for, and never
// more than seal::kMaxFileBytes: a larger one is refused from its size alone,
// before any of it is read, since no file that compresses as real files do
// (text, source, logs: 3 to 10 times) would fit. UnHide accepts a file up to
// the same factor times the largest record the picture's reader takes, so a
// file Hide accepted always comes back.
inline constexpr std::int64_t kFileReadFactor = 32;
// The most bytes of a file named with name_bytes bytes that Hide reads for a
// picture of pixel_count pixels (0: none fits).
std::int64_t FileReadLimit(std::int64_t pixel_count, std::size_t name_bytes);
// The bytes of a file that fit uncompressed: the record capacity less the
// file record's fields (0: none fits).
std::int64_t FileCapacity(std::int64_t pixel_count, std::size_t name_bytes);
// 0 when file may be read for a picture of pixel_count pixels; else the
// bytes it is over, uncompressed (at least 1), as Hide refuses it from its
// size alone.
std::int64_t FileExcessBeforeRead(std::int64_t pixel_count, const ChosenFile& file);

// Whether an unsealed message could be taken for a version 1 seal whose
// signature was damaged: a proper prefix of the signature (1 to 7 bytes), or
// 8 bytes or more whose first 8 are within 2 bits of it or differ from it in
// one byte. UnHide refuses such a frame message as a damaged seal.
bool LooksLikeDamagedSeal(std::string_view message);

class Operations {
 public:
  // well: how the hidden well derives its keys and starts its threads; the
  // default is Argon2id and std::thread. Tests and fuzz targets pass a cheap
  // derivation (its progress field is the operations' own and ignored).
  explicit Operations(WindowServices& services, seal::WellSettings well = {})
      : services_(services), well_(std::move(well)) {}

  // The Hide command (index 0). Reads the password and message boxes and
  // whether to seal once, then: fields check, character check (the password
  // first, whose characters are never named), whole-message check, picture
  // check (with Load Picture started through the services), size check,
  // walk, success box.
  // Sealed, any password goes (its UTF-8 bytes), the character check refuses
  // only malformed UTF-8 in the message (listed as U+FFFD), there is no
  // whole-message check, the size check counts UTF-8 bytes against
  // SealedCapacity, and the walk is the well's work (progress in
  // thousandths). Unsealed, a message that LooksLikeDamagedSeal and begins
  // with a lone LF has that LF hidden as CR LF (which shows the same); one
  // that does so without a LF first is refused (MessageLooksSealed).
  //
  // A file chosen through the services (FileToHide) is hidden in place of
  // the message, always sealed: fields check (the password only), picture
  // check, size check from the file's size alone (MessageTooLong with the
  // bytes it is over, uncompressed, when above FileReadLimit), then the
  // file is read, compressed when smaller (MessageTooLong with the bytes it
  // is over at best when it still does not fit) and hidden as a well.
  void HideMessage();
  // The UnHide command (index 1). Empties the message box, reads the
  // password once, then: password check, character check, picture check,
  // walk, and either the retrieved message with the success box or the
  // no-message box. The no-message box is also given for a walk that ends
  // without the end marker, with fewer than 22 characters, with a length
  // field that is not ten decimal digits, or with a length whose value
  // plus 5 exceeds 2^31 - 1.
  // A message that begins with the seal's signature is opened with the
  // password: the retrieved message and the success box, SealNotOpened for
  // a wrong password or a damaged or cut seal (a message that
  // LooksLikeDamagedSeal too), SealTooNew for a version, key derivation or
  // cost this program does not open.
  // No complete frame (or a password outside the code page, for which the
  // plain walk is skipped): the hidden well of this password is looked for;
  // found, its text is the retrieved message, else NoHiddenMessage, the same
  // for a wrong password and a clean picture. The progress bar is left as
  // the run found it, but for its value, 0 after a success.
  // A well that holds a file hands it to the services (DeliverFile) under
  // its stored name made safe (StoredName.h); Retrieved follows when it was
  // saved. A record of a kind or compression this version does not know
  // gives SealTooNew; a malformed one, SealNotOpened.
  void UnhideMessage();

  // True from the start of a Hide or UnHide walk to the end of that run
  // (its last box included): commands chosen meanwhile (in an event pump)
  // are to be refused, and a nested Hide or UnHide returns at once without
  // doing anything. False during the checks, so the picture check's Load
  // Picture runs normally.
  bool RunUnderWay() const { return run_under_way_; }
  // Makes the walk under way stop right after the event pump it is in,
  // silently: nothing more is written, read or shown, and the progress bar
  // keeps its value. For Exit and the close box during a run. Does nothing
  // when no run is under way.
  void AbandonRun() {
    if (run_under_way_) abandoned_ = true;
  }

 private:
  // Runs one command's run method unless a run is already under way: a
  // fault that escapes it gives FailUnexpectedly, and either way the run is
  // over afterwards (neither under way nor abandoned).
  void RunGuarded(void (Operations::*run)());
  void RunHide();
  // Hide of a chosen file in place of the message: always sealed.
  void RunHideFile(std::string_view password, const ChosenFile& file);
  // Plans the well of record, applies it and shows Hidden; wipes record.
  void HideRecord(std::string& record, std::string_view password);
  void RunUnhide();
  // Opens the sealed message UnHide found and reports the outcome; a fault
  // of the key derivation (no memory) throws.
  void OpenSealed(std::string_view sealed, std::string_view password);
  // Looks for the hidden well of password and reports the outcome.
  void ReadHiddenWell(std::string_view password);
  // Runs work (the well's, taking the settings to use) on a worker thread
  // while this thread steps the bar from its progress and pumps events;
  // inline when no thread starts. AbandonRun during a pump stops the work.
  template <typename Work>
  auto InBackground(const Work& work);
  // out_of_memory: the fault was a lack of memory (std::bad_alloc, or none
  // for the seal's key), told in the notice's detail.
  void FailUnexpectedly(bool out_of_memory = false) noexcept;

  WindowServices& services_;
  seal::WellSettings well_;
  bool run_under_way_ = false;
  bool abandoned_ = false;
};

}  // namespace quarrow::operations
