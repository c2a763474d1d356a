#include "window/Viewport.h"

// Placeholder until the viewport lands.
namespace quarrow::window {
Viewport::Viewport(QWidget* parent) : QFrame(parent) {}
Viewport::~Viewport() = default;
}  // namespace quarrow::window
