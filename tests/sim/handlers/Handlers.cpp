#include "CollectorSim.h"

namespace k7sim {

void RegisterLinkHandlers(CollectorSim& sim);

void RegisterHandlers(CollectorSim& sim) {
  RegisterLinkHandlers(sim);
}

}  // namespace k7sim
