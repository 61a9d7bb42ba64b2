#include "CollectorSim.h"

namespace k7sim {

void RegisterLinkHandlers(CollectorSim& sim);
void RegisterTaxControlHandlers(CollectorSim& sim);

void RegisterHandlers(CollectorSim& sim) {
  RegisterLinkHandlers(sim);
  RegisterTaxControlHandlers(sim);
}

}  // namespace k7sim
