#include "cli/Reporter.h"

#include <algorithm>
#include <string>

#include "cli/Input.h"
#include "cli/Text.h"

namespace quarrow::cli {

void Reporter::Write(std::string_view bytes) {
  // A closed or full standard error loses the line; the exit status still
  // tells the outcome.
  (void)WriteAll(fd_, bytes);
}

void Reporter::EndProgress() {
  if (shown_percent_ < 0) return;
  Write("\r\033[K");
  shown_percent_ = -1;
}

void Reporter::Error(std::string_view text) {
  EndProgress();
  Write("quarrow-cli: " + OneLine(text) + "\n");
}

void Reporter::Success(std::string_view text) {
  EndProgress();
  if (!quiet_) Write("quarrow-cli: " + OneLine(text) + "\n");
}

void Reporter::Progress(std::string_view label, int percent) {
  if (!is_terminal_ || quiet_ || percent == shown_percent_) return;
  shown_percent_ = percent;
  constexpr int kBarWidth = 20;
  const int filled = std::clamp(percent, 0, 100) * kBarWidth / 100;
  const std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
  Write("\rquarrow-cli: " + std::string(label) + " " + bar + std::to_string(percent) + "%");
}

}  // namespace quarrow::cli
