/*
 * Fills the form registry with makers, keyed by class name, that build a new dialog per call.
 */
#include "masterdata/ui/MasterDataForms.h"

#include "masterdata/ui/FrmAllInfo.h"
#include "masterdata/ui/FrmBZInfo.h"
#include "masterdata/ui/FrmProdItem.h"

namespace desk {

// Each maker holds its own copy of services, so the caller's object may go away before a form is
// opened.
void RegisterMasterDataForms(FormRegistry& forms, const FormServices& services) {
  forms["TFrm_BZInfo"] = [services] { return std::unique_ptr<QDialog>(new TFrm_BZInfo(services)); };
  forms["TFrm_AllInfo"] = [services] { return std::unique_ptr<QDialog>(new TFrm_AllInfo(services)); };
  forms["TFrm_ProdItem"] = [services] { return std::unique_ptr<QDialog>(new TFrm_ProdItem(services)); };
}

}  // namespace desk
