#pragma once

#include <QMainWindow>

#include "data/dmMain.h"

namespace desk {

// The workstation's main window. It is handed the data module it works on.
class TFrm_Main : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFrm_Main(TDm_Tax& dm, QWidget* parent = nullptr);

  TDm_Tax& Dm() { return m_dm; }

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
