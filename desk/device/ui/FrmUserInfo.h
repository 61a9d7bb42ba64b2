#pragma once

#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <memory>

#include "core/ui/FormHelpers.h"
#include "core/ui/FormServices.h"
#include "device/UserInfoFlow.h"

namespace desk {

// "纳税人基本信息": the machine, card and taxpayer data read from the
// collector and stored, the collector clock, and the limit and name changes.
class TFrm_userInfo : public QDialog {
  Q_OBJECT

 public:
  // Over the services' data module, session values and business commands.
  explicit TFrm_userInfo(const FormServices& services, QWidget* parent = nullptr);

  QLineEdit *edCardMacNO, *edMacNO, *edProdDate, *edAppStartDate, *edAppEffectDate, *edCompNo, *edCardTaxNO,
      *edCompName, *edStationNO, *edNextTaxDate, *edLimit;
  QDateEdit* edDate;
  QTimeEdit* edTime;
  QPushButton *BtnClose, *BtnUpdateCtl, *BtnRename, *BtnGetUserInfo;

  void FormShow();
  void BtnUpdateCtlClick();
  void BtnRenameClick();
  void BtnGetUserInfoClick();
  // The operations no control invokes.
  void BtnGetItemClick() { m_flow.GetTaxItems(); }
  void btnReadTimeClick();
  void btnSetTimeClick();
  void btnMacInfoClick();
  void SpeedButton1Click();
  void ClearCardFields();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void ShowView();
  void ShowClock(TDateTime clock);

  std::unique_ptr<DeviceUi> m_seam;
  UserInfoFlow m_flow;
  UserInfoView m_view;
  ui::ShowOnce m_shown;
};

}  // namespace desk
