#pragma once

#include "core/ui/FormServices.h"

namespace desk {

// Registers the print room's forms with the main window: the print setup
// (TFrm_PrintSetup), which the printer command and the entry forms'
// print-setup button open.
void RegisterPrintForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
