#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/ui/FormHelpers.h"
#include "core/ui/FormServices.h"
#include "core/ui/SeamOperatorUi.h"
#include "core/ui/UiSeam.h"
#include "update/UpdateFlow.h"

namespace desk {

// The firmware upgrade dialog "升级": the image to send, the progress of
// reading it, and the transfer. While an upgrade the login started is open,
// it runs on the downloaded image at once.
class TFrm_UpdateSoft : public QDialog, private ui::SeamOperatorUi<UpdateSoftUi> {
  Q_OBJECT

 public:
  TFrm_UpdateSoft(UpdateSoftFlow flow, QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* edAddr;
  QToolButton* SpeedButton1;
  QProgressBar* PB1;
  QLabel* Label2;
  QLabel* Label3;
  QPushButton* BtnReportAll;
  QPushButton* BtnClose;

  // The file dialog; tests put their own in its place.
  std::function<QString()> OpenDialog1;

  void BtnReportAllClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FormShow();
  void SpeedButton1Click();
  void SetStatus(const std::string& textGbk) override;
  void SetHeading(const std::string& textGbk) override;
  void SetPath(const std::string& pathGbk) override;
  bool ChooseFile(std::string& pathGbk) override;
  void SetProgress(int maximum, int position) override;

  UpdateSoftFlow m_flow;
  ui::ShowOnce m_shown;
};

// The main window's "软件升级[&S]": needs the collector's link, then asks
// and opens the dialog (HID) or upgrades from the collector's USB stick
// (serial).
void UpgradeMenuClick(SessionState& state, const std::function<void()>& openUpdateSoft);

// Registers TFrm_UpdateSoft with the main window's forms: the session
// values, the update's values, the data and backup roots and the update's
// calls (none without them) come from `services`.
void RegisterUpdateForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
