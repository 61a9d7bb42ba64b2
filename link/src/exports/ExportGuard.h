#pragma once

#include <cstdint>
#include <type_traits>

#include "K7K8LinkStatus.h"
#include "commands/CommandRun.h"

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

// An export whose command carries no data and whose answer fills nothing.
inline int RunPlain(uint8_t cmd) {
  return Guarded([&] { return k7cmd::RunRequest(k7cmd::CmdRequest{cmd, ""}); });
}
