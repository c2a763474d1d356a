#include "operations/Operations.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <new>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "codec/CodePage.h"
#include "codec/PasswordShift.h"
#include "operations/NoticeTable.h"
#include "operations/ProgramText.h"
#include "operations/Secret.h"
#include "operations/StoredName.h"
#include "seal/Payload.h"
#include "seal/Seal.h"

namespace quarrow::operations {

namespace {

using CodeTable = std::array<std::uint8_t, 256>;

// The password's codes, wiped when they go; empty and not ok when the
// password holds a character outside the code page.
struct PasswordCodes {
  Secret codes;
  bool ok = false;
};

PasswordCodes PasswordCodesOf(std::string_view password) {
  codec::CodePageResult result = codec::ToCodePage(password);
  const bool ok = result.ok();
  // The refused characters are the password's own.
  Wipe(result.refused.data(), result.refused.size() * sizeof(char32_t));
  return {Secret(std::move(result.codes)), ok};
}

bool BlankAfterTrimmingSpaces(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// True when every byte is below 0x80. ASCII is its own code-page text, so a
// long message skips the byte-by-byte conversion, which would cost about as
// much as the walk itself.
bool IsAscii(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  std::uint64_t seen = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    seen |= word;
  }
  for (; i < text.size(); ++i) seen |= static_cast<unsigned char>(text[i]);
  return (seen & kHighBits) == 0;
}

CodeTable EncodeTable(int key) {
  CodeTable table{};
  for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(codec::EncodeByteWithKey(c, key));
  return table;
}

CodeTable DecodeTable(int key) {
  CodeTable table{};
  for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(codec::DecodeByteWithKey(c, key));
  return table;
}

void Show(WindowServices& services, Notice notice, const NoticeDetail& detail = {}) {
  services.ShowNotice(notice, detail);
}

// The progress bar as a walk steps it: a copy that can stay in registers,
// handed to the window before each event pump and taken back after it, and
// handed back for good when the walk's scope ends, by a fault too.
class WalkBar {
 public:
  WalkBar(ProgressBarState& window, WindowServices& services) : bar(window), window_(window), services_(services) {}
  ~WalkBar() { window_ = bar; }
  WalkBar(const WalkBar&) = delete;
  WalkBar& operator=(const WalkBar&) = delete;

  // The pump that StepProgressWith calls.
  void operator()() {
    window_ = bar;
    services_.PumpEvents();
    bar = window_;
  }

  ProgressBarState bar;

 private:
  ProgressBarState& window_;
  WindowServices& services_;
};

// The picture check of both commands: true when a picture is loaded; else
// shows the no-picture box, starts Load Picture and gives false.
bool PictureCheck(WindowServices& services) {
  if (services.HasPicture()) return true;
  Show(services, Notice::NoPicture);
  services.RunCommand(Command::LoadPicture);
  return false;
}

// How often the bar moves and the window's events are pumped while the
// well's work runs on a worker thread.
constexpr std::chrono::milliseconds kPumpEvery{40};

}  // namespace

bool LooksLikeDamagedSeal(std::string_view message) {
  const std::string_view signature = seal::kSignature;
  if (message.empty() || seal::IsSealed(message)) return false;
  if (message.size() < signature.size()) return signature.starts_with(message);
  int bits = 0;
  int bytes = 0;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    const auto diff = static_cast<unsigned char>(message[i] ^ signature[i]);
    bits += std::popcount(diff);
    bytes += diff != 0 ? 1 : 0;
  }
  return bits <= 2 || bytes == 1;
}

