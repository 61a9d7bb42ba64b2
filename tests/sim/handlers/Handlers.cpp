#include "CollectorSim.h"

namespace k7sim {

void RegisterLinkHandlers(CollectorSim& sim);
void RegisterIssueHandlers(CollectorSim& sim);
void RegisterTaxControlHandlers(CollectorSim& sim);
void RegisterDeviceHandlers(CollectorSim& sim);

void RegisterHandlers(CollectorSim& sim) {
  RegisterLinkHandlers(sim);
  RegisterIssueHandlers(sim);
  RegisterTaxControlHandlers(sim);
  // Last: two of its codes are shared with another family and hand off to
  // the handler registered before them.
  RegisterDeviceHandlers(sim);
}

}  // namespace k7sim
