#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "time/DateTime.h"

namespace desk {

// The day of a date-time as the stores compare dates: "yyyy-mm-dd".
inline std::string IsoDay(TDateTime t) {
  int y = 0, m = 0, d = 0;
  base::time::DecodeDate(std::floor(t), y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

}  // namespace desk
