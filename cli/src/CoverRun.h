#pragma once
// The run over a cover, which both ways of working on a picture share (a BMP
// cover's own bytes and the decoded picture), and the steps it takes:
// reading the message, the file to hide and the password. Each reports its
// own failure on the reporter.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FilePayload.h"
#include "cli/Arguments.h"
#include "cli/Input.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalServices.h"
#include "pictures/SavePicture.h"

namespace quarrow::cli {

enum class Reading { Message, Password };

// The text of a failure to read the message or the password from path, with
// the system's reason as its last line when there is one.
std::string ReadErrorText(const ReadResult& result, Reading what, const std::string& path);

// The password from where the plan says; the error is already reported when
// the result is not None.
ReadError TakePassword(const Arguments& a, const InputPlan& plan, Reporter& reporter, Secret& password);

// The characters a message may have in a picture of pixels pixels; for a
// sealed message (a.seal), the UTF-8 bytes its seal leaves.
std::int64_t CapacityFor(const Arguments& a, std::int64_t pixels);

// hide: the message from where the plan says, with the program's line
// breaks, refused by its size first: no more is read than a message of room
// characters (UTF-8 bytes when sealed) can take. Nothing, the error reported and its exit status in
// failure (Refused for a message too long, FileError for one that cannot be
// read), otherwise.
std::optional<std::string> TakeMessage(const Arguments& a, const InputPlan& plan, Reporter& reporter,
                                       std::int64_t room, ExitStatus& failure);

// hide --file: the file a.payload_file names, opened, and refused from its
// size alone when it is larger than a picture of pixels pixels can take (the
// same rule Hide applies before it reads a byte). Nothing, the error reported
// and its exit code in code, otherwise.
std::unique_ptr<PayloadFile> TakePayloadFile(const Arguments& a, std::int64_t pixels, Reporter& reporter, int& code);

// What one way of working on a cover does around the run both share.
struct CoverSteps {
  // hide: the message, when it was taken before the cover was worked on
  // (refused by the size its header gives); else the run takes it.
  std::optional<std::string> message;
  // hide --file: the file, when it was opened and measured against the size
  // the header gives; else the run opens it.
  std::unique_ptr<PayloadFile> payload;
  // hide, once the message is taken: where the picture will be saved.
  std::function<void(const QByteArray& output_path)> will_save_to;
  // After the operation: a failure of the cover itself in the middle of the
  // run, reported, with its exit code; nothing when the cover held.
  std::function<std::optional<int>()> cover_failure;
  // hide: writes the picture to output_path.
  std::function<pictures::SaveResult(const QByteArray& output_path)> save;
};

// The rest of a run over surface (outliving the call):
// capacity printed, or the message and password taken, Hide or UnHide run,
// and the picture saved or the message written to standard output. The
// exit code; every failure is reported.
int RunOnCover(const Arguments& a, const InputPlan& plan, Reporter& reporter, operations::PictureSurface& surface,
               const QByteArray& output_path, CoverSteps& steps);

}  // namespace quarrow::cli
