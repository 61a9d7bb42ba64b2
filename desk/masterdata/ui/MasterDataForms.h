#pragma once

#include "core/ui/FormServices.h"

namespace desk {

// Registers the master-data room's forms with the main window: the currency
// list (TFrm_BZInfo), the common information lists (TFrm_AllInfo) and the
// product catalogue (TFrm_ProdItem).
void RegisterMasterDataForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
