#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace desk {

// "提示框": the question a wait for the print queue puts to the operator. It
// fills its bar over ten seconds and then answers OK (wait on) by itself,
// unless the operator cancels first (stop waiting).
class TFrm_Info : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_Info(QWidget* parent = nullptr);

  void FormShow();
  void Timer1Timer();
  void Timer2Timer();

  QProgressBar* Pb1() const { return m_pb1; }
  QPushButton* BitBtn1() const { return m_bitBtn1; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* m_label1 = nullptr;
  QLabel* m_label2 = nullptr;
  QProgressBar* m_pb1 = nullptr;
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_bitBtn1 = nullptr;
  QTimer* m_timer1 = nullptr;
  QTimer* m_timer2 = nullptr;
};

}  // namespace desk
