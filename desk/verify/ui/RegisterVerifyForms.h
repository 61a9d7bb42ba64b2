#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/ui/FormServices.h"

namespace desk {

class CollectorSession;
class InvoiceUploader;
class TaxBusiness;
class TDm_Tax;

// Registers the verification room's forms with the main window: the online
// verification TFrm_InvInfo (the menu, the entry forms' "验 旧" and the
// declaration hub open it) and the restored collector's TFrm_BKInvInfo. They
// need the collector session; without one nothing is registered. The data
// root gets its verification sheet layout when it has none.
void RegisterVerifyForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
