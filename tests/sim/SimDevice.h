#pragma once

#include <cstdint>
#include <string>

namespace k7sim {

// What the simulated collector remembers between commands. Each command
// family keeps its own part here.
struct SimDevice {
  std::string softVersion = "1060";
  uint32_t handshakes = 0;
};

}  // namespace k7sim
