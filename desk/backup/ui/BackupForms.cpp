#include "backup/ui/BackupForms.h"

#include "backup/ui/FrmBackUp.h"
#include "core/SessionState.h"

namespace desk {

void RegisterBackupForms(RoomFormRegistry& forms, const FormServices& services) {
  TDm_Tax& dm = *services.Dm;
  SessionState& state = *services.State;
  const std::function<void()> endProgram = services.EndProgram;
  forms["TFrm_BackUp"] = [&dm, &state, endProgram] {
    return std::unique_ptr<QDialog>(new TFrm_BackUp(dm, state.taxpayer.BackupDir, endProgram));
  };
}

}  // namespace desk
