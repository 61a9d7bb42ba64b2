/*
 * Answers command 0x00 and counts each call on the device.
 */
#include "CollectorSim.h"

namespace k7sim {

void RegisterLinkHandlers(CollectorSim& sim) {
  sim.On(0x00, [](const Request&, SimDevice& device) {
    ++device.handshakes;
    return Reply::Ok();
  });
}

}  // namespace k7sim
