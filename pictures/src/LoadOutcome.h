#pragma once
// Failed loads as values, for the load steps.

#include <cerrno>
#include <utility>

#include "pictures/LoadPicture.h"

namespace quarrow::pictures {

inline LoadedPicture FailedLoad(LoadError error, LoadCause cause, QSize size = {}) {
  LoadedPicture failed;
  failed.error = error;
  failed.size = size;
  failed.cause = std::move(cause);
  return failed;
}

inline LoadCause SystemCause(int error) { return {LoadCause::Kind::System, error, 0, {}}; }

}  // namespace quarrow::pictures
