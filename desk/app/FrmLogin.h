#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include <functional>
#include <memory>

#include "core/ui/FormHelpers.h"
#include "config/Settings.h"
#include "core/ui/FormServices.h"
#include "core/ui/SeamOperatorUi.h"
#include "core/ui/UiSeam.h"
#include "operations/LoginFlow.h"

namespace desk {

// The login dialog: operator and password, then the connect sequence. It
// closes with OK only when the sequence succeeded; Cancel ends the program.
class TFrm_UserLogin : public QDialog, private ui::SeamOperatorUi<LoginView> {
  Q_OBJECT

 public:
  // From `services`: the data module, the session values and the data root.
  TFrm_UserLogin(const FormServices& services, LoginServices& login, QWidget* parent = nullptr);

  QComboBox* edOperator_ID;
  QLineEdit* edPassword;
  QPushButton* BtnOK;
  QPushButton* mrCancel;
  QPushButton* BtnSetup;
  QLabel* lbinfo;
  QProgressBar* Gauge1;  // the update's download, hidden otherwise
  QStatusBar* StatusBar1;
  QRadioButton* rdPrtTest;  // "测试票"
  QRadioButton* rdPrtFormal;
  QTimer* PTimer1;

  // True after the sequence asked the program to end (firmware too old, an
  // update installed): the caller ends the program without a main window.
  bool IsProgramEnding() const { return m_isProgramEnding; }
  std::function<void()> OnProgramEnding;
  // Shows the notice after a formal login; true when the program ends there.
  std::function<bool()> ShowNotice;
  // Builds the link settings dialog (TFrm_CommSet) that BtnSetup opens;
  // empty where the build has none.
  std::function<std::unique_ptr<QDialog>()> MakeCommSetForm;

  void BtnOKClick();
  void BtnSetupClick();

 protected:
  void showEvent(QShowEvent* event) override;
  // Down in the operator box opens the list of operators.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void SetInfo(const std::string& textGbk) override;
  void SetVersionPanel(const std::string& textGbk) override;
  void ShowGauge(bool isShown) override;
  void SetGauge(int maximum, int position) override;

  SessionState& m_state;
  base::config::Settings m_settings;
  LoginFlow m_flow;
  QLabel* m_versionPanel0;
  QLabel* m_versionPanel1;
  ui::ShowOnce m_shown;
  bool m_isProgramEnding = false;
  int m_seconds = 0;
};

}  // namespace desk
