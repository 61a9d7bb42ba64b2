/*
 * Adds to the form registry a factory that builds a new backup dialog on each call.
 */
#include "backup/ui/BackupForms.h"

#include "backup/ui/FrmBackUp.h"
#include "core/SessionState.h"

namespace desk {

void RegisterBackupForms(FormRegistry& forms, const FormServices& services) {
  forms["TFrm_BackUp"] = [services] { return std::unique_ptr<QDialog>(new TFrm_BackUp(services)); };
}

}  // namespace desk
