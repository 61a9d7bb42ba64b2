#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <array>
#include <memory>
#include <string>

#include "core/ui/FormHelpers.h"
#include "core/ui/Editfrm.h"
#include "core/ui/FormServices.h"
#include "device/DepartmentFlow.h"
#include "device/InitMacFlow.h"
#include "device/SelfTestFlow.h"
#include "device/UnitFlow.h"

namespace desk {

class DeviceUi;

// "初始化": the three steps of the move to a HID collector, one enabled.
class TFrm_InitMac : public QDialog {
  Q_OBJECT

 public:
  // Over the services' data module, session values, machine-information
  // backup (which must be there) and data root.
  explicit TFrm_InitMac(const FormServices& services, QWidget* parent = nullptr);

  QPushButton *BtnInitMac, *BtnImportHID, *BtnClearMAC, *BtnClose;
  QLabel* lbinfo;

  void FormShow();
  void BtnInitMacClick();
  void BtnImportHIDClick();
  void BtnClearMACClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void EnableStep();
  std::unique_ptr<DeviceUi> m_seam;
  InitMacFlow m_flow;
  ui::ShowOnce m_shown;
};

// "自检程序": one module test; the storage figures for the storage test.
class TFrm_Test : public QDialog {
  Q_OBJECT

 public:
  // Over the services' session values.
  explicit TFrm_Test(const FormServices& services, QWidget* parent = nullptr);

  QButtonGroup* rdCheck;
  QWidget* PanelSize;
  std::array<QLineEdit*, 8> boxes{};  // edDtlUse ... edRepSize
  QPushButton *BitBtn1, *BitBtn2;

  void BitBtn1Click();
  void rdCheckClick();

 private:
  std::unique_ptr<DeviceUi> m_seam;
  SelfTestFlow m_flow;
};

// "部门管理" and its edit dialog.
class TfrmDepartment : public QDialog {
  Q_OBJECT

 public:
  // Over the services' data module.
  explicit TfrmDepartment(const FormServices& services, QWidget* parent = nullptr);

  QPushButton *btnAdd, *btnMod, *btnDel, *btnExit;
  QTableWidget* grdData;

  void btnAddClick(bool isAdding);
  void btnDelClick();
  void Reload();

 private:
  DepartmentFlow m_flow;
};

class TfrmEdDept : public QDialog {
  Q_OBJECT

 public:
  // `original` empty: adding ("新增部门信息", repeated entry).
  TfrmEdDept(DepartmentFlow& flow, const DepartmentEntry* original, QWidget* parent = nullptr);

  QLineEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4;
  QPushButton *BitBtn1, *btnCancel;

  void BitBtn1Click();
  int SavedCount() const { return m_saved; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DepartmentFlow& m_flow;
  std::string m_originalNo;
  bool m_isAdding;
  int m_saved = 0;
};

// "单位管理" on the browse/edit framework.
class Tfrm_TaxDate : public TEditForm {
  Q_OBJECT

 public:
  // Over the units of the services' data module.
  explicit Tfrm_TaxDate(const FormServices& services, QWidget* parent = nullptr);

  QLineEdit* edUnitName;

  void FormShow() override;
  void BtnSaveClick() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void LoadFields() override;
  void StoreFields() override;

 private:
  UnitFlow m_units;
  std::unique_ptr<RowEditor> m_rows;
  std::string m_originalNo;
};

}  // namespace desk
