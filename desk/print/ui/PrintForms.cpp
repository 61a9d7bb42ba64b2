/*
 * Registers a factory that builds a new dialog on each call from its own copy of `services`.
 */
#include "print/ui/PrintForms.h"

#include <QDialog>

#include "print/ui/FrmPrintSetup.h"

namespace desk {

void RegisterPrintForms(FormRegistry& forms, const FormServices& services) {
  forms["TFrm_PrintSetup"] = [services]() -> std::unique_ptr<QDialog> {
    return std::make_unique<TFrm_PrintSetup>(services);
  };
}

}  // namespace desk
