#pragma once
// What assistive technology sees of the main window, beyond what Qt gives
// each widget by itself:
// - Form1 is a frame (a window with its title), so a screen reader takes
//   it for the active window and follows the focus inside it; decoration
//   (the banner, the strip's rectangles, focus marks) is not in its tree.
// - Picture1 is an image named by the picture, its size and its zoom, and
//   described by its keys; its children are its scroll bars.
// - txtPassword is a password text that never gives away a character
//   (PasswordBox.h): Qt's own line edit sends the typed characters in its
//   text-change events, so every event from the box is rewritten with
//   masks before it reaches the bus.
// - Announcer is a notification: showing it makes a screen reader speak
//   its name.

namespace quarrow::window {

// Registers the window's accessible interfaces and the password's event
// filter with Qt, once; later calls do nothing.
void InstallWindowAccessibility();

}  // namespace quarrow::window
