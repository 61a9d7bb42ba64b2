// The updater K7Renew as the update end-to-end test runs it: the very same
// window and work, started with no arguments, except that its messages go
// to a file named by $K7_E2E_RECORD instead of boxes nobody could close on
// an offscreen display. Its process id heads the file.
#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FrmK7Rnw.h"
#include "UpdateKit.h"

namespace {

void Record(const std::string& line) {
  const char* dir = std::getenv("K7_E2E_RECORD");
  if (dir == nullptr) return;
  if (FILE* f = std::fopen((std::string(dir) + "/renew.txt").c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  Record("pid " + std::to_string(::getpid()));
  k7renew::RenewPaths paths;
  paths.programDir = base::kit::ExecutableDir();
  paths.dataRoot = base::kit::DataRoot();
  paths.backupRoot = base::kit::BackupRootDir(paths.dataRoot);
  k7renew::TK7RnwForm form(paths, true);
  form.ShowMessage = [](const QString& text) { Record("message " + text.toStdString()); };
  form.OpenPackage = [](const QString& path) { Record("open " + path.toStdString()); };
  QObject::connect(form.Exit1, &QAction::triggered, &app, &QCoreApplication::quit);
  return app.exec();
}
