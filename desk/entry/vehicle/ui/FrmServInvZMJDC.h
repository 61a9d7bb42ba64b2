#pragma once

#include <string>
#include <vector>

#include "entry/vehicle/VehicleRules.h"
#include "entry/vehicle/ui/FrmServInvVehicle.h"

namespace desk {

// The entry form of the motor-vehicle sales invoice (trade type 6): a buyer
// with an identity number, the vehicle's data, the seller block of the
// taxpayer's row and a price including VAT that the form splits by the levy
// rate into the price without tax and the VAT, in exact fen.
class TFrm_ServInvZMJDC : public TFrm_ServInvVehicle {
  Q_OBJECT
 public:
  explicit TFrm_ServInvZMJDC(const FormServices& services, QWidget* parent = nullptr);

  // Handlers, public so that tests leave the boxes.
  void cbGHDWExit();
  void cbSFZHExit();
  void LoadVehicleLists() override;

  StagedColumns PrintColumns(const TrecordIn& rec, const std::string& compNameGbk) override;
  void SetPreviewValues(IssuedInvoice& invoice) override;

 protected:
  void BuildFamilyControls(QGridLayout& grid, int& row) override;
  std::vector<QWidget*> TabOrder() override;
  void SetLinesEnabled(bool isOn) override;
  void ClearFamilyFields() override;
  QWidget* FirstField() override;
  bool CalcFamilyTotals() override;
  std::vector<IssueCheck> FamilyChecks() override;
  std::string LineItemText() const override;
  std::string FamilySale() const override;
  bool FillFamilyFields(TrecordIn& rec, IssueEnv& env) override;
  bool FillFromOriginal(const StoredInvoice& original) override;
  QComboBox* BuyerBox() override { return m_cbGHDW; }

 private:
  // The seller block and the rate from the taxpayer's row; answers the rate
  // as stored.
  std::string ReadSellerBlock(std::string& stationNo, std::string& stationName);
  static void Refill(QComboBox* box, const std::vector<std::string>& items);

  std::vector<BuyerRow> m_buyers;
  // The split the record carries, for the print columns and the preview.
  VehicleSplit m_split;
  std::string m_rateText;

  QComboBox* m_cbGHDW = nullptr;
  QComboBox* m_cbSFZH = nullptr;
  QComboBox* m_cbCLLX = nullptr;
  QComboBox* m_cbCPXH = nullptr;
  QComboBox* m_cbCDXX = nullptr;
  QLineEdit* m_edHGZH = nullptr;
  QLineEdit* m_edJKZM = nullptr;
  QLineEdit* m_edSJDH = nullptr;
  QLineEdit* m_edFDJHM = nullptr;
  QLineEdit* m_edCJHM = nullptr;
  QLineEdit* m_edTel = nullptr;
  QLineEdit* m_edAccount = nullptr;
  QLineEdit* m_edAddr = nullptr;
  QLineEdit* m_edBankInfo = nullptr;
  QLineEdit* m_edZSL = nullptr;
  QLineEdit* m_edZZS = nullptr;
  QLineEdit* m_edBHSJ = nullptr;
  QLineEdit* m_edStationNo = nullptr;
  QLineEdit* m_edStationName = nullptr;
  QLineEdit* m_edDW = nullptr;
  QLineEdit* m_edXCRS = nullptr;
};

}  // namespace desk
