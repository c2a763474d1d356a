#pragma once
// Hide and UnHide, run to completion inside the command that starts them.
//
// Hide: checks the fields, the characters, the picture and its size, then
// writes the framed message shifted by the password key into the surface,
// one pixel triple per character, stepping the progress bar after each.
// UnHide: checks the password and its characters and the picture, then reads
// triples in pixel order until the framed text's end marker, and puts the
// message into the message box. Both report every outcome by a box.

#include "operations/WindowServices.h"

namespace quarrow::operations {

// Advances the progress bar by one while value < max, then pumps the window's
// events when the value, rounded half to even, is a multiple of 100.
void StepProgress(ProgressBarState& progress, WindowServices& services);

class Operations {
 public:
  explicit Operations(WindowServices& services) : services_(services) {}

  void HideMessage();
  void UnhideMessage();

  // True from the start of a Hide or UnHide walk to its end: commands chosen
  // meanwhile (in an event pump) are to be refused, and a nested Hide or
  // UnHide returns at once without doing anything.
  bool RunUnderWay() const { return run_under_way_; }
  // Makes the walk under way stop at its next event pump, silently: nothing
  // more is written, read or shown. For Exit and the close box during a run.
  void AbandonRun() { abandoned_ = true; }

 private:
  WindowServices& services_;
  bool run_under_way_ = false;
  bool abandoned_ = false;
};

}  // namespace quarrow::operations
