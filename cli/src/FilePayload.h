#pragma once
// quarrow-cli's side of files as payload: the file --file names, opened once
// and read through that descriptor, and the texts of saving a hidden file.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/TerminalServices.h"
#include "operations/StoredName.h"
#include "operations/WindowServices.h"
#include "pictures/SaveFile.h"

namespace quarrow::cli {

// A file named on the command line, open for reading. Only a regular file
// is opened (a device, a pipe or a folder never is, so nothing blocks).
class PayloadFile {
 public:
  PayloadFile() = default;
  ~PayloadFile();
  PayloadFile(const PayloadFile&) = delete;
  PayloadFile& operator=(const PayloadFile&) = delete;

  // False with the reason reported (exit status 3) when path is not a
  // readable regular file, or has no base name (it ends in '/').
  bool Open(const std::string& path, Reporter& reporter);
  const operations::ChosenFile& Chosen() const { return chosen_; }
  // At most max_bytes from the start; nothing, reported, when it cannot be
  // read or holds more (it grew since it was opened).
  std::optional<std::string> Read(std::int64_t max_bytes, Reporter& reporter) const;

 private:
  int fd_ = -1;
  std::string path_;
  operations::ChosenFile chosen_;
};

// The words of a fallback reason, in the user's language.
std::string FallbackReasonText(operations::FallbackReason reason);
// The line of a failed save of a hidden file, with its "Reason : " line
// when a system error is behind it.
std::string FileSaveErrorText(const pictures::FileSaveResult& failed);

}  // namespace quarrow::cli
