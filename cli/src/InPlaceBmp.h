#pragma once
// quarrow-cli's way for BMP covers that can be worked on in place: the
// pictures' own bytes are read and copied, never decoded.

#include <QByteArray>
#include <optional>

#include "cli/Arguments.h"
#include "cli/TerminalServices.h"

namespace quarrow::cli {

// Runs capacity, hide or unhide on the cover's bytes when the cover is a BMP
// that pictures::BmpCarrier can work on and, for hide, output_path (the
// name's bytes) names a BMP; gives the exit status. Nothing, having read
// and written nothing but the cover's header, for every other cover or
// output: the decoding path then takes them. Messages, checks, exit statuses and the saved picture's
// pixels are those of the decoding path.
std::optional<int> RunInPlaceBmp(const Arguments& a, const InputPlan& plan, Reporter& reporter,
                                 const QByteArray& output_path);

}  // namespace quarrow::cli
