#pragma once

#include <QLineEdit>

#include <memory>
#include <string>

#include "core/ui/Editfrm.h"
#include "core/ui/FormServices.h"
#include "masterdata/MasterDataFlow.h"

namespace desk {

// The currency list "币种资料维护": the currencies the export-goods invoice
// offers, "RMB" the default.
class TFrm_BZInfo : public TEditForm {
  Q_OBJECT

 public:
  explicit TFrm_BZInfo(const FormServices& services, QWidget* parent = nullptr);

  QLineEdit* dbedName;

  void FormShow() override;
  void BtnSaveClick() override;

 protected:
  void LoadFields() override;
  void StoreFields() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MasterDataFlow m_flow;
  std::unique_ptr<RowEditor> m_rows;
  std::string m_originalCode;
  std::string m_originalName;
};

}  // namespace desk
