#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

#include <memory>

#include "core/ui/FormServices.h"
#include "device/EngineeringFlow.h"

namespace desk {

// "APDU测试及税控器连续开票": the engineering tests, three pages.
class TFrm_TempTest : public QDialog {
  Q_OBJECT

 public:
  // Over the services' data module, session values and collector session
  // (which must be there); its button opens the window's declaration hub,
  // off when this build has none.
  explicit TFrm_TempTest(const FormServices& services, QWidget* parent = nullptr);

  QTabWidget* PageControl1;
  QLineEdit *Edit1, *edInvRoll, *edNo, *edendno, *Edit5, *Edit4;
  QCheckBox* ckb1;
  QPushButton *Button1, *Button3, *Button9, *Button11, *Button2, *BtnReadTaxItem, *Button4, *Button12, *Button7,
      *Button6;
  QListWidget* ListBox1;
  QComboBox* cb_Item;
  QProgressBar* Pb1;
  QLabel* StatusBar1;
  QLineEdit *edCmd, *Edit2, *Edit3, *edCmdStr;
  QPushButton *Button10, *Button5, *Button8;
  QPlainTextEdit* Memo1;
  QPushButton *Button13, *Button14, *Button15, *Button16, *Button17, *Button18;
  QPlainTextEdit* Memo2;

  void BtnReadTaxItemClick();

 private:
  RunInput Input() const;
  std::unique_ptr<DeviceUi> m_seam;
  EngineeringFlow m_flow;
};

}  // namespace desk
