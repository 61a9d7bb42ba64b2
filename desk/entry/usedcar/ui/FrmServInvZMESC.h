#pragma once

#include <string>
#include <vector>

#include "entry/usedcar/UsedCarEntry.h"
#include "entry/vehicle/ui/FrmServInvVehicle.h"

class QComboBox;
class QGridLayout;
class QLineEdit;

namespace desk {

// The entry form of the used-car sales invoice (trade type 7): one vehicle,
// one line, one total. Buyer and seller with their numbers, addresses and
// telephones, the vehicle, the dealer or auction company, and the market
// block, which is the taxpayer itself and comes from the common information
// lists. The field rules live in UsedCarRules and UsedCarEntry; the form
// copies its controls into them and shows what they answer.
class TFrm_ServInvZMESC : public TFrm_ServInvVehicle {
  Q_OBJECT
 public:
  explicit TFrm_ServInvZMESC(const FormServices& services, QWidget* parent = nullptr);

  // Handlers, public so that tests leave the boxes.
  void CBMFMC1Exit();
  void CBMFMC2Exit();
  void cbPMDWExit();
  void cbCPXHChange(QComboBox* box);

  // The form's fields as typed (GBK), for the record.
  UsedCarFields CollectFields() const;
  // The market block as shown.
  UsedCarMarket Market() const;
  // Reads the market block again after the common lists were maintained.
  void ReloadMarket();
  const std::string& FirstTaxItemIndex() const { return m_firstTaxItemIndex; }

  void FocusControl(const std::string& objectName) override;
  StagedColumns PrintColumns(const TrecordIn& rec, const std::string& compNameGbk) override;
  void SetPreviewValues(IssuedInvoice& invoice) override;

 protected:
  void BuildFamilyControls(QGridLayout& grid, int& row) override;
  std::vector<QWidget*> TabOrder() override;
  void LoadVehicleLists() override;
  void SetLinesEnabled(bool isOn) override;
  void ClearFamilyFields() override;
  QWidget* FirstField() override;
  std::vector<IssueCheck> FamilyChecks() override;
  std::string LineItemText() const override;
  std::string FamilySale() const override;
  bool FillFamilyFields(TrecordIn& rec, IssueEnv& env) override;
  bool FillFromOriginal(const StoredInvoice& original) override;
  QComboBox* BuyerBox() override { return m_CBMFMC1; }
  void AskingServerFor(const std::string& paddedCode, const std::string& numberText) override;

 private:
  // Limits count GBK bytes and bind typing only: a value put in from a list
  // or an earlier invoice is shown whole.
  QLineEdit* Edit(const char* name, int maxBytes);
  QComboBox* Combo(const char* name, int maxBytes);
  void FillCombo(QComboBox* box, const std::vector<std::string>& texts);

  QComboBox* m_CBMFMC1 = nullptr;
  QLineEdit* m_cbSFZH1 = nullptr;
  QLineEdit* m_cbMFDZ1 = nullptr;
  QLineEdit* m_cbMFDH1 = nullptr;
  QComboBox* m_CBMFMC2 = nullptr;
  QLineEdit* m_cbSFZH2 = nullptr;
  QLineEdit* m_cbMFDZ2 = nullptr;
  QLineEdit* m_cbMFDH2 = nullptr;
  QLineEdit* m_edCPZH = nullptr;
  QLineEdit* m_edDJZH = nullptr;
  QComboBox* m_cbCLLX = nullptr;
  QLineEdit* m_edCJHM = nullptr;
  QComboBox* m_cbCPXH = nullptr;
  QComboBox* m_cbCGS = nullptr;
  QComboBox* m_cbPMDW = nullptr;
  QLineEdit* m_edPMDZ = nullptr;
  QLineEdit* m_edPMSFZH = nullptr;
  QLineEdit* m_edPMZH = nullptr;
  QLineEdit* m_edPMDH = nullptr;
  QLineEdit* m_edAddr = nullptr;
  QLineEdit* m_edBankInfo = nullptr;
  QLineEdit* m_edTel = nullptr;
  QLineEdit* m_edRemark = nullptr;
};

}  // namespace desk
