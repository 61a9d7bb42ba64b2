#include "CollectorSim.h"

namespace k7sim {

void RegisterLinkHandlers(CollectorSim& sim);
void RegisterIssueHandlers(CollectorSim& sim);

void RegisterHandlers(CollectorSim& sim) {
  RegisterLinkHandlers(sim);
  RegisterIssueHandlers(sim);
}

}  // namespace k7sim
