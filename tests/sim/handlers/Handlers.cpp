#include "CollectorSim.h"

namespace k7sim {

void RegisterLinkHandlers(CollectorSim& sim);
void RegisterDeviceHandlers(CollectorSim& sim);

void RegisterHandlers(CollectorSim& sim) {
  RegisterLinkHandlers(sim);
  RegisterDeviceHandlers(sim);
}

}  // namespace k7sim
