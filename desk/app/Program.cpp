#include "app/Program.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/DataUi.h"
#include "app/DeskServices.h"
#include "app/FrmMain.h"
#include "app/ScriptedSession.h"
#include "platform/Platform.h"
#include "core/SessionState.h"
#include "core/ui/KeyboardRules.h"
#include "core/ui/QtChinese.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/UiSeam.h"
#include "UpdateKit.h"

namespace desk {

namespace {

// Ends the program after `ms`, also from inside a box that waits for an
// answer: the box is closed first, then the event loop is left.
void ArmQuitTimer(QApplication& app) {
  const char* value = std::getenv(kQuitAfterVariable);
  if (!value || !*value) return;
  const int ms = std::atoi(value);
  if (ms <= 0) return;
  auto* timer = new QTimer(&app);
  timer->setInterval(ms);
  QObject::connect(timer, &QTimer::timeout, &app, [&app] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    app.quit();
  });
  timer->start();
}

}  // namespace

int RunK7Desk(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QString::fromUtf8("网络发票开票系统"));
  ui::LoadQtChineseTranslations(app);
  ui::InstallKeyboardRules(app);
  ui::InstallScreenFit(app);
  ArmQuitTimer(app);
  // Runs without an operator answer their boxes from a script; normal runs
  // have none and show every box.
  std::unique_ptr<ScriptedSession> scripted;
  if (std::optional<k7kit::ScriptedRun> run = k7kit::ScriptedRun::FromEnvironment(k7kit::kDeskProgramName)) {
    scripted = std::make_unique<ScriptedSession>(std::move(*run), app);
  }
  // Held while the program runs: the updater waits for its release and the
  // wait screen ends once it is free. A second workstation on the same data
  // root runs without it.
  k7kit::DeskLock lock;
  if (!lock.Acquire(ProgramDir())) std::fprintf(stderr, "K7Desk: the data root's lock is held by another process\n");
  int exitCode = 0;
  const bool isDone = ui::RunGuarded([&] {
    ui::UiDataPrompts prompts;
    TDm_Tax dm(ProgramDir(), prompts);
    if (dm.DataModuleCreate() != db::kDbOk) {
      ui::ShowMessage(dm.ErrorText(), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
      exitCode = 1;
      return;
    }
    SessionState state;
    // The composition root: every service the forms work with is built
    // here, once, and handed to the main window.
    DeskServices services(dm, state, ProgramDir());
    TFrm_Main frmMain(services);
    frmMain.showMaximized();
    exitCode = app.exec();
  });
  if (scripted) scripted->Record("exit " + std::to_string(isDone ? exitCode : 1));
  return isDone ? exitCode : 1;
}

}  // namespace desk
