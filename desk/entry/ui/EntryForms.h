#pragma once

#include "core/ui/FormServices.h"

namespace desk {

// Registers the entry room's forms with the main window: the entry form of
// the general invoice and of each family (TFrm_ServInvZMTY, TFrm_ServInvZMSG,
// TFrm_ServInvZMHW, TFrm_ServInvZMJDC, TFrm_ServInvZMESC) and the trade-type
// chooser TFrm_SelectType, unless another room registered one already.
// An entry form's buttons open the main window's forms other than itself;
// after the roll form it asks OpenEntryForm for the form of the (possibly
// changed) trade type.
void RegisterEntryForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
