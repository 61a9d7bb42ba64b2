#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "settings/SettingsCollector.h"
#include "settings/ui/LinkDialogs.h"

namespace desk {

class TDm_Tax;

// "关于...": program and collector versions, the machine number, the
// taxpayer, the system and its memory, and the two download addresses.
class TFrm_About : public QDialog {
  Q_OBJECT

 public:
  // Over the services' data module and session values.
  explicit TFrm_About(const FormServices& services, QWidget* parent = nullptr);

  QLabel* lbVersion;
  QLabel* lbMacVer;
  QLabel* lbMacNo;
  QLabel* lbCompName;
  QLabel* OS;
  QLabel* PhysMem;
  QLabel* lbTel;
  AddressEdit* FlatEdit1;
  AddressEdit* FlatEdit2;
  QPushButton* Button1;

  void FormCreate();
  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TDm_Tax& m_dm;
  SessionState& m_state;
  SettingsCollector m_collector;  // the link library's
  ui::ShowOnce m_shown;
};

}  // namespace desk
