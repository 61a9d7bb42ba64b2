// K7Renew: installs the program package the workstation downloaded into
// its backup folder, then starts the new workstation. No arguments.
#include <QApplication>

#include <optional>
#include <string>

#include "FrmK7Rnw.h"
#include "ScriptedRun.h"
#include "UpdateKit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8("开票软件自动升级"));
  // The window may hide in the tray: closing the last one must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  std::optional<base::kit::ScriptedRun> scripted =
      base::kit::ScriptedRun::FromEnvironment(base::kit::kRenewProgramName);
  k7renew::RenewPaths paths;
  paths.programDir = base::kit::ExecutableDir();
  paths.dataRoot = base::kit::DataRoot();
  paths.backupRoot = base::kit::BackupRootDir(paths.dataRoot);
  k7renew::TK7RnwForm form(paths, true);
  if (scripted) {
    // A run without an operator: the script answers the boxes, and the
    // package to unpack by hand is only named, as no desktop would open it.
    // The workstation it waits for is scripted too and ends when its own
    // script says so, however slow the machine: the updater waits for it
    // rather than ending it after the minute an operator's would get.
    form.Hooks.lockWaitMs = 10 * 60 * 1000;
    form.ShowMessage = [&scripted](const QString& text) {
      const std::vector<std::string> step = scripted->Peek();
      const bool isExpected = !step.empty() && step[0] == "ok";
      if (isExpected) scripted->Take();
      scripted->Record(std::string(isExpected ? "" : "unexpected ") + "box 提示框 [ok] " + text.toStdString() +
                       " -> ok");
    };
    form.OpenPackage = [&scripted](const QString& path) { scripted->Record("open " + path.toStdString()); };
    form.StartDesk = [&scripted, start = form.StartDesk](const QString& program) {
      const bool isStarted = start(program);
      scripted->Record("start " + program.toStdString() + (isStarted ? "" : " failed"));
      return isStarted;
    };
  }
  QObject::connect(form.Exit1, &QAction::triggered, &app, &QCoreApplication::quit);
  const int code = app.exec();
  if (scripted) scripted->Record("exit " + std::to_string(code));
  return code;
}
