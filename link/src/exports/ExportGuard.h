#pragma once

#include <type_traits>

#include "K7K8LinkStatus.h"

// Runs an export's body so that no exception crosses the library boundary:
// anything thrown inside answers `onThrow`, kNoAnswer unless the export
// answers in another form.
template <typename Body, typename Result = std::invoke_result_t<Body&>>
Result Guarded(Body&& body, Result onThrow = Result(k7link::kNoAnswer)) {
  try {
    return body();
  } catch (...) {
    return onThrow;
  }
}
