#include "app/FrmMain.h"

#include <QApplication>

namespace desk {

TFrm_Main::TFrm_Main(TDm_Tax& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm) {
  setObjectName("Frm_Main");
  setWindowTitle(QApplication::applicationDisplayName());
}

}  // namespace desk
