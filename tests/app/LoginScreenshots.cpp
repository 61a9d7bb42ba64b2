// Shows the login dialog and, after logging in as the built-in operator, the
// main window on a real X display (Xvfb in the test script), against both
// simulators, and saves a screenshot of each: login.png and main.png in the
// directory given as the only argument.

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CardSigner.h"
#include "CollectorSim.h"
#include "PtyCollector.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "app/DataUi.h"
#include "app/FrmLogin.h"
#include "app/FrmMain.h"
#include "app/FrmPrtTest.h"
#include "config/Settings.h"

namespace {

constexpr char kCardNo[] = "5310000012345678";
constexpr int kPollMs = 100;
// The dialog and the window are left to paint this long before the shot.
constexpr int kSettleTicks = 10;
// A sanitizer build on two busy cores takes about ten seconds for the whole
// road; the limit leaves room for a slower machine.
constexpr int kGiveUpTicks = 900;

bool Shoot(const std::string& path) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen && screen->grabWindow(0).save(QString::fromStdString(path), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string outDir = argv[1];
  k7test::TempDir dir;
  k7test::DataRoot root(dir.Path());
  k7sim::CollectorSim collector;
  k7sim::PtyCollector pty(collector);
  k7sim::TaxServerSim taxServer;
  k7sim::RegisterTaxHandlers(taxServer);
  taxServer.AddCard(kCardNo, std::string(k7sim::kTestCardKey));
  if (!pty.IsOpen() || !taxServer.Start()) {
    std::fprintf(stderr, "the simulators did not start\n");
    return 1;
  }
  ::setenv("K7_COM1", pty.SlavePath().c_str(), 1);
  base::config::Settings settings;
  settings.Write(base::config::settings::kTaxServerHost, "127.0.0.1");
  settings.Write(base::config::settings::kTaxServerPort, std::to_string(taxServer.Port()));
  settings.Write(base::config::settings::kCommType, 0);

  QApplication app(argc, argv);
  desk::ui::UiDataPrompts prompts;
  desk::TDm_Tax dm(base::platform::ProgramDir(), prompts);
  if (dm.DataModuleCreate() != desk::db::kDbOk) return 1;
  desk::SessionState state;
  desk::DeskServices services(dm, state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  int exitCode = 1;
  frm.SetTerminate([&] { app.exit(exitCode); });

  int ticks = 0;
  int settled = 0;
  bool isLoginShot = false;
  bool isNoticeShot = false;
  QTimer poll;
  poll.setInterval(kPollMs);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (++ticks > kGiveUpTicks) {
      std::fprintf(stderr, "gave up waiting for the %s\n", isLoginShot ? "main window" : "login dialog");
      Shoot(outDir + "/stuck.png");
      std::exit(1);
      return;
    }
    auto* login = qobject_cast<desk::TFrm_UserLogin*>(QApplication::activeModalWidget());
    if (!isLoginShot) {
      if (!login || !login->isVisible() || ++settled < kSettleTicks) return;
      isLoginShot = Shoot(outDir + "/login.png");
      if (!isLoginShot) {
        app.exit(1);
        return;
      }
      settled = 0;
      login->edOperator_ID->setEditText("admin");
      login->edPassword->setText("580317");
      // Pressed from the event loop, so that this poll keeps running while
      // the connect sequence shows its boxes.
      QTimer::singleShot(0, login->BtnOK, &QPushButton::click);
      return;
    }
    if (login) return;  // still connecting
    // The notice after the login: photographed, then closed with its button.
    if (auto* notice = qobject_cast<desk::TFrm_PrtTest*>(QApplication::activeModalWidget())) {
      if (!notice->isVisible() || ++settled < kSettleTicks) return;
      isNoticeShot = Shoot(outDir + "/notice.png");
      if (!isNoticeShot) {
        app.exit(1);
        return;
      }
      settled = 0;
      QTimer::singleShot(0, notice->btnOk, &QPushButton::click);
      return;
    }
    if (!isNoticeShot) return;
    // The main window opens the entry form a second after the login; the
    // picture is of the main window alone, however slowly this poll runs.
    frm.Timer2->stop();
    if (QApplication::activeModalWidget()) {
      std::fprintf(stderr, "a box is open after the login\n");
      Shoot(outDir + "/stuck.png");
      std::exit(1);
    }
    if (!frm.isVisible() || ++settled < kSettleTicks) return;
    exitCode = Shoot(outDir + "/main.png") ? 0 : 1;
    poll.stop();
    app.exit(exitCode);
  });
  poll.start();
  // No window manager runs on the virtual display to maximise the window.
  frm.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  frm.showMaximized();
  const int rc = app.exec();
  return rc;
}
