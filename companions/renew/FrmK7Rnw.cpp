/*
 * Shows the updater's window and tray icon and turns the outcome of an update into a message for
 * the operator. The constructor builds the widgets and fills the replaceable hooks; a click, or a
 * zero timer in automatic mode, leads through Btn1Click to RunUpdate. That method runs the whole
 * update on the window's own thread, writes technical details to stderr and picks one message by
 * outcome. After an installation it also checks and starts the new program; apart from a package
 * mismatch, an update ends with Terminate.
 */
#include "FrmK7Rnw.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

#include "UpdateKit.h"
#include "core/ui/QtGbk.h"

namespace k7renew {

namespace {
using desk::ui::U;
constexpr int kAnimationMs = 400;
constexpr int kBalloonMs = 10000;

// The files of a rollback that were put back (or not), one a line under its heading.
QString RestoredList(const RenewResult& result, bool isBack) {
  // Stays empty when no file matches, so that the message gets no heading without names under it.
  QString out;
  for (const base::kit::RestoredFile& f : result.rollback) {
    if (f.isBack == isBack) out += U("\r  ") + QString::fromStdString(f.name);
  }
  if (out.isEmpty()) return out;
  return (isBack ? U("\r已恢复：") : U("\r未能恢复：")) + out;
}
}  // namespace

TK7RnwForm::TK7RnwForm(RenewPaths paths, bool isAutomatic, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_paths(std::move(paths)) {
  setObjectName("K7RnwForm");
  setWindowTitle(U("开票软件自动升级"));
  setFixedSize(362, 121);
  Btn1 = new QPushButton(U("开票软件升级"), this);
  Btn1->setObjectName("Btn1");
  Btn1->setFlat(true);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  layout->addWidget(Btn1, 0, Qt::AlignCenter);
  layout->addStretch(1);

  PopupMenu1 = new QMenu(this);
  ShowWindow1 = PopupMenu1->addAction(U("&Show window"));
  HideWindow1 = PopupMenu1->addAction(U("&Hide window"));
  BalloonHint1 = PopupMenu1->addAction(U("Show &balloon hint"));
  PopupMenu1->addSeparator();
  Exit1 = PopupMenu1->addAction(U("E&xit"));
  PopupMenu1->setDefaultAction(ShowWindow1);
  TrayIcon1 = new QSystemTrayIcon(this);
  TrayIcon1->setContextMenu(PopupMenu1);
  TrayIcon1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  TrayIcon1->setToolTip(U("开票软件自动升级"));
  connect(ShowWindow1, &QAction::triggered, this, [this] {
    showNormal();
    raise();
  });
  connect(HideWindow1, &QAction::triggered, this, [this] {
    showMinimized();
    hide();
  });
  connect(BalloonHint1, &QAction::triggered, this, [this] {
    TrayIcon1->showMessage(U("开票软件"), U("Vesmoria.\r开票软件自动升级程序"), QSystemTrayIcon::Information,
                           kBalloonMs);
  });
  connect(Exit1, &QAction::triggered, this, [this] { close(); });
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) ShowWindow1->trigger();
  });
  // The icon turns while the updater waits in the tray.
  m_animation = new QTimer(this);
  m_animation->setInterval(kAnimationMs);
  connect(m_animation, &QTimer::timeout, this, [this] {
    static const QStyle::StandardPixmap kFrames[] = {QStyle::SP_BrowserReload, QStyle::SP_ArrowUp,
                                                     QStyle::SP_ArrowRight, QStyle::SP_ArrowDown};
    // The index runs 0, 1, 2, 3 and back to 0; the 4 must match the number of frames above.
    m_frame = (m_frame + 1) % 4;
    TrayIcon1->setIcon(style()->standardIcon(kFrames[m_frame]));
  });
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    TrayIcon1->show();
    m_animation->start();
  } else {
    show();
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  // A hidden window is not given as the parent: while the updater sits in the tray, the box stands
  // on its own.
  ShowMessage = [this](const QString& text) { QMessageBox::warning(isVisible() ? this : nullptr, U("提示框"), text); };
  OpenPackage = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  StartDesk = [](const QString& program) { return QProcess::startDetached(program, {}); };
  // The exit is posted to the event loop instead of being called directly, so the running handler
  // finishes first. It also works when the request comes before the loop has begun.
  Terminate = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); };
  connect(Btn1, &QPushButton::clicked, this, [this] { Btn1Click(); });
  // The zero timer holds the update back until the event loop runs. By then the constructor has
  // returned and its caller has had the chance to put other hooks in place.
  if (isAutomatic) QTimer::singleShot(0, this, [this] { Btn1Click(); });
}

