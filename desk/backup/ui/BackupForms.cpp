#include "backup/ui/BackupForms.h"

#include "backup/ui/FrmBackUp.h"
#include "core/SessionState.h"

namespace desk {

void RegisterBackupForms(RoomFormRegistry& forms, TDm_Tax& dm, SessionState& state, std::function<void()> endProgram) {
  forms["TFrm_BackUp"] = [&dm, &state, endProgram] {
    return std::unique_ptr<QDialog>(new TFrm_BackUp(dm, state.taxpayer.BackupDir, endProgram));
  };
}

}  // namespace desk
