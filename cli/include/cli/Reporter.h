#pragma once
// quarrow-cli's lines on standard error: errors, successes and the progress
// line.

#include <string_view>

namespace quarrow::cli {

// Lines on standard error. Success lines are left out when quiet; the
// progress line (a bar of 20 and the percentage) is drawn only on a terminal
// and not when quiet, and is wiped before any line.
class Reporter {
 public:
  Reporter(int fd, bool is_terminal, bool quiet) : fd_(fd), is_terminal_(is_terminal), quiet_(quiet) {}

  void Error(std::string_view text);
  void Success(std::string_view text);
  // percent 0..100; redrawn only when it changes.
  void Progress(std::string_view label, int percent);
  void EndProgress();

 private:
  void Write(std::string_view bytes);

  int fd_;
  bool is_terminal_;
  bool quiet_;
  int shown_percent_ = -1;
};

}  // namespace quarrow::cli
