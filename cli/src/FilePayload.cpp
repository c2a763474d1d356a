#include "FilePayload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/Text.h"
#include "pictures/PosixIo.h"

namespace quarrow::cli {

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

PayloadFile::~PayloadFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool PayloadFile::Open(const std::string& path, Reporter& reporter) {
  path_ = path;
  const std::size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto fail = [&](int cause) {
    reporter.Error(WithReason(Fill(CliText("quarrow-cli", "cannot open %1 to read the file to hide"), Quoted(path)), cause));
    return false;
  };
  if (base.empty() || base == "." || base == "..") return fail(EISDIR);
  // Checked before it is opened, so a device or a pipe is never opened;
  // then the descriptor is checked again.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return fail(errno);
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return fail(EINVAL);
  chosen_.name = base;
  chosen_.size = st.st_size;
  return true;
}

std::optional<std::string> PayloadFile::Read(std::int64_t max_bytes, Reporter& reporter) const {
  const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(max_bytes, 0));
  int error = 0;
  std::string bytes = pictures::ReadAtMost(fd_, limit, static_cast<std::size_t>(chosen_.size), error);
  if (error != 0) {
    reporter.Error(WithReason(Fill(CliText("quarrow-cli", "cannot read the file to hide from %1"), Quoted(path_)), error));
    return std::nullopt;
  }
  if (bytes.size() > limit) {
    reporter.Error(Fill(CliText("quarrow-cli", "the file %1 grew while it was read"), Quoted(path_)));
    return std::nullopt;
  }
  return bytes;
}

std::string FallbackReasonText(operations::FallbackReason reason) {
  using operations::FallbackReason;
  switch (reason) {
    case FallbackReason::NotUtf8: return CliText("quarrow-cli", "it is not UTF-8");
    case FallbackReason::Empty: return CliText("quarrow-cli", "it is empty");
    case FallbackReason::DotName: return CliText("quarrow-cli", "it is \".\" or \"..\"");
    case FallbackReason::Hidden: return CliText("quarrow-cli", "it begins with a dot");
    case FallbackReason::Control: return CliText("quarrow-cli", "it holds a control character");
    case FallbackReason::Bidi: return CliText("quarrow-cli", "it holds a character that turns the writing direction");
    case FallbackReason::TooLong: return CliText("quarrow-cli", "it is longer than the file system allows");
    case FallbackReason::None: break;
  }
  return {};
}

std::string FileSaveErrorText(const pictures::FileSaveResult& failed) {
  using pictures::FileSaveError;
  const std::string at = Quoted(failed.path);
  switch (failed.error) {
    case FileSaveError::Exists:
      return Fill(CliText("quarrow-cli", "%1 is already there and is left as it is (--force replaces a regular file)"), at);
    case FileSaveError::NotARegularFile:
      return Fill(CliText("quarrow-cli", "%1 is a link, a folder or another special file, and is left as it is"), at);
    case FileSaveError::NoFolder:
      return WithReason(CliText("quarrow-cli", "cannot open the folder to save the hidden file in"), failed.cause);
    case FileSaveError::VerifyFailed:
      return Fill(CliText("quarrow-cli", "the hidden file did not read back the same from %1; it was not kept"), at);
    case FileSaveError::BadName:
    case FileSaveError::CannotWrite:
    case FileSaveError::None:
      break;
  }
  return WithReason(Fill(CliText("quarrow-cli", "cannot save the hidden file as %1"), at), failed.cause);
}

std::optional<operations::ChosenFile> TerminalServices::FileToHide() {
  if (!payload_) return std::nullopt;
  return payload_->Chosen();
}

std::optional<std::string> TerminalServices::ReadFileToHide(std::int64_t max_bytes) {
  if (!payload_) return std::nullopt;
  std::optional<std::string> bytes = payload_->Read(max_bytes, reporter_);
  if (!bytes) file_status_ = ExitStatus::FileError;
  return bytes;
}

operations::FileDelivery TerminalServices::DeliverFile(const operations::SafeName& name, std::string_view bytes) {
  using operations::StoredNameOutcome;
  operations::SafeName use = name;
  pictures::FileSaveResult saved = pictures::SaveFileInto(output_dir_, use.name, bytes, force_);
  // A name the file system finds too long (some allow fewer than 255
  // bytes) falls back too.
  if (saved.error == pictures::FileSaveError::CannotWrite && saved.cause == ENAMETOOLONG &&
      use.outcome != StoredNameOutcome::FellBack) {
    use = operations::FallbackName(operations::FallbackReason::TooLong);
    saved = pictures::SaveFileInto(output_dir_, use.name, bytes, force_);
  }
  // Told even when quiet: the file is not under the name it was hidden as.
  if (use.outcome == StoredNameOutcome::FellBack) {
    reporter_.Error(Fill(CliText("quarrow-cli", "the hidden file's stored name cannot be used (%1); it is saved as \"quarrow-file\""),
                         FallbackReasonText(use.reason)));
  } else if (use.outcome == StoredNameOutcome::PathDropped) {
    reporter_.Error(CliText("quarrow-cli", "the hidden file's stored name held folders; only its last part is used"));
  }
  if (!saved.ok()) {
    reporter_.Error(FileSaveErrorText(saved));
    file_status_ = ExitStatus::FileError;
    return operations::FileDelivery::Failed;
  }
  successes_.push_back(Fill(CliText("quarrow-cli", "saved the hidden file as %1"), saved.path));
  return operations::FileDelivery::Saved;
}

}  // namespace quarrow::cli
