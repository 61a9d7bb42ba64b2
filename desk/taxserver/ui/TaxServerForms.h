#pragma once

#include "core/ui/FormServices.h"

namespace desk {

// Registers the tax-server room's forms with the main window: the invoice
// authenticity check Tfrm_CheckInv. It asks the tax server, so the window
// registers it only where it has one.
void RegisterTaxServerForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
