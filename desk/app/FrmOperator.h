/*
 * Declares the operator form with public boxes and button handlers, and keeps privately the store,
 * its rows and what was remembered from the loaded row.
 */
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

#include <memory>
#include <string>

#include "core/ui/Editfrm.h"
#include "core/ui/FormServices.h"
#include "operations/Operators.h"

namespace desk {

// Operators, their numbers, passwords and rights.
class Tfrm_Operator : public TEditForm {
  Q_OBJECT

 public:
  explicit Tfrm_Operator(const FormServices& services, QWidget* parent = nullptr);

  QLineEdit* edUserNo;
  QLineEdit* dxDBEdit1;
  QLineEdit* Pass1;
  QLineEdit* Pass2;
  QGroupBox* GroupBox1;
  QCheckBox* ckSys;
  QCheckBox* ckTax;
  QCheckBox* ckInv;
  QCheckBox* ckReport;

  void BtnAddClick() override;
  void BtnEditClick() override;
  void BtnDeleteClick() override;
  void BtnSaveClick() override;
  // Leaving the number box; false when the box was refused and cleared.
  bool edUserNoExit();

 protected:
  void LoadFields() override;
  void StoreFields() override;
  void AfterScroll() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsBuiltIn();
  // Must stay declared before m_rows: members are initialized in this order, and the rows come
  // from this store.
  OperatorStore m_operators;
  std::unique_ptr<RowEditor> m_rows;
  std::string m_originalName;
  std::string m_originalUserNo;
  std::string m_storedPwd;
  // True while Pass1 shows the mask of a stored password and nothing has been typed there.
  bool m_isPass1Untouched = false;
};

}  // namespace desk
