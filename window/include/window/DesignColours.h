#pragma once
// The design's colours, each defined once. The background is also the
// colour that transparent pixels of a loaded picture are composited over,
// so it comes from the picture files.

#include <QColor>

#include "pictures/LoadPicture.h"

namespace quarrow::window {

// 0xFFC0C0 in the design's blue-green-red notation: the window, the viewport
// and a pressed command.
inline QColor BackgroundColour() { return QColor::fromRgb(pictures::kBackground); }
// 0xFF8080: the command strip at rest and the text boxes.
inline QColor StripColour() { return QColor(128, 128, 255); }
// 0x400000: the text in the boxes and the drawn pointer's ink.
inline QColor DarkTextColour() { return QColor(0, 0, 64); }
// 0x800000: the labels.
inline QColor LabelTextColour() { return QColor(0, 0, 128); }

}  // namespace quarrow::window
