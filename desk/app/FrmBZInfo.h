#pragma once

#include <QLineEdit>

#include <string>

#include "app/Editfrm.h"
#include "data/dmMain.h"

namespace desk {

// The currency list "币种资料维护" over BZInfo: the currencies the
// export-goods invoice offers, "RMB" the default.
class TFrm_BZInfo : public TEditForm {
  Q_OBJECT

 public:
  explicit TFrm_BZInfo(TDm_Tax& dm, QWidget* parent = nullptr);

  QLineEdit* dbedName;

  void FormShow() override;
  void BtnSaveClick() override;

 protected:
  void LoadFields() override;
  void StoreFields() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TDm_Tax& m_dm;
  std::string m_originalCode;
  std::string m_originalName;
};

}  // namespace desk
