/*
 * Declares the dialog with three password boxes whose OK handler changes the password of the
 * session's operator.
 */
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "operations/Operators.h"

namespace desk {

// The logged-in operator changes the password.
class TFrm_Password : public QDialog {
  Q_OBJECT

 public:
  explicit TFrm_Password(const FormServices& services, QWidget* parent = nullptr);

  QLineEdit* edOld;
  QLineEdit* edNew1;
  QLineEdit* edNew2;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void btnOkClick();

 private:
  OperatorStore m_operators;
  // Held by reference and only read, so the session must outlive the dialog.
  const SessionState& m_state;
};

}  // namespace desk
