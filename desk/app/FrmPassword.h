#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "core/SessionState.h"
#include "data/dmMain.h"

namespace desk {

// The logged-in operator changes the password.
class TFrm_Password : public QDialog {
  Q_OBJECT

 public:
  TFrm_Password(TDm_Tax& dm, const SessionState& state, QWidget* parent = nullptr);

  QLineEdit* edOld;
  QLineEdit* edNew1;
  QLineEdit* edNew2;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void btnOkClick();

 private:
  TDm_Tax& m_dm;
  const SessionState& m_state;
};

}  // namespace desk
