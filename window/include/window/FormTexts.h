#pragma once
// The main window's own texts; the notices of Hide and UnHide have theirs in
// operations/Notices.h, the picture files' in pictures/PictureFiles.h. Line
// breaks are CR LF.

#include <QString>
#include <cstdint>

namespace quarrow::window {

QString CaptionText();         // the window's title
QString AboutText();           // the About box, beginning with an empty line
QString AboutTitle();          // "About !"
QString FarewellText();        // shown when the window unloads
QString ProductTitle();        // "Quarrow !": outcomes
QString ErrorTitle();          // "Error !": failures
QString NoPictureText();       // lblTotalChar before the first load
QString CapacityText(std::int64_t capacity);  // lblTotalChar after a load
QString LengthLabelText();     // lblTextLength before the first change
QString LengthText(std::int64_t length);      // lblTextLength after a change

QString OpenDialogTitle();
QString OpenDialogFilter();
QString SaveDialogTitle();
QString SaveDialogFilter();

}  // namespace quarrow::window
