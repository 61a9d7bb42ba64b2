/*
 * Fills the main window's form registry with one factory per records form, keyed by class name;
 * each factory builds a new dialog when it is called and holds its own copy of the services, not
 * the caller's reference.
 */
#include "records/ui/RegisterRecordsForms.h"

#include "records/ui/FrmQueryForms.h"
#include "records/ui/FrmRecordDtl.h"

namespace desk {

void RegisterRecordsForms(FormRegistry& forms, const FormServices& services) {
  if (services.Session == nullptr) return;
  forms["TFrm_RecordDTL"] = [services] { return std::unique_ptr<QDialog>(new TFrm_RecordDTL(services)); };
  forms["TFrm_DayRecord"] = [services] { return std::unique_ptr<QDialog>(new TFrm_DayRecord(services)); };
  forms["TFrm_QueryInvoice"] = [services] { return std::unique_ptr<QDialog>(new TFrm_QueryInvoice(services)); };
  forms["TFrm_QueryDEPT"] = [services] { return std::unique_ptr<QDialog>(new TFrm_QueryDEPT(services)); };
  forms["TFrm_QueryPLU"] = [services] { return std::unique_ptr<QDialog>(new TFrm_QueryPLU(services)); };
}

}  // namespace desk
