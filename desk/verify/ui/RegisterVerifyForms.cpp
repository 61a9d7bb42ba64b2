#include "verify/ui/RegisterVerifyForms.h"

#include "verify/VerifySheet.h"
#include "verify/ui/FrmInvInfo.h"

namespace desk {

namespace {

void Register(VerifyFormRegistry& forms, TDm_Tax& dm, CollectorSession* session, TaxBusiness& business,
              InvoiceUploader* uploader, const std::string& dataRoot) {
  if (session == nullptr) return;
  EnsureVerifySheetFile(dataRoot);
  forms["TFrm_InvInfo"] = [&dm, session, &business, uploader, dataRoot] {
    return std::unique_ptr<QDialog>(new TFrm_InvInfo(dm, *session, business, uploader, dataRoot));
  };
  forms["TFrm_BKInvInfo"] = [&dm, session, &business, dataRoot] {
    return std::unique_ptr<QDialog>(new TFrm_BKInvInfo(dm, *session, business, dataRoot));
  };
}

}  // namespace

void RegisterVerifyForms(VerifyFormRegistry& forms, const FormServices& services) {
  Register(forms, *services.Dm, services.Session, *services.Business, services.Uploader, services.DataRoot);
}

}  // namespace desk
