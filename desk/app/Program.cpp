#include "app/Program.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>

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
#include "core/ui/UiSeam.h"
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

// What the box says when the data root's lock is held: the updater holds it
// while it installs, any other holder is a workstation already at work there.
std::string LockHeldText(pid_t holder) {
  std::string program;
  if (holder > 0) {
    std::error_code ec;
    program = std::filesystem::read_symlink("/proc/" + std::to_string(holder) + "/exe", ec).filename().string();
  }
  const std::string pidText = holder > 0 ? std::to_string(holder) : std::string("?");
  if (program == k7kit::kRenewProgramName) {
    return k7text::Gbk("开票软件正在升级（升级程序，进程号") + pidText +
           k7text::Gbk("）。\r请在升级完成后再启动开票系统。");
  }
  return k7text::Gbk("本机的开票数据正被另一个开票系统使用（进程号") + pidText +
         k7text::Gbk("）。\r同一数据目录只能运行一个开票系统，本程序将退出。");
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
class StartRestoreUi : public BackupUi {
 public:
  void Inform(const std::string& textGbk, const std::string& captionGbk) override {
    ui::ShowMessage(textGbk, ui::Buttons::Ok, captionGbk, ui::Icon::Information);
  }
  void Warn(const std::string& textGbk, const std::string& captionGbk) override {
    ui::ShowMessage(textGbk, ui::Buttons::Ok, captionGbk, ui::Icon::Warning);
  }
  bool Confirm(const std::string& textGbk, const std::string& captionGbk) override {
    return ui::ShowMessage(textGbk, ui::Buttons::YesNo, captionGbk, ui::Icon::Question) == ui::Answer::Yes;
  }
  void Progress(int) override {}
  void SetBusy(bool) override {}
  void EndProgram() override {}
};

// A damaged main database cannot be repaired from within the program it
// stops; its way on is the restore of a backup, offered here at once.
void OfferRestore(TDm_Tax& dm) {
  const std::string question = dm.ErrorText() + k7text::Gbk("\r\r是否现在选择备份文件恢复数据库？");
  if (ui::ShowMessage(question, ui::Buttons::YesNo, ui::DefaultCaption(), ui::Icon::Warning) != ui::Answer::Yes) {
    return;
  }
  StartRestoreUi restoreUi;
  BackupFlow flow(dm, restoreUi, {});
  const QString archive = QFileDialog::getOpenFileName(nullptr, QString::fromUtf8("请选择要恢复的备份文件："),
                                                       QString::fromStdString(flow.RestoreDir()),
                                                       "*.zip (*.zip *.ZIP)");
  if (archive.isEmpty()) return;
  flow.Restore(archive.toStdString());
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
  // wait screen ends once it is free. Two workstations on one data root would
  // write into each other's databases and lose invoices, so a second one
  // ends here, before it touches a file.
  k7kit::DeskLock lock;
  if (!lock.Acquire(ProgramDir())) {
    pid_t holder = 0;
    const std::string text =
        k7kit::IsDeskLockHeld(ProgramDir(), &holder)
            ? LockHeldText(holder)
            : k7text::Gbk("开票系统的锁文件无法建立，数据目录可能无法写入：") + ProgramDir() + k7kit::kDeskLockFileName;
    ui::RunGuarded([&] { ui::ShowMessage(text, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning); });
    if (scripted) scripted->Record("exit 1");
    return 1;
  }
  if (const std::string file = IrregularSettingsFile(ProgramDir()); !file.empty()) {
    ui::RunGuarded([&] {
      ui::ShowMessage(k7text::Gbk("设置文件不是普通文件，无法读取：") + file +
                          k7text::Gbk("\r请删除它或换成正常的设置文件后再启动。"),
                      ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
    });
    if (scripted) scripted->Record("exit 1");
    return 1;
  }
  int exitCode = 0;
  const bool isDone = ui::RunGuarded([&] {
    ui::UiDataPrompts prompts;
    TDm_Tax dm(ProgramDir(), prompts);
    if (dm.DataModuleCreate() != db::kDbOk) {
      if (dm.IsMainDamaged()) {
        OfferRestore(dm);
      } else {
        ui::ShowMessage(dm.ErrorText(), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
      }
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
