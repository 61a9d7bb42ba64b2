#pragma once

#include <string>

#include "entry/exportgoods/ExportGoodsRules.h"
#include "entry/general/ui/FrmServInvZMTY.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace desk {

class SystemClock;

// The entry form of the export-goods invoice (trade type 4): the general
// form's skeleton on four lines with the marks column, plus the export
// header (ports, contract, terms of trade, freight and insurance, currency,
// date) that must be filled before an invoice is issued and that a
// red-letter invoice repeats from its original unchanged.
class TFrm_ServInvZMHW : public TFrm_ServInvZMTY {
  Q_OBJECT
 public:
  explicit TFrm_ServInvZMHW(const FormServices& services, QWidget* parent = nullptr);

  // Leaving the freight edit: the number with two decimals; a text that is
  // no number stays for the issue checks to refuse.
  void edYBFExit();
  // The currency code of each entry of cbBZ, in box order.
  const std::vector<std::string>& CurrencyCodeList() const { return m_currencies.codes; }
  // The export header as the form holds it.
  ExportHeader Header() const;

  // The general input with one remark line, the export checks and the
  // export fields of the record.
  IssueInput BuildIssueInput() override;
  // The importer and the taxpayer cut for the paper, the column captions.
  StagedColumns PrintColumns(const TrecordIn& rec, const std::string& compNameGbk) override;
  // The issue checks send the focus to the currency box when no currency is
  // chosen: with an empty list the currency list opens, and the box comes
  // back with what was added there.
  void FocusControl(const std::string& objectName) override;

 protected:
  void ResetFamilyFields() override;
  void EnableFamilyFields(bool isEnabled) override;
  void LoadFamilyLists() override;
  void ShowFamilyColumns() override;
  void ShowOriginalFamilyFields(const StoredInvoice& original) override;

 private:
  void BuildExportHeader();
  void PlaceCaptions();
  void SetTabOrder();
  void SelectCurrency(const std::string& code);

  SessionState& m_stateHw;
  std::string m_dataRoot;
  // The computer's clock as the program reads it: the export date starts on
  // its day.
  SystemClock& m_clock;
  CurrencyChoices m_currencies;

  QLineEdit* m_edFrom = nullptr;
  QLineEdit* m_edHTNo = nullptr;
  QLineEdit* m_edTo = nullptr;
  QLineEdit* m_edMYFS = nullptr;
  QLineEdit* m_edYBF = nullptr;
  QComboBox* m_cbBZ = nullptr;
  QDateEdit* m_edRQ = nullptr;
  QLineEdit* m_edRemark1 = nullptr;
  QLineEdit* m_edPayUser = nullptr;
  QLabel* m_LbNumber = nullptr;
  QLabel* m_LbNumber1 = nullptr;
  QLabel* m_LbPrice = nullptr;
  QLabel* m_LbPrice1 = nullptr;
};

}  // namespace desk
