#pragma once

#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "taxserver/TaxBusiness.h"

namespace desk {

// The invoice authenticity check: the operator types an invoice's code,
// number, machine number, date, amount and tax-control code, and the tax
// server answers whether such an invoice was issued. The form stays open
// after every answer so that a field can be corrected and asked again.
class Tfrm_CheckInv : public QDialog {
  Q_OBJECT

 public:
  // Asks the services' business commands, over the session values.
  explicit Tfrm_CheckInv(const FormServices& services, QWidget* parent = nullptr);

  QLineEdit* edInvNO;
  QLineEdit* edInvoiceNO;
  QLineEdit* edMacNo;
  QDateEdit* edInvDate;
  QLineEdit* edInvMoney;
  QLineEdit* edCheckCode;
  QPushButton* btnOk;
  QPushButton* BtnCancel;
  QPushButton* BitBtn1;

  void FormShow();
  // Exit rules; false when the field's text was refused.
  bool edInvNOExit();
  bool edInvoiceNOExit();
  void edMacNoExit();
  bool edInvMoneyExit(QLineEdit* edit);
  void btnOkClick();
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TaxBusiness& m_business;
  SessionState& m_state;
  ui::ShowOnce m_shown;
};

}  // namespace desk
