#pragma once

#include <chrono>
#include <cmath>

#include "core/SystemClock.h"

namespace k7test {

// A computer clock that stands at one moment, for a test to give the
// program (DeskServices::SetClock, FormServices::Clock) and to read itself:
// both then see one day however long the test runs, across midnight too. It
// may not be set, as a desktop's clock usually may not.
class HeldClock : public desk::SystemClock {
 public:
  explicit HeldClock(TDateTime at) : m_at(at) {}
  TDateTime Now() override { return m_at; }
  bool SetLocalTime(TDateTime) override { return false; }

 private:
  TDateTime m_at;
};

// Noon of the computer's day as the test starts: far from either midnight.
inline TDateTime NoonOfToday() { return std::floor(desk::HostClock().Now()) + 0.5; }

// The same moment as a civil time without zone, as the collector simulator
// keeps its clock.
inline std::chrono::sys_seconds SimTimeOf(TDateTime value) {
  constexpr double kUnixEpochDays = 25569.0;  // 1 January 1970
  return std::chrono::sys_seconds{std::chrono::seconds{std::llround((value - kUnixEpochDays) * 86400.0)}};
}

}  // namespace k7test
