#include "codec/CostMap.h"

#include <gtest/gtest.h>

namespace {}  // namespace
