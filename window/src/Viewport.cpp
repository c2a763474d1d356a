#include "window/Viewport.h"

// Implementation under way.
