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

namespace k7renew {

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
constexpr int kAnimationMs = 400;
constexpr int kBalloonMs = 10000;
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
    TrayIcon1->showMessage(U("开票软件"), U("Vesmoria.\r开票软件自动升级程序"), QSystemTrayIcon::Information, kBalloonMs);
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

  ShowMessage = [this](const QString& text) { QMessageBox::warning(isVisible() ? this : nullptr, U("提示框"), text); };
  OpenPackage = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  StartDesk = [](const QString& program) { return QProcess::startDetached(program, {}); };
  Terminate = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); };
  connect(Btn1, &QPushButton::clicked, this, [this] { Btn1Click(); });
  if (isAutomatic) QTimer::singleShot(0, this, [this] { Btn1Click(); });
}

void TK7RnwForm::Btn1Click() {
  Btn1->setEnabled(false);
  RunUpdate();
}

void TK7RnwForm::RunUpdate() {
  RenewResult result;
  try {
    result = k7renew::RunUpdate(m_paths, Hooks);
  } catch (const std::exception& e) {
    result.outcome = RenewOutcome::InstallFailed;
    result.detail = e.what();
  }
  const QString package = QString::fromStdString(m_paths.backupRoot + "/" + k7kit::kPackageFileName);
  if (!result.detail.empty()) std::fprintf(stderr, "K7Renew: %s\n", result.detail.c_str());
  switch (result.outcome) {
    case RenewOutcome::PackageMismatch:
      // Nothing was touched; the updater stays in the tray.
      ShowMessage(U("升级压缩包文件MD5校验出错！"));
      return;
    case RenewOutcome::DeskStillRunning:
      ShowMessage(U("开票软件仍在运行，无法升级！\r请退出开票软件后再运行升级程序。"));
      break;
    case RenewOutcome::PackageRefused:
      ShowMessage(U("升级压缩包内容不安全或已损坏，升级不成功！\r开票软件未做任何改动。"));
      break;
    case RenewOutcome::ProgramMismatch:
      ShowMessage(U("开票升级文件MD5校验出错，升级不成功！\r请手动把 ") + package + U(" 文件解压到开票软件所在目录."));
      OpenPackage(package);
      break;
    case RenewOutcome::InstallFailed:
      ShowMessage(U("开票软件文件替换失败，已恢复原有文件，升级不成功！"));
      break;
    case RenewOutcome::Installed:
      ShowMessage(U("开票软件自动升级已成功！"));
      StartDesk(QString::fromStdString(m_paths.programDir + k7kit::kDeskProgramName));
      break;
  }
  Btn1->setEnabled(true);
  Terminate();
}

}  // namespace k7renew
