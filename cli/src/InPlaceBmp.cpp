#include "InPlaceBmp.h"

#include <unistd.h>

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <string>

#include "CoverRun.h"
#include "operations/Operations.h"
#include "pictures/BmpCarrier.h"
#include "pictures/LoadPicture.h"
#include "pictures/SavePicture.h"

namespace quarrow::cli {

namespace {

// A read of the cover that failed in the middle of a run: the surface's fault
// has been told as the run's unexpected failure; this says what it was, with
// the system's reason when there is one (a file cut meanwhile has none).
int ReportReadFailure(const pictures::BmpCarrier& carrier, Reporter& reporter) {
  pictures::LoadCause cause;
  if (carrier.ReadFailure() > 0) cause = {pictures::LoadCause::Kind::System, carrier.ReadFailure(), 0, {}};
  reporter.Error(pictures::LoadErrorText(cause));
  return Code(ExitStatus::FileError);
}

}  // namespace

std::optional<int> RunInPlaceBmp(const Arguments& a, const InputPlan& plan, Reporter& reporter,
                                 const QByteArray& output_path) {
  if (a.verb == Verb::Hide && pictures::SaveTypeForName(output_path) != pictures::SaveType::Bmp) return std::nullopt;
  std::unique_ptr<pictures::BmpCarrier> carrier = pictures::BmpCarrier::Open(a.picture);
  if (!carrier) return std::nullopt;
  pictures::BmpCarrier& cover = *carrier;
  CoverSteps steps;
  steps.will_save_to = [&cover](const QByteArray& path) { cover.SaveTo(path); };
  steps.cover_failure = [&cover, &reporter]() -> std::optional<int> {
    if (cover.ReadFailure() == 0) return std::nullopt;
    return ReportReadFailure(cover, reporter);
  };
  steps.save = [&cover](const QByteArray&) { return cover.Commit(); };
  return RunOnCover(a, plan, reporter, cover, output_path, steps);
}

}  // namespace quarrow::cli
