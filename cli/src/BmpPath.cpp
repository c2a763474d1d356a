#include "BmpPath.h"

#include <unistd.h>

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "RunSteps.h"
#include "cli/Text.h"
#include "operations/Operations.h"
#include "pictures/BmpCarrier.h"
#include "pictures/PictureFiles.h"
#include "pictures/SavePicture.h"

namespace quarrow::cli {

namespace {

// A read of the cover that failed in the middle of a run: the surface's fault
// has been told as the run's unexpected failure; this says what it was, with
// the system's reason when there is one (a file cut meanwhile has none).
int ReportReadFailure(const pictures::BmpCarrier& carrier, Reporter& reporter) {
  pictures::LoadedPicture failed;
  failed.error = pictures::LoadError::Undecodable;
  std::string text = pictures::LoadErrorText(failed);
  if (carrier.ReadFailure() > 0) {
    text += "\r\n" + Fill(CliText("quarrow-cli", "Reason : %1."), std::strerror(carrier.ReadFailure()));
  }
  reporter.Error(text);
  return Code(ExitStatus::FileError);
}

}  // namespace

std::optional<int> RunBmpPath(const Arguments& a, const InputPlan& plan, Reporter& reporter,
                              const QByteArray& output_path) {
  if (a.verb == Verb::Hide && pictures::SaveTypeForName(output_path) != pictures::SaveType::Bmp) return std::nullopt;
  std::unique_ptr<pictures::BmpCarrier> carrier = pictures::BmpCarrier::Open(a.picture);
  if (!carrier) return std::nullopt;
  const std::int64_t capacity = CapacityFor(a, carrier->PixelCount());

  if (a.verb == Verb::Capacity) {
    return WriteAll(STDOUT_FILENO, std::to_string(capacity) + "\n") ? Code(ExitStatus::Success)
                                                                    : Code(ExitStatus::FileError);
  }

  std::string message;
  if (a.verb == Verb::Hide) {
    ExitStatus failure = ExitStatus::Success;
    std::optional<std::string> taken = TakeMessage(a, plan, reporter, capacity, failure);
    if (!taken) return Code(failure);
    message = std::move(*taken);
    carrier->SaveTo(output_path);
  }

  // From here on the password is in memory, here and in the copies the
  // operations take.
  KeepSecretsOutOfDumps();

  TerminalServices services(*carrier, std::move(message), a.seal, reporter,
                            a.verb == Verb::Hide ? CliText("quarrow-cli", "hiding") : CliText("quarrow-cli", "unhiding"));
  if (TakePassword(a, plan, reporter, services.Password()) != ReadError::None) return Code(ExitStatus::FileError);

  operations::Operations operations(services);
  if (a.verb == Verb::Hide) {
    operations.HideMessage();
  } else {
    operations.UnhideMessage();
  }
  services.Password().Clear();
  if (carrier->ReadFailure() != 0) return ReportReadFailure(*carrier, reporter);
  if (const ExitStatus status = services.Status(); status != ExitStatus::Success) return Code(status);

  if (a.verb == Verb::Hide) {
    if (const pictures::SaveResult saved = carrier->Commit(); !saved.ok()) {
      reporter.Error(pictures::SaveErrorText(saved));
      return Code(ExitStatus::FileError);
    }
    services.ReportSuccesses();
    reporter.Success(pictures::SavedText(output_path));
    return Code(ExitStatus::Success);
  }

  const std::string& found = services.Message();
  if (!WriteAll(STDOUT_FILENO, a.lf ? ToLfLineBreaks(found) : found)) {
    reporter.Error(CliText("quarrow-cli", "cannot write the message to standard output"));
    return Code(ExitStatus::FileError);
  }
  services.ReportSuccesses();
  return Code(ExitStatus::Success);
}

}  // namespace quarrow::cli
