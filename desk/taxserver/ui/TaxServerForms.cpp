/*
 * Registers a factory that builds the invoice check dialog on demand from its own copy of
 * services.
 */
#include "taxserver/ui/TaxServerForms.h"

#include "taxserver/ui/FrmCheckInv.h"

namespace desk {

void RegisterTaxServerForms(FormRegistry& forms, const FormServices& services) {
  forms["Tfrm_CheckInv"] = [services] { return std::unique_ptr<QDialog>(new Tfrm_CheckInv(services)); };
}

}  // namespace desk
