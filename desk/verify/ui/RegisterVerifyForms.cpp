/*
 * Puts two factories into the form registry, each with its own copy of the services, so that it
 * can run after this call has returned.
 */
#include "verify/ui/RegisterVerifyForms.h"

#include "verify/VerifySheet.h"
#include "verify/ui/FrmInvInfo.h"

namespace desk {

void RegisterVerifyForms(FormRegistry& forms, const FormServices& services) {
  if (services.Session == nullptr) return;
  EnsureVerifySheetFile(services.DataRoot);
  forms["TFrm_InvInfo"] = [services] { return std::unique_ptr<QDialog>(new TFrm_InvInfo(services)); };
  forms["TFrm_BKInvInfo"] = [services] { return std::unique_ptr<QDialog>(new TFrm_BKInvInfo(services)); };
}

}  // namespace desk
