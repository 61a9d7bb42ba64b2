#pragma once

#include "K7K8Link.h"

// The computer's own clock as the workstation reads and sets it. A desktop
// process may usually not set the system clock; the layer then answers
// false and the clock stays as it is.
namespace desk {

class SystemClock {
 public:
  virtual ~SystemClock() = default;
  // The local date and time (days since 30 December 1899).
  virtual TDateTime Now() = 0;
  // Sets the local time; false when the system refused (nothing changed).
  virtual bool SetLocalTime(TDateTime value) = 0;
};

// The host's clock through the C library.
class HostClock : public SystemClock {
 public:
  TDateTime Now() override;
  bool SetLocalTime(TDateTime value) override;
};

// `clock`, or the host's clock where a caller has none.
SystemClock& ClockOrHost(SystemClock* clock);

}  // namespace desk
