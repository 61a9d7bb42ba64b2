#include "core/SystemClock.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace desk {

namespace {

// Days from 30 December 1899 to 1 January 1970.
constexpr double kUnixEpochDays = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

TDateTime HostClock::Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  const time_t seconds = now.tv_sec;
  ::localtime_r(&seconds, &local);
  // The local wall clock, as the collector's clock is compared with it.
  const double localSeconds =
      static_cast<double>(seconds) + static_cast<double>(local.tm_gmtoff) + static_cast<double>(now.tv_nsec) / 1e9;
  return kUnixEpochDays + localSeconds / kSecondsPerDay;
}

bool HostClock::SetLocalTime(TDateTime value) {
  // Test runs set K7_HOST_CLOCK_FIXED: a workstation under test, often run as
  // root against a simulator's clock, must never move the machine's clock.
  // The layer then answers as a desktop that may not set it.
  const char* fixed = std::getenv("K7_HOST_CLOCK_FIXED");
  if (fixed != nullptr && *fixed != '\0') return false;
  const double localSeconds = std::floor((value - kUnixEpochDays) * kSecondsPerDay + 0.5);
  std::tm wall{};
  const time_t asUtc = static_cast<time_t>(localSeconds);
  ::gmtime_r(&asUtc, &wall);
  wall.tm_isdst = -1;
  const time_t target = ::mktime(&wall);
  if (target == static_cast<time_t>(-1)) return false;
  const timespec set{target, 0};
  return ::clock_settime(CLOCK_REALTIME, &set) == 0;
}

SystemClock& ClockOrHost(SystemClock* clock) {
  static HostClock host;  // keeps no state: one serves every caller
  return clock != nullptr ? *clock : host;
}

}  // namespace desk
