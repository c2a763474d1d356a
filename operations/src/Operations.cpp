#include "operations/Operations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/Carrier.h"
#include "codec/CodePage.h"
#include "codec/PasswordShift.h"
#include "operations/Notices.h"

namespace quarrow::operations {

namespace {

using CodeTable = std::array<std::uint8_t, 256>;

bool BlankAfterTrimmingSpaces(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Characters of a UTF-8 text: every byte that does not continue a sequence.
std::int64_t CharacterCount(std::string_view utf8) {
  return std::count_if(utf8.begin(), utf8.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// The refused characters of several texts, each once, in order of first
// appearance across the texts as given.
std::vector<char32_t> DistinctRefused(std::initializer_list<const std::vector<char32_t>*> lists) {
  std::vector<char32_t> all;
  for (const auto* list : lists) {
    for (const char32_t ch : *list) {
      if (std::find(all.begin(), all.end(), ch) == all.end()) all.push_back(ch);
    }
  }
  return all;
}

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

// The expected count of a decoded header: the length field plus 5, or
// nothing when the start marker is wrong, the field is not ten decimal
// digits, or the count would not fit a signed 32-bit integer.
std::optional<std::int32_t> ExpectedCount(std::string_view header) {
  if (header.substr(0, codec::kStartMarker.size()) != codec::kStartMarker) return std::nullopt;
  std::int64_t length = 0;
  for (const char c : header.substr(codec::kStartMarker.size(), codec::kLengthDigits)) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + (c - '0');
  }
  constexpr std::int64_t kTail = static_cast<std::int64_t>(codec::kEndMarker.size());
  if (length > std::numeric_limits<std::int32_t>::max() - kTail) return std::nullopt;
  return static_cast<std::int32_t>(length + kTail);
}

bool EndsWithEndMarker(std::string_view text) {
  const std::size_t n = text.size();
  const std::size_t m = codec::kEndMarker.size();
  return n >= m && std::memcmp(text.data() + (n - m), codec::kEndMarker.data(), m) == 0;
}

void Show(WindowServices& services, Notice notice, const NoticeDetail& detail = {}) {
  const NoticeBox box = NoticeText(notice, detail);
  services.ShowMessage(box.prompt, box.title, box.icon);
}

// The picture check of both commands: true when a picture is loaded; else
// shows the no-picture box, starts Load Picture and gives false.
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

bool PictureCheck(WindowServices& services) {
  if (services.HasPicture()) return true;
  Show(services, Notice::NoPicture);
  services.RunCommand(Command::LoadPicture);
  return false;
}

}  // namespace

void Operations::HideMessage() { RunGuarded(&Operations::RunHide); }

void Operations::UnhideMessage() { RunGuarded(&Operations::RunUnhide); }

void Operations::RunGuarded(void (Operations::*run)()) {
  if (run_under_way_) return;
  try {
    (this->*run)();
  } catch (...) {
    FailUnexpectedly();
  }
  run_under_way_ = false;
  abandoned_ = false;
}

void Operations::RunHide() {
  const std::string password = services_.PasswordText();
  const codec::CodePageResult password_codes = codec::ToCodePage(password);
  std::string framed;
  std::int64_t length = 0;
  bool message_blank = false;
  std::vector<char32_t> message_refused;
  {
    const std::string message = services_.MessageText();
    message_blank = BlankAfterTrimmingSpaces(message);
    if (IsAscii(message)) {
      framed = codec::FrameMessage(message);
    } else if (codec::CodePageResult codes = codec::ToCodePage(message); codes.ok()) {
      framed = codec::FrameMessage(codes.codes);
    } else {
      message_refused = std::move(codes.refused);
    }
    // A refused message has no codes; its length still counts its characters.
    length = message_refused.empty() ? static_cast<std::int64_t>(framed.size())
                                     : CharacterCount(message) + codec::kFramingLength;
  }

  ProgressBarState& progress = services_.Progress();
  progress.max = static_cast<double>(length);
  progress.value = 0;

  if (BlankAfterTrimmingSpaces(password) || message_blank) {
    Show(services_, Notice::FieldsBlank);
    return;
  }
  if (!password_codes.ok() || !message_refused.empty()) {
    Show(services_, Notice::Unrepresentable,
         NoticeDetail::WithCharacters(DistinctRefused({&password_codes.refused, &message_refused})));
    return;
  }
  if (!PictureCheck(services_)) return;
  codec::PictureSurface& surface = services_.Surface();
  const std::int64_t triples = codec::WholeTriples(surface);
  if (triples < length) {
    Show(services_, Notice::MessageTooLong, NoticeDetail::WithExcess(length - triples));
    return;
  }

  const CodeTable encode = EncodeTable(codec::PasswordKey(password_codes.codes));

  run_under_way_ = true;
  abandoned_ = false;
  {
    WalkBar walk(progress, services_);
    codec::CarrierWriter writer(surface);
    for (const char ch : framed) {
      writer.Put(encode[static_cast<unsigned char>(ch)]);
      StepProgressWith(walk.bar, walk);
      if (abandoned_) break;
    }
  }
  if (abandoned_) return;
  Show(services_, Notice::Hidden);
  progress.value = 0;
}

void Operations::RunUnhide() {
  services_.SetMessageText("");
  const std::string password = services_.PasswordText();
  if (BlankAfterTrimmingSpaces(password)) {
    Show(services_, Notice::PasswordBlank);
    return;
  }
  const codec::CodePageResult password_codes = codec::ToCodePage(password);
  if (!password_codes.ok()) {
    Show(services_, Notice::Unrepresentable, NoticeDetail::WithCharacters(password_codes.refused));
    return;
  }
  if (!PictureCheck(services_)) return;
  codec::PictureSurface& surface = services_.Surface();
  ProgressBarState& progress = services_.Progress();
  const CodeTable decode = DecodeTable(codec::PasswordKey(password_codes.codes));
  const std::int64_t triples = codec::WholeTriples(surface);

  run_under_way_ = true;
  abandoned_ = false;
  // The decoded text is written in place and grown in steps: to the header
  // first, then to what the length field announces (the picture bounds it),
  // then doubling should the message run on past it.
  const auto limit = static_cast<std::size_t>(triples);
  const auto header_length = static_cast<std::size_t>(codec::kHeaderLength);
  std::string decoded;
  std::size_t n = 0;
  std::int32_t expected = 0;
  double expected_count = 0;
  bool header_accepted = false;
  bool header_rejected = false;
  bool end_seen = false;
  {
    WalkBar walk(progress, services_);
    ProgressBarState& bar = walk.bar;
    bool pixels_left = true;
    codec::CarrierReader reader(surface);
    std::uint8_t code = 0;
    while (pixels_left && !end_seen && !header_rejected && !abandoned_ && n < limit) {
      if (n == decoded.size()) {
        const std::size_t want =
            header_accepted ? std::max(2 * n, header_length + static_cast<std::size_t>(expected)) : header_length;
        decoded.resize(std::min(want, limit));
      }
      char* const out = decoded.data();
      const std::size_t size = decoded.size();
      while (n < size) {
        if (!reader.Next(code)) {
          pixels_left = false;
          break;
        }
        const char c = static_cast<char>(decode[code]);
        out[n++] = c;
        if (bar.max == expected_count) {
          StepProgressWith(bar, walk);
          if (abandoned_) break;
        }
        if (n == header_length) {
          const std::optional<std::int32_t> count = ExpectedCount(std::string_view(out, n));
          if (!count) {
            header_rejected = true;
            break;
          }
          expected = *count;
          expected_count = static_cast<double>(expected);
          header_accepted = true;
          bar.max = expected_count;
          bar.value = 0;
        } else if (c == codec::kEndMarker.back() && EndsWithEndMarker(std::string_view(out, n))) {
          end_seen = true;
          break;
        }
      }
    }
  }
  if (abandoned_) return;

  // Only a framed text closed by its end marker is a message; anything cut
  // short or shorter than the framing is reported as no message.
  if (!end_seen || !header_accepted || n < static_cast<std::size_t>(codec::kFramingLength)) {
    Show(services_, Notice::NoHiddenMessage);
    if (header_accepted) progress.value = 0;
    return;
  }
  const std::string_view message(decoded.data() + header_length, n - static_cast<std::size_t>(codec::kFramingLength));
  if (IsAscii(message)) {
    services_.SetMessageText(message);
  } else {
    services_.SetMessageText(codec::FromCodePage(message));
  }
  Show(services_, Notice::Retrieved);
  progress.value = 0;
}

void Operations::FailUnexpectedly() noexcept {
  // Each step is attempted even when the one before it fails: the program
  // must still close.
  try {
    Show(services_, Notice::UnexpectedFailure);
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
