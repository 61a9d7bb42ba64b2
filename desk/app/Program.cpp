#include "app/Program.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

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
#include "InstallJournal.h"
#include "UpdateKit.h"
#include "text/Gbk.h"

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

constexpr int kInstallWaitMs = 10000;

// Nothing when the program may go on; else the exit code of this start.
std::optional<int> SettleInterruptedInstall(char** argv) {
  const std::string programDir = k7kit::ExecutableDir();
  const k7kit::InstallRepairResult repair = k7kit::RepairInstallAtStart(programDir, ProgramDir(), kInstallWaitMs);
  std::string text;
  switch (repair.how) {
    case k7kit::InstallRepair::Nothing:
    case k7kit::InstallRepair::Cleaned:
      return std::nullopt;
    case k7kit::InstallRepair::RolledBack:
      if (!repair.isProgramChanged) return std::nullopt;
      // This process may be a mixture of old and new files: the restored
      // program starts in its place.
      ::execv((programDir + k7kit::kDeskProgramName).c_str(), argv);
      text = k7text::Gbk("上次升级未完成，原有文件已恢复，请重新启动开票软件。");
      break;
    case k7kit::InstallRepair::Running:
      text = k7text::Gbk("开票软件正在升级，请等升级程序完成后再启动开票软件。");
      break;
    case k7kit::InstallRepair::Incomplete:
      text = k7text::Gbk("上次升级未完成，以下文件未能恢复：");
      for (const k7kit::RestoredFile& f : repair.files) {
        if (!f.isBack) text += "\r  " + f.name;
      }
      text += k7text::Gbk("\r请把备份目录 ") + k7text::Utf8ToGbk(repair.backupDir + "/program") +
              k7text::Gbk(" 中的原有文件复制回开票软件所在目录后再启动开票软件。");
      break;
    case k7kit::InstallRepair::Unreadable:
      text = k7text::Gbk("升级记录 ") + k7text::Utf8ToGbk(programDir + k7kit::kInstallJournalName) +
             k7text::Gbk(" 无法读取，无法确认开票软件文件是否完整，请重新安装开票软件。");
      break;
  }
  ui::ShowMessage(text, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  return 1;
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
  // An update cut short (power lost, the updater killed between its renames)
  // is rolled back before anything of this folder runs; one in progress is
  // waited for a while, then this start is refused.
  if (const std::optional<int> code = SettleInterruptedInstall(argv)) return *code;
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