void TK7RnwForm::Btn1Click() {
  // The message boxes run an event loop of their own, in which a second click could start another
  // update inside this one; the disabled button prevents that.
  Btn1->setEnabled(false);
  RunUpdate();
}

void TK7RnwForm::RunUpdate() {
  RenewResult result;
  try {
    // An exception must not travel out through Qt's event handling, so it becomes an outcome with
    // its text as the detail.
    result = k7renew::RunUpdate(m_paths, Hooks);
  } catch (const std::exception& e) {
    result.outcome = RenewOutcome::InstallFailed;
    result.detail = e.what();
  }
  const QString package = QString::fromStdString(m_paths.backupRoot + "/" + base::kit::kPackageFileName);
  if (!result.detail.empty()) std::fprintf(stderr, "K7Renew: %s\n", result.detail.c_str());
  for (const base::kit::RestoredFile& f : result.rollback) {
    // The reason why a file was not put back goes to stderr; the box below lists names without
    // reasons.
    if (!f.isBack) std::fprintf(stderr, "K7Renew: %s not put back: %s\n", f.name.c_str(), f.why.c_str());
  }
  switch (result.outcome) {
    case RenewOutcome::PackageMismatch:
      // Nothing was touched; the updater stays in the tray.
      ShowMessage(U("升级压缩包文件MD5校验出错！"));
      return;
    case RenewOutcome::DeskStillRunning:
      ShowMessage(U("开票软件仍在运行，无法升级！\r请退出开票软件后再运行升级程序。"));
      break;
    case RenewOutcome::PackageRefused:
      if (!result.entry.empty()) {
        ShowMessage(U("升级压缩包中的文件 ") + QString::fromStdString(result.entry) + U(" 超过 ") +
                    QString::number(result.limitBytes) + U(" 字节，升级不成功！\r开票软件未做任何改动。"));
      } else {
        ShowMessage(U("升级压缩包内容不安全或已损坏，升级不成功！\r开票软件未做任何改动。"));
      }
      break;
    case RenewOutcome::UnpackFailed:
      ShowMessage(U("升级文件无法写入 ") + QString::fromStdString(m_paths.programDir) +
                  U("（磁盘已满或没有写入权限），升级不成功！\r开票软件未做任何改动。"));
      break;
    case RenewOutcome::SettingsUnreadable:
      ShowMessage(U("无法完整读取设置文件 ") + QString::fromStdString(result.settingsFile) +
                  U("，升级不成功！\r开票软件未做任何改动，请检查该文件后重新升级。"));
      break;
    case RenewOutcome::ProgramMismatch:
      ShowMessage(U("开票升级文件MD5校验出错，升级不成功！\r请手动把 ") + package + U(" 文件解压到开票软件所在目录."));
      // The message asks the operator to unpack the package by hand, so the package is opened for
      // that once the box is closed.
      OpenPackage(package);
      break;
    case RenewOutcome::InstallFailed:
      ShowMessage(U("开票软件文件替换失败，已恢复原有文件，升级不成功！") + RestoredList(result, true));
      break;
    // The files that are still wrong are named first, then those already put back, then the folder
    // that holds the copies.
    case RenewOutcome::RollbackIncomplete:
      ShowMessage(U("开票软件文件替换失败，以下文件未能恢复，升级不成功！") + RestoredList(result, false) +
                  RestoredList(result, true) + U("\r请把备份目录 ") +
                  QString::fromStdString(result.backupDir + "/program") +
                  U(" 中的原有文件复制回开票软件所在目录后再启动开票软件。"));
      break;
    case RenewOutcome::Installed: {
      // Success is said only of a workstation that can start.
      const std::string desk = m_paths.programDir + base::kit::kDeskProgramName;
      std::string why;
      const QString cannotStart = U("开票软件文件已更新，但新的开票软件 ") + QString::fromStdString(desk) +
                                  U(" 无法启动，升级不成功！\r请检查该文件后手动启动开票软件；原有文件的副本在 ") +
                                  QString::fromStdString(result.backupDir + "/program") + U(" 中。");
      // The check looks at the file without running it. StartDesk can therefore still fail after
      // the success message, and then the same text is shown as for a failed check.
      if (!IsStartable(desk, why)) {
        std::fprintf(stderr, "K7Renew: %s %s\n", desk.c_str(), why.c_str());
        ShowMessage(cannotStart);
        break;
      }
      ShowMessage(U("开票软件自动升级已成功！"));
      if (!StartDesk(QString::fromStdString(desk))) ShowMessage(cannotStart);
      break;
    }
  }
  Btn1->setEnabled(true);
  Terminate();
}

}  // namespace k7renew
