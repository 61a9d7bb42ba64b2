// Shows the backup form, the link settings dialog and the about box on the X
// display named by DISPLAY and photographs each with ImageMagick's import.
// Usage: backup_screenshots <data dir> <backup.png> <commset.png> <about.png>.
// Exit 0 when all pictures were written; 2 when the display's fonts cannot
// show the Chinese captions.
#include <QApplication>

#include <cstdlib>
#include <string>

#include "../support/ShootWindow.h"
#include "backup/ui/FrmBackUp.h"
#include "core/SessionState.h"
#include "data/dmMain.h"
#include "settings/ui/FrmAbout.h"
#include "settings/ui/LinkDialogs.h"
#include "text/Gbk.h"

namespace {

class NoPrompts : public desk::DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 1;
  ::setenv("K7_DATA_ROOT", argv[1], 1);
  QApplication app(argc, argv);
  NoPrompts prompts;
  desk::TDm_Tax dm(base::platform::ProgramDir(), prompts);
  if (dm.DataModuleCreate() != desk::db::kDbOk) return 1;
  dm.ADOConnect().Exec("INSERT INTO sys_UserInfo (Comp_Name) VALUES (?)", {base::text::Gbk("北河市某某餐饮有限公司")});
  desk::SessionState state;
  desk::FormServices services;
  services.Dm = &dm;
  services.State = &state;

  desk::TFrm_BackUp backup(services);
  backup.show();
  int rc = ShootWindow(backup, argv[2]);
  if (rc != 0) return rc;
  backup.hide();

  desk::TFrm_CommSet commSet(services);
  commSet.show();
  rc = ShootWindow(commSet, argv[3]);
  if (rc != 0) return rc;
  commSet.hide();

  desk::TFrm_About about(services);
  about.show();
  return ShootWindow(about, argv[4]);
}
