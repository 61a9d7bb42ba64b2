#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "settings/SettingsFlow.h"

namespace desk {

class TDm_Tax;

// A read-only address box that reports clicks and double clicks.
class AddressEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit AddressEdit(QWidget* parent = nullptr);

 signals:
  void clicked();
  void doubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Opens an address in the desktop's browser.
void OpenAddress(const std::string& url);

// "端口设置/网络测试": link kind and serial port with a handshake test, the
// reachability of the tax server and the program package's address.
class TFrm_CommSet : public QDialog {
  Q_OBJECT

 public:
  // Over the services' data module and session values.
  explicit TFrm_CommSet(const FormServices& services, QWidget* parent = nullptr);
  ~TFrm_CommSet() override;

  QGroupBox* rdComType;
  QRadioButton* rbCom;
  QRadioButton* rbHid;
  QLabel* Label1;
  QComboBox* CbPort;
  QPushButton* btnOK;
  QPushButton* BtnCancel;
  QStatusBar* StatusBar1;
  QPushButton* suiButton4;
  QLabel* lbInfo;
  AddressEdit* FlatEdit1;

  void FormShow();
  void rdComTypeClick();
  void btnOKClick();
  void suiButton4Click();
  void FlatEdit1Click();
  // The link kind chosen: 0 COM, 1 HID.
  int LinkIndex() const { return rbHid->isChecked() ? 1 : 0; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TDm_Tax& m_dm;
  SessionState& m_state;
  std::unique_ptr<SettingsUi> m_ui;
  ui::ShowOnce m_shown;
};

// "选择端口": opens the serial port again after login and brings the
// collector's and the computer's clocks into line.
class TFrm_IniPort : public QDialog {
  Q_OBJECT

 public:
  // The session values, the session's trade-type read, the business
  // commands, the clock and the end of the program from `services`.
  explicit TFrm_IniPort(const FormServices& services, QWidget* parent = nullptr);
  ~TFrm_IniPort() override;

  QGroupBox* GroupBox1;
  QComboBox* CbPort;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QStatusBar* StatusBar1;

  void FormShow();
  void btnOkClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SessionState& m_state;
  IniPortDeps m_deps;
  std::unique_ptr<SettingsUi> m_ui;
  ui::ShowOnce m_shown;
};

// "网络设定": the collector's network connection type and the operator's choice.
class TFrm_SetNet : public QDialog {
  Q_OBJECT

 public:
  explicit TFrm_SetNet(const FormServices& services, QWidget* parent = nullptr);

  QLabel* Label3;
  QGroupBox* rdType;
  QRadioButton* rbNet;
  QRadioButton* rbSpare;
  QPushButton* btnOK;
  QPushButton* BtnCancel;

  void FormShow();
  void btnOkClick();
  // The chosen item: 0 "网络", 1 "备用", -1 none.
  int ItemIndex() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SessionState& m_state;
  SettingsCollector m_collector;  // the link library's
  QButtonGroup* m_items;
  ui::ShowOnce m_shown;
};

// "设置时间": confirms the date and time another form is about to write
// into the collector clock. The caller hands them over as the dialog's
// properties "SetClockDate" and "SetClockTime" (GBK bytes as QByteArray,
// or QString), so that a form of another room that gets the dialog from the
// main window's registry needs no header of this one; the date may be empty.
class TFrm_Time : public QDialog {
  Q_OBJECT

 public:
  explicit TFrm_Time(QWidget* parent = nullptr);

  QGroupBox* GroupBox1;
  QLabel* lbDate;
  QLabel* lbTime;
  QPushButton* btnOk;
  QPushButton* BitBtn1;

  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ui::ShowOnce m_shown;
};

}  // namespace desk
