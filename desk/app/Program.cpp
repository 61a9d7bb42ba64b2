#include "app/Program.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/DataUi.h"
#include "app/DeskServices.h"
#include "app/FrmMain.h"
#include "app/ScriptedSession.h"
#include "backup/BackupFlow.h"
#include "config/Settings.h"
#include "platform/Platform.h"
#include "core/SessionState.h"
#include "core/ui/KeyboardRules.h"
#include "core/ui/QtChinese.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/SeamOperatorUi.h"
#include "core/ui/UiSeam.h"
#include "print/ui/PrintFaces.h"
#include "InstallJournal.h"
#include "UpdateKit.h"
#include "text/Gbk.h"

using base::config::Settings;
using base::config::SettingsFileId;
using base::platform::ProgramDir;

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
  const std::string programDir = base::kit::ExecutableDir();
  const base::kit::InstallRepairResult repair =
      base::kit::RepairInstallAtStart(programDir, ProgramDir(), kInstallWaitMs);
  std::string text;
  switch (repair.how) {
    case base::kit::InstallRepair::Nothing:
    case base::kit::InstallRepair::Cleaned:
      return std::nullopt;
    case base::kit::InstallRepair::RolledBack:
      if (!repair.isProgramChanged) return std::nullopt;
      // This process may be a mixture of old and new files: the restored
      // program starts in its place.
      ::execv((programDir + base::kit::kDeskProgramName).c_str(), argv);
      text = base::text::Gbk("上次升级未完成，原有文件已恢复，请重新启动开票软件。");
      break;
    case base::kit::InstallRepair::Running:
      text = base::text::Gbk("开票软件正在升级，请等升级程序完成后再启动开票软件。");
      break;
    case base::kit::InstallRepair::Incomplete:
      text = base::text::Gbk("上次升级未完成，以下文件未能恢复：");
      for (const base::kit::RestoredFile& f : repair.files) {
        if (!f.isBack) text += "\r  " + f.name;
      }
      text += base::text::Gbk("\r请把备份目录 ") + base::text::Utf8ToGbk(repair.backupDir + "/program") +
              base::text::Gbk(" 中的原有文件复制回开票软件所在目录后再启动开票软件。");
      break;
    case base::kit::InstallRepair::Unreadable:
      text = base::text::Gbk("升级记录 ") + base::text::Utf8ToGbk(programDir + base::kit::kInstallJournalName) +
             base::text::Gbk(" 无法读取，无法确认开票软件文件是否完整，请重新安装开票软件。");
      break;
  }
  ui::ShowMessage(text, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  return 1;
}

// What the box says when the data root's lock is held: the updater holds it
// while it installs, any other holder is a workstation already at work there.
std::string LockHeldText(pid_t holder) {
  std::string program;
  if (holder > 0) {
    std::error_code ec;
    program = std::filesystem::read_symlink("/proc/" + std::to_string(holder) + "/exe", ec).filename().string();
  }
  const std::string pidText = holder > 0 ? std::to_string(holder) : std::string("?");
  if (program == base::kit::kRenewProgramName) {
    return base::text::Gbk("开票软件正在升级（升级程序，进程号") + pidText +
           base::text::Gbk("）。\r请在升级完成后再启动开票系统。");
  }
  return base::text::Gbk("本机的开票数据正被另一个开票系统使用（进程号") + pidText +
         base::text::Gbk("）。\r同一数据目录只能运行一个开票系统，本程序将退出。");
}

// The settings files of the data root that are there but are no regular
// file (a pipe, a device, a folder): reading one could wait for ever, and
// whatever came out of it would not be the settings.
std::string IrregularSettingsFile(const std::string& dataRoot) {
  Settings settings(dataRoot);
  for (SettingsFileId file : {SettingsFileId::UserFile, SettingsFileId::Program, SettingsFileId::UpdateInfo}) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(settings.PathOf(file), ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return settings.PathOf(file);
  }
  return {};
}

// The boxes of a restore made before the main window exists.
class StartRestoreUi : public ui::SeamOperatorUi<BackupUi> {
 public:
  void SetBusy(bool) override {}
  void EndProgram() override {}
};

}  // namespace