template <typename Work>
auto Operations::InBackground(const Work& work) {
  seal::WellProgress state;
  seal::WellSettings settings = well_;
  settings.progress = &state;
  using Result = decltype(work(settings));
  std::optional<Result> result;
  std::exception_ptr fault;
  std::mutex mutex;
  std::condition_variable finished_signal;
  bool finished = false;
  const auto body = [&] {
    try {
      result.emplace(work(settings));
    } catch (...) {
      fault = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    finished = true;
    finished_signal.notify_all();
  };

  std::thread worker;
  try {
    worker = well_.start_thread ? well_.start_thread(body) : std::thread(body);
  } catch (...) {
    // No thread to be had: the work runs here, without pumps meanwhile.
  }
  if (!worker.joinable()) {
    body();
  } else {
    ProgressBarState& progress = services_.Progress();
    WalkBar walk(progress, services_);
    const double max = walk.bar.max;
    try {
      for (;;) {
        {
          std::unique_lock lock(mutex);
          if (finished_signal.wait_for(lock, kPumpEvery, [&finished] { return finished; })) break;
        }
        walk.bar.value = max * static_cast<double>(state.done.load()) / seal::WellProgress::kTotal;
        walk();
        if (abandoned_) state.stop = true;
      }
    } catch (...) {
      // A fault of the pump: the work is stopped and waited for before the
      // fault goes on.
      state.stop = true;
      worker.join();
      throw;
    }
    worker.join();
    walk.bar.value = max * static_cast<double>(state.done.load()) / seal::WellProgress::kTotal;
  }
  if (fault) std::rethrow_exception(fault);
  return std::move(*result);
}

std::int64_t FileCapacity(std::int64_t pixel_count, std::size_t name_bytes) {
  const auto overhead = static_cast<std::int64_t>(seal::FileRecordOverhead(name_bytes));
  return std::max<std::int64_t>(0, seal::WellRecordCapacity(pixel_count) - overhead);
}

std::int64_t FileReadLimit(std::int64_t pixel_count, std::size_t name_bytes) {
  const std::int64_t room = FileCapacity(pixel_count, name_bytes);
  if (room <= 0) return 0;
  return std::min<std::int64_t>(static_cast<std::int64_t>(seal::kMaxFileBytes), room * kFileReadFactor);
}

std::int64_t FileExcessBeforeRead(std::int64_t pixel_count, const ChosenFile& file) {
  if (file.size <= FileReadLimit(pixel_count, file.name.size())) return 0;
  return std::max<std::int64_t>(1, file.size - FileCapacity(pixel_count, file.name.size()));
}

void Operations::HideMessage() { RunGuarded(&Operations::RunHide); }

void Operations::UnhideMessage() { RunGuarded(&Operations::RunUnhide); }

void Operations::RunGuarded(void (Operations::*run)()) {
  if (run_under_way_) return;
  try {
    (this->*run)();
  } catch (const std::bad_alloc&) {
    FailUnexpectedly(true);
  } catch (...) {
    FailUnexpectedly();
  }
  run_under_way_ = false;
  abandoned_ = false;
}

void Operations::RunHide() {
  const Secret password = services_.PasswordText();
  const PasswordCodes password_codes = PasswordCodesOf(password.view());
  if (const std::optional<ChosenFile> file = services_.FileToHide()) {
    RunHideFile(password.view(), *file);
    return;
  }
  const bool sealing = services_.SealRequested();
  std::string framed;
  std::string to_seal;  // sealing: the message as UTF-8, sealed once every check has passed
  std::int64_t length = 0;
  bool message_blank = false;
  std::vector<char32_t> message_refused;
  bool reads_back_whole = true;
  bool looks_sealed = false;
  {
    std::string message = services_.MessageText();
    message_blank = BlankAfterTrimmingSpaces(message);
    // An unsealed message must never read back as a seal, whole or
    // damaged. The signature begins with a lone LF, which neither the
    // window nor quarrow-cli ever give (both write each line break as CR
    // LF); should a message begin with it all the same, that LF is hidden
    // as the program's line break, CR LF, which shows the same. One that
    // comes as close without the LF cannot be mended so and is refused.
    if (!sealing && (seal::IsSealed(message) || LooksLikeDamagedSeal(message))) {
      if (message.front() == '\n') {
        message.insert(0, 1, '\r');
      } else {
        looks_sealed = true;
      }
    }
    if (sealing) {
      // Inside a seal any character goes; only a malformed sequence, which
      // is no character, is refused (as U+FFFD, as the code page does).
      if (!codec::IsUtf8(message)) message_refused.push_back(U'\uFFFD');
      length = static_cast<std::int64_t>(message.size());
      to_seal = std::move(message);
    } else {
      if (IsAscii(message)) {
        reads_back_whole = codec::ReadsBackWhole(message);
        framed = codec::FrameMessage(message);
      } else if (codec::CodePageResult codes = codec::ToCodePage(message); codes.ok()) {
        reads_back_whole = codec::ReadsBackWhole(codes.codes);
        framed = codec::FrameMessage(codes.codes);
      } else {
        message_refused = std::move(codes.refused);
      }
      // A refused message has no codes; its length still counts its characters.
      length = message_refused.empty() ? static_cast<std::int64_t>(framed.size())
                                       : CharacterCount(message) + codec::kFramingLength;
    }
  }

  ProgressBarState& progress = services_.Progress();
  progress.max = sealing ? static_cast<double>(seal::WellProgress::kTotal) : static_cast<double>(length);
  progress.value = 0;

  if (BlankAfterTrimmingSpaces(password.view()) || message_blank) {
    Show(services_, Notice::FieldsBlank);
    return;
  }
  // The password's characters are never listed: that would show it. A
  // sealed message takes any password, as its UTF-8 bytes.
  if (!sealing && !password_codes.ok) {
    Show(services_, Notice::PasswordUnrepresentable);
    return;
  }
  if (!message_refused.empty()) {
    Show(services_, Notice::Unrepresentable, NoticeDetail::WithCharacters(std::move(message_refused)));
    return;
  }
  if (!reads_back_whole) {
    Show(services_, Notice::MessageHoldsEndMarker);
    return;
  }
  if (looks_sealed) {
    Show(services_, Notice::MessageLooksSealed);
    return;
  }
  if (!PictureCheck(services_)) return;
  codec::PictureSurface& surface = services_.Surface();
  const std::int64_t room = sealing ? SealedCapacity(surface.PixelCount()) : codec::WholeTriples(surface);
  if (room < length) {
    Show(services_, Notice::MessageTooLong, NoticeDetail::WithExcess(length - room));
    return;
  }
  if (sealing) {
    std::string record = seal::EncodeText(to_seal);
    Wipe(to_seal);
    HideRecord(record, password.view());
    return;
  }

  const CodeTable encode = EncodeTable(codec::PasswordKey(password_codes.codes.view()));

  run_under_way_ = true;
  abandoned_ = false;
  {
    WalkBar walk(progress, services_);
    codec::CarrierWriter writer(surface);
    const std::size_t n = framed.size();
    std::size_t i = 0;
    while (i < n) {
      const auto quiet = static_cast<std::size_t>(QuietSteps(walk.bar));
      const std::size_t run = std::min(n - i, quiet);
      const char* const from = framed.data() + i;
      writer.PutEach(run, [from, &encode](std::size_t j) { return encode[static_cast<unsigned char>(from[j])]; });
      i += run;
      walk.bar.value += static_cast<double>(run);
      if (i == n) break;
      writer.Put(encode[static_cast<unsigned char>(framed[i])]);
      ++i;
      StepProgressWith(walk.bar, walk);
      if (abandoned_) break;
    }
  }
  if (abandoned_) return;
  Show(services_, Notice::Hidden);
  progress.value = 0;
}

void Operations::HideRecord(std::string& record, std::string_view password) {
  codec::PictureSurface& surface = services_.Surface();
  run_under_way_ = true;
  abandoned_ = false;
  std::vector<codec::PixelWord> copy;
  const seal::WellPixels pixels = seal::PixelsOf(surface, copy);
  const seal::WellPlan plan = InBackground(
      [&](const seal::WellSettings& settings) { return seal::PlanWell(pixels, record, password, settings); });
  Wipe(record);
  if (abandoned_ || plan.error == seal::WellError::Stopped) return;
  // The checks before leave only genuine faults: no memory, or no working
  // random generator.
  if (plan.error == seal::WellError::OutOfMemory) throw std::bad_alloc();
  if (!plan.ok()) throw std::runtime_error("the message could not be sealed");
  seal::ApplyWell(surface, plan.changes);
  Show(services_, Notice::Hidden);
  services_.Progress().value = 0;
}

void Operations::RunHideFile(std::string_view password, const ChosenFile& file) {
  ProgressBarState& progress = services_.Progress();
  progress.max = static_cast<double>(seal::WellProgress::kTotal);
  progress.value = 0;
  if (BlankAfterTrimmingSpaces(password)) {
    Show(services_, Notice::FieldsBlank);
    return;
  }
  if (!PictureCheck(services_)) return;
  const std::int64_t pixels = services_.Surface().PixelCount();
  // Refused on its size alone, before a byte is read: beyond the read limit
  // no compression this program would try can make it fit.
  if (const std::int64_t excess = FileExcessBeforeRead(pixels, file); excess > 0) {
    Show(services_, Notice::MessageTooLong, NoticeDetail::WithExcess(excess));
    return;
  }
  std::optional<std::string> bytes = services_.ReadFileToHide(FileReadLimit(pixels, file.name.size()));
  if (!bytes) return;
  seal::EncodeResult encoded =
      seal::EncodeFile(file.name, *bytes, static_cast<std::size_t>(seal::WellRecordCapacity(pixels)));
  Wipe(*bytes);
  if (encoded.error == seal::EncodeError::TooLarge) {
    const auto least = static_cast<std::int64_t>(encoded.least_record_bytes);
    Show(services_, Notice::MessageTooLong,
         NoticeDetail::WithExcess(std::max<std::int64_t>(1, least - seal::WellRecordCapacity(pixels))));
    return;
  }
  // The services give a base name of a file that exists, and memory for
  // the compressor is all it can lack: both are faults.
  if (encoded.error == seal::EncodeError::Compressor) throw std::bad_alloc();
  if (!encoded.ok()) throw std::runtime_error("the file could not be packed");
  HideRecord(encoded.record, password);
}

void Operations::RunUnhide() {
  services_.SetMessageText("");
  const Secret password = services_.PasswordText();
  if (BlankAfterTrimmingSpaces(password.view())) {
    Show(services_, Notice::PasswordBlank);
    return;
  }
  const PasswordCodes password_codes = PasswordCodesOf(password.view());
  if (!PictureCheck(services_)) return;
  // No frame can have been written with a password outside the code page:
  // only the hidden well is looked for.
  if (!password_codes.ok) {
    run_under_way_ = true;
    abandoned_ = false;
    ReadHiddenWell(password.view());
    return;
  }
  codec::PictureSurface& surface = services_.Surface();
  ProgressBarState& progress = services_.Progress();
  const CodeTable decode = DecodeTable(codec::PasswordKey(password_codes.codes.view()));

  run_under_way_ = true;
  abandoned_ = false;
  codec::FrameReader frame(codec::WholeTriples(surface));
  {
    WalkBar walk(progress, services_);
    ProgressBarState& bar = walk.bar;
    codec::CarrierReader reader(surface);
    std::uint8_t code = 0;
    // The bar is this run's while its Max is the count the run last set (0
    // until the header is accepted); a window that changes Max takes the bar
    // back.
    double run_max = 0;
    bool read = true;
    while (read && !frame.Done() && reader.Next(code)) {
      const codec::FrameReader::Step step = frame.Feed(decode[code]);
      if (bar.max == run_max) {
        StepProgressWith(bar, walk);
        if (abandoned_) break;
      }
      if (step == codec::FrameReader::Step::Accepted) {
        run_max = bar.max = static_cast<double>(frame.ExpectedCount());
        bar.value = 0;
      }
      // Once the header is accepted, the codes up to the next pump are read
      // without stepping each (no second header can be accepted).
      if (run_max > 0 && bar.max == run_max) {
        const std::int64_t quiet = QuietSteps(bar);
        std::int64_t taken = 0;
        while (taken < quiet && !frame.Done()) {
          if (!reader.Next(code)) {
            read = false;
            break;
          }
          frame.Feed(decode[code]);
          ++taken;
        }
        bar.value += static_cast<double>(taken);
      }
    }
  }
  if (abandoned_) return;

  // Only a framed text closed by its end marker is a message; anything cut
  // short or shorter than the framing is reported as no message.
  if (!frame.Complete()) {
    if (frame.ExpectedCount() > 0) progress.value = 0;
    ReadHiddenWell(password.view());
    return;
  }
  const std::string_view message = frame.Message();
  if (LooksLikeDamagedSeal(message)) {
    Show(services_, Notice::SealNotOpened);
    progress.value = 0;
    return;
  }
  if (seal::IsSealed(message)) {
    OpenSealed(message, password.view());
    progress.value = 0;
    return;
  }
  if (IsAscii(message)) {
    services_.SetMessageText(message);
  } else {
    services_.SetMessageText(codec::FromCodePage(message));
  }
  Show(services_, Notice::Retrieved);
  progress.value = 0;
}

void Operations::OpenSealed(std::string_view sealed, std::string_view password) {
  seal::OpenResult opened = seal::Open(sealed, password);
  switch (opened.error) {
    case seal::OpenError::None:
      services_.SetMessageText(opened.message);
      Show(services_, Notice::Retrieved);
      return;
    case seal::OpenError::NotSealed:
    case seal::OpenError::Truncated:
    case seal::OpenError::WrongPasswordOrDamaged:
      Show(services_, Notice::SealNotOpened);
      return;
    case seal::OpenError::UnknownVersion:
    case seal::OpenError::UnknownKdf:
    case seal::OpenError::CostTooHigh:
      Show(services_, Notice::SealTooNew);
      return;
    case seal::OpenError::OutOfMemory:
      throw std::bad_alloc();
    case seal::OpenError::LibraryUnavailable:
      break;
  }
  throw std::runtime_error("the sealed message could not be opened");
}

void Operations::ReadHiddenWell(std::string_view password) {
  codec::PictureSurface& surface = services_.Surface();
  // A picture too small for any well is no well, at no cost.
  if (seal::WellRecordLimit(surface.PixelCount()) < 1) {
    Show(services_, Notice::NoHiddenMessage);
    return;
  }
  ProgressBarState& progress = services_.Progress();
  const ProgressBarState found = progress;
  progress.max = static_cast<double>(seal::WellProgress::kTotal);
  progress.value = 0;
  // Read in place: a wrong password needs only the header's few thousand
  // values, wherever the picture keeps them.
  const seal::WellPixels pixels = seal::ReadableOf(surface);
  seal::WellRead read = InBackground(
      [&](const seal::WellSettings& settings) { return seal::ReadWell(pixels, password, settings); });
  if (abandoned_ || read.error == seal::WellError::Stopped) return;
  progress = found;
  switch (read.error) {
    case seal::WellError::None: break;
    case seal::WellError::OutOfMemory:
      throw std::bad_alloc();
    case seal::WellError::LibraryUnavailable:
      throw std::runtime_error("the hidden well could not be read");
    default:
      Show(services_, Notice::NoHiddenMessage);
      return;
  }
  // A file is accepted up to the factor Hide reads at, over the largest
  // record this picture's reader takes: a crafted record cannot make UnHide
  // take more memory than a file Hide could have hidden here.
  const std::int64_t limit = seal::WellRecordLimit(surface.PixelCount()) * kFileReadFactor;
  seal::DecodedPayload payload = seal::DecodePayload(read.record, static_cast<std::uint64_t>(limit));
  Wipe(read.record);
  switch (payload.error) {
    case seal::DecodeError::None: break;
    case seal::DecodeError::UnknownKind:
    case seal::DecodeError::UnknownMethod:
      Show(services_, Notice::SealTooNew);
      return;
    case seal::DecodeError::OutOfMemory:
      throw std::bad_alloc();
    default:
      Show(services_, Notice::SealNotOpened);
      return;
  }
  if (payload.kind == seal::PayloadKind::Text) {
    const bool text = codec::IsUtf8(payload.text);
    if (text) services_.SetMessageText(payload.text);
    Wipe(payload.text);
    Show(services_, text ? Notice::Retrieved : Notice::NoHiddenMessage);
    if (text) progress.value = 0;
    return;
  }
  const FileDelivery delivered = services_.DeliverFile(SafeStoredName(payload.name), payload.bytes);
  Wipe(payload.bytes);
  if (delivered != FileDelivery::Saved) return;
  Show(services_, Notice::Retrieved);
  progress.value = 0;
}

void Operations::FailUnexpectedly(bool out_of_memory) noexcept {
  // Each step is attempted even when the one before it fails: the program
  // must still close.
  try {
    NoticeDetail detail;
    detail.out_of_memory = out_of_memory;
    Show(services_, Notice::UnexpectedFailure, detail);
  } catch (...) {
  }
  try {
    services_.CloseWindow();
  } catch (...) {
  }
  try {
    services_.EndProgram();
  } catch (...) {
  }
}

}  // namespace quarrow::operations
