#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace desk {

// The discount input "折扣/折让额输入框": a rate in percent or an allowance in
// yuan. The caller sets the group caption and reads Edit1 and Edit2 on OK.
// The values the caller reads, written when the dialog goes (the seam frees
// it before the caller can look).
struct ZhekouValues {
  QString rateText = "0";
  QString allowanceText = "0";
};

class Tfrm_Zhekou : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm_Zhekou(QWidget* parent = nullptr);
  ~Tfrm_Zhekou() override;
  void SetValuesOut(ZhekouValues* out) { m_out = out; }

  QGroupBox* Gb1() const { return m_gb1; }
  // The rate edit's text ("0" while the allowance is chosen) and the allowance.
  QString RateText() const;
  QString AllowanceText() const;
  int DiscountKind() const { return m_discountKind; }
  void RadioClick(int tag);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The rate box has the focus with its text selected: typing 90 and Enter
  // gives a 90% discount.
  void showEvent(QShowEvent* event) override;

 private:
  int m_discountKind = 0;
  ZhekouValues* m_out = nullptr;
  QGroupBox* m_gb1 = nullptr;
  QRadioButton* m_radio1 = nullptr;
  QRadioButton* m_radio2 = nullptr;
  QSpinBox* m_edit1 = nullptr;
  QLineEdit* m_edit2 = nullptr;
};

}  // namespace desk
