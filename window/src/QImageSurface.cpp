#include "window/QImageSurface.h"

// Implementation under way.
