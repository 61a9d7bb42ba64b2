#pragma once

#include "core/ui/FormServices.h"

namespace desk {

// Registers the issue room's forms with the main window: the void form
// TFrm_FeiPiao, where the program has its collector session (without one
// voiding is not offered at all).
void RegisterIssueForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
