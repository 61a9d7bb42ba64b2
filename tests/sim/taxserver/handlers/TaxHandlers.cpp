#include "TaxBusinessState.h"
#include "TaxServerSim.h"

namespace k7sim {

// Each business command family registers its handlers here, one source file
// per family beside this one. A command without a handler is answered with
// the refusal code "67".
std::shared_ptr<TaxBusinessState> RegisterTaxHandlers(TaxServerSim& sim) { return RegisterBusinessHandlers(sim); }

}  // namespace k7sim
