#pragma once

#include <cstdint>

namespace desk {

// A rate or a quantity that multiplies or divides money, held as the digits
// it was written with, never as a binary fraction: 3.5 is {35, 1}. Parsed,
// written and computed with by core/Money.h.
struct Decimal {
  int64_t digits = 0;  // the value times 10^scale, with its sign
  int scale = 0;       // digits after the point
};

}  // namespace desk
