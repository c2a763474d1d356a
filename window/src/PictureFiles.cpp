#include "window/PictureFiles.h"

// Implementation under way.
