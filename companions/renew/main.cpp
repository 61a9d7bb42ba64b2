// K7Renew: installs the program package the workstation downloaded into
// its backup folder, then starts the new workstation. No arguments.
#include <QApplication>

#include "FrmK7Rnw.h"
#include "UpdateKit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8("开票软件自动升级"));
  // The window may hide in the tray: closing the last one must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  k7renew::RenewPaths paths;
  paths.programDir = k7kit::ExecutableDir();
  paths.dataRoot = k7kit::DataRoot();
  paths.backupRoot = k7kit::BackupRootDir(paths.dataRoot);
  k7renew::TK7RnwForm form(paths, true);
  QObject::connect(form.Exit1, &QAction::triggered, &app, &QCoreApplication::quit);
  return app.exec();
}
