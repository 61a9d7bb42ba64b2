// K7Start: the wait window the workstation shows during long work. No
// arguments; it ends when the workstation ends it or no longer runs.
#include <QApplication>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <optional>

#include "FrmStart.h"
#include "ScriptedRun.h"
#include "UpdateKit.h"

namespace {

int g_recordFd = -1;

// A run without an operator notes how the window ended: ended by the
// workstation (its signal) or by its own watch.
void EndedBySignal(int) {
  static const char kLine[] = "ended by signal\n";
  const ssize_t written = ::write(g_recordFd, kLine, sizeof kLine - 1);
  (void)written;
  ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<base::kit::ScriptedRun> scripted =
      base::kit::ScriptedRun::FromEnvironment(base::kit::kStartProgramName);
  if (scripted) {
    g_recordFd = scripted->RecordFd();
    struct sigaction action {};
    action.sa_handler = EndedBySignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
  }
  QApplication app(argc, argv);
  k7start::TK7DeskK7Start form(base::kit::DataRoot());
  if (scripted) {
    form.Terminate = [&scripted, end = form.Terminate] {
      scripted->Record("ended by watch");
      end();
    };
  }
  form.show();
  if (scripted)
    QTimer::singleShot(0, &app, [&scripted, &form] { scripted->Record(form.isVisible() ? "shown" : "hidden"); });
  return app.exec();
}
