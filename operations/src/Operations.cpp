#include "operations/Operations.h"

namespace quarrow::operations {

void StepProgress(ProgressBarState&, WindowServices&) {}
void Operations::HideMessage() {}
void Operations::UnhideMessage() {}

}  // namespace quarrow::operations
