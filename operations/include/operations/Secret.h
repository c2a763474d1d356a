#pragma once
// The secret-buffer type and the wipe (codec/Secret.h) as the window and
// quarrow-cli hold a password: the services hand it to the operations in a
// Secret.

#include "codec/Secret.h"

namespace quarrow::operations {

using codec::Secret;
using codec::Wipe;

}  // namespace quarrow::operations