void TellRefusedMainDatabase(TDm_Tax& dm) {
  if (!dm.IsMainDamaged()) {
    ui::ShowMessage(dm.ErrorText(), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
    return;
  }
  // A damaged main database cannot be repaired from within the program it
  // stops; its way on is the restore of a backup, offered here at once.
  const std::string question = dm.ErrorText() + base::text::Gbk("\r\r是否现在选择备份文件恢复数据库？");
  if (ui::ShowMessage(question, ui::Buttons::YesNo, ui::DefaultCaption(), ui::Icon::Warning) != ui::Answer::Yes) {
    return;
  }
  StartRestoreUi restoreUi;
  BackupFlow flow(dm, restoreUi, {});
  // The file is chosen as every form is shown, so that a run without an
  // operator answers it as well.
  QString archive;
  ui::ShowFormModal([&] {
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString::fromUtf8("请选择要恢复的备份文件："),
                                                QString::fromStdString(flow.RestoreDir()), "*.zip (*.zip *.ZIP)");
    dialog->setObjectName("RestoreArchiveDialog");
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QObject::connect(dialog.get(), &QFileDialog::fileSelected, [&archive](const QString& file) { archive = file; });
    return std::unique_ptr<QDialog>(std::move(dialog));
  });
  if (archive.isEmpty()) return;
  flow.Restore(archive.toStdString());
}

int RunK7Desk(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::LoadQtChineseTranslations(app);
  ui::InstallKeyboardRules(app);
  ui::InstallScreenFit(app);
  ArmQuitTimer(app);
  // Runs without an operator answer their boxes from a script; normal runs
  // have none and show every box.
  std::unique_ptr<ScriptedSession> scripted;
  if (std::optional<base::kit::ScriptedRun> run =
          base::kit::ScriptedRun::FromEnvironment(base::kit::kDeskProgramName)) {
    scripted = std::make_unique<ScriptedSession>(std::move(*run), app);
  }
  // An update cut short (power lost, the updater killed between its renames)
  // is rolled back before anything of this folder runs; one in progress is
  // waited for a while, then this start is refused.
  if (const std::optional<int> code = SettleInterruptedInstall(argv)) return *code;
  // Held while the program runs: the updater waits for its release and the
  // wait screen ends once it is free. Two workstations on one data root would
  // write into each other's databases and lose invoices, so a second one
  // ends here, before it touches a file.
  base::kit::DeskLock lock;
  if (!lock.Acquire(ProgramDir())) {
    pid_t holder = 0;
    const std::string text = base::kit::IsDeskLockHeld(ProgramDir(), &holder)
                                 ? LockHeldText(holder)
                                 : base::text::Gbk("开票系统的锁文件无法建立，数据目录可能无法写入：") + ProgramDir() +
                                       base::kit::kDeskLockFileName;
    ui::RunGuarded([&] { ui::ShowMessage(text, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning); });
    if (scripted) scripted->Record("exit 1");
    return 1;
  }
  if (const std::string file = IrregularSettingsFile(ProgramDir()); !file.empty()) {
    ui::RunGuarded([&] {
      ui::ShowMessage(base::text::Gbk("设置文件不是普通文件，无法读取：") + file +
                          base::text::Gbk("\r请删除它或换成正常的设置文件后再启动。"),
                      ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
    });
    if (scripted) scripted->Record("exit 1");
    return 1;
  }
  // The print faces are worked out while the login waits, not at the first
  // invoice.
  const ui::PrintFacesAhead printFaces;
  int exitCode = 0;
  const bool isDone = ui::RunGuarded([&] {
    ui::UiDataPrompts prompts;
    TDm_Tax dm(ProgramDir(), prompts);
    // A restore killed after it replaced the main database left its work
    // folder and the journal of the file it held; no run of this data root
    // lives but this one.
    BackupFlow::RemoveRestoreLeftovers(dm.DbPath());
    // The login shows while the main database is checked page by page; its
    // OK waits for the check before anything is written or sent.
    if (dm.StartDataModule() != db::kDbOk) {
      TellRefusedMainDatabase(dm);
      exitCode = 1;
      return;
    }
    {
      SessionState state;
      // The composition root: every service the forms work with is built
      // here, once, and handed to the main window.
      DeskServices services(dm, state, ProgramDir());
      TFrm_Main frmMain(services);
      frmMain.showMaximized();
      exitCode = app.exec();
    }
    // A check that failed while the login showed ends the session unused;
    // it is told once the windows are gone, the restore offered as at the
    // start. One still running when the login was cancelled is stopped.
    if (dm.WaitForMainCheck(0) == MainCheck::Failed) {
      TellRefusedMainDatabase(dm);
      exitCode = 1;
    }
  });
  // The faces' thread has a while to end. One that cannot is left behind:
  // the process ends without the application's clean-up, which could wait
  // on what the thread holds, and frees its lock for the next start.
  const bool areFacesDone = printFaces.IsReadyWithin(ui::kPrintFacesEndWait);
  const int code = isDone ? exitCode : 1;
  if (scripted) scripted->Record("exit " + std::to_string(code));
  if (!areFacesDone) {
    lock.Release();
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

}  // namespace desk
