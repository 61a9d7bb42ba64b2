// K7Probe: run by the installer before it installs. Exit code 0 lets the
// installation go on, 1 refuses it (no HID collector, or an installer older
// than the installed program). No arguments.
#include <unistd.h>

#include <QApplication>

#include "FrmK7Probe.h"
#include "UpdateKit.h"
#include "wire/LinkSetup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  k7probe::ProbeChecks checks;
  checks.SetCommType = [](int kind) { return k7wire::SetCommType(kind); };
  checks.InitReader = [](int port) { return k7wire::InitReader(port); };
  checks.verFile = base::kit::BackupRootDir(base::kit::DataRoot()) + "/" + base::kit::kVerFileName;
  checks.installerName = k7probe::FindInstallerName(::getppid());
  k7probe::TK7PrbForm form(checks);
  form.show();
  return app.exec();
}
