#pragma once

#include "core/SessionState.h"

namespace desk {

// CollectorCommType before the link kind was found.
constexpr int kCommTypeUnknown = 99;

}  // namespace desk
