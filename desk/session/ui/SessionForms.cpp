/*
 * Puts one builder into the form registry; it holds a copy of the services, so a Session assigned
 * to the caller's services later is not seen.
 */
#include "session/ui/SessionForms.h"

#include <QDialog>

#include "session/ui/FrmInvoice.h"

namespace desk {

void RegisterSessionForms(FormRegistry& forms, const FormServices& services) {
  forms["TFrm_Invoice"] = [services]() -> std::unique_ptr<QDialog> {
    if (services.Session != nullptr) return std::make_unique<TFrm_Invoice>(services);
    auto standIn = std::make_unique<QDialog>();
    standIn->setObjectName("TFrm_Invoice");
    return standIn;
  };
}

}  // namespace desk
