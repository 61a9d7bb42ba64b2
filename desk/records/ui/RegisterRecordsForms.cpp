#include "records/ui/RegisterRecordsForms.h"

#include "records/ui/FrmQueryForms.h"
#include "records/ui/FrmRecordDtl.h"

namespace desk {

namespace {

void Register(RecordsFormRegistry& forms, TDm_Tax& dm, SessionState& state, CollectorSession* session,
                          const std::string& dataRoot, std::function<bool(const std::string&)> openForm) {
  if (session == nullptr) return;
  forms["TFrm_RecordDTL"] = [&dm, &state, session, dataRoot, openForm] {
    auto form = std::make_unique<TFrm_RecordDTL>(dm, state, *session, dataRoot);
    form->SetOpenForm(openForm);
    return std::unique_ptr<QDialog>(std::move(form));
  };
  forms["TFrm_DayRecord"] = [&dm, &state, session, dataRoot] {
    return std::unique_ptr<QDialog>(new TFrm_DayRecord(dm, state, *session, dataRoot));
  };
  forms["TFrm_QueryInvoice"] = [&dm, &state, dataRoot] {
    return std::unique_ptr<QDialog>(new TFrm_QueryInvoice(dm, state, dataRoot));
  };
  forms["TFrm_QueryDEPT"] = [&dm, &state, dataRoot] {
    return std::unique_ptr<QDialog>(new TFrm_QueryDEPT(dm, state, dataRoot));
  };
  forms["TFrm_QueryPLU"] = [&dm, &state, dataRoot] {
    return std::unique_ptr<QDialog>(new TFrm_QueryPLU(dm, state, dataRoot));
  };
}

}  // namespace

void RegisterRecordsForms(RecordsFormRegistry& forms, const FormServices& services) {
  if (services.Session == nullptr) return;
  Register(forms, *services.Dm, *services.State, services.Session, services.DataRoot, services.OpenForm);
}

}  // namespace desk
