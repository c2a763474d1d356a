#pragma once
// What assistive technology sees of the message box: an editable, multi-line
// text with its cursor and selection, offsets counted as document positions
// (each line break one character, read as "\n").

namespace quarrow::window {

// Registers the message box's accessible interface with Qt, once.
void InstallMessageEditorAccessibility();

}  // namespace quarrow::window
