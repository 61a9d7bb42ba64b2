// K7Start: the wait window the workstation shows during long work. No
// arguments; it ends when the workstation ends it or no longer runs.
#include <QApplication>

#include "FrmStart.h"
#include "UpdateKit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  k7start::TK7DeskK7Start form(k7kit::DataRoot());
  form.show();
  return app.exec();
}
