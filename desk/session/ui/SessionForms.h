#pragma once

#include "core/ui/FormServices.h"

namespace desk {

// Registers the session room's forms with the main window: the roll
// management TFrm_Invoice (the menu, the voiding form and the collector
// session open it). It works over the collector session; without one the
// name stays taken by an empty window of that name.
void RegisterSessionForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
