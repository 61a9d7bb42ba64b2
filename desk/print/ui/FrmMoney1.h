#pragma once

#include <QDialog>

#include "core/SessionState.h"

class QLabel;
class QLineEdit;

namespace desk {

// "请在打印机中放入与发票号码一致的实物发票": confirms that the form in the
// printer carries the current number; after a roll was taken into use the
// operator types the number printed on it.
class TFrm_Money1 : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_Money1(SessionState& state, QWidget* parent = nullptr);

  void FormShow();
  void btnOkClick();
  void edInvoiceNOExit();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SessionState& m_state;
  bool m_isShown = false;
  QLabel* m_lbMoney = nullptr;
  QLabel* m_lbInvNo = nullptr;
  QLabel* m_label2 = nullptr;
  QLabel* m_lbInvoiceNo = nullptr;
  QLineEdit* m_edInvoiceNO = nullptr;
};

}  // namespace desk
