#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "issuing/UsedCarEntry.h"
#include "issuing/ui/EntryFormView.h"
#include "issuing/ui/FrmServInvZMTY.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QWidget;

namespace desk {

class TDm_Tax;

// The entry form of the used-car sales invoice (trade type 7): one vehicle,
// one line, one total. Buyer and seller with their numbers, addresses and
// telephones, the vehicle, the dealer or auction company, and the market
// block, which is the taxpayer itself and comes from the common information
// lists. The field rules live in UsedCarRules and UsedCarEntry; the form
// copies its controls into them and shows what they answer.
class TFrm_ServInvZMESC : public QDialog, public EntryFormView {
  Q_OBJECT
 public:
  TFrm_ServInvZMESC(TDm_Tax& dm, SessionState& state, ServInvDeps deps, QWidget* parent = nullptr);
  ~TFrm_ServInvZMESC() override;

  // The operations the vehicle forms share, with the used-car fields.
  void LoadVehicleLists();
  void CalcTotals();
  void SetLinesEnabled(bool isOn);
  void ResetForm();
  void ShowRedFields();

  // Handlers, public so that tests leave the boxes and press the buttons.
  void FormShow();
  void CBMFMC1Exit();
  void CBMFMC2Exit();
  void cbPMDWExit();
  void edmoney1Exit();
  void cbCPXHChange(QComboBox* box);
  void BtnClearClick();
  void BtnProdClick();
  void BtnPrtClick();
  void btntpClick();
  // Leaving the original's code or number in red-letter mode: the reversed
  // invoice from the collector, the tax server or the database.
  void edReturnNoExit();

  // What the issue sequence reads from and writes to the form.
  IssueInput BuildIssueInput() override;
  void TakeBackInput(const IssueInput& input) override;
  void SetInfoText(const QString& text) override;
  void FocusIssueField(IssueFocus field) override;
  void FocusControl(const std::string& objectName) override;
  void ShowCurInvNo(const QString& invNo) override;
  void ShowIssuedCode(const QString& grouped, const QString& dateText) override;
  void UpdateTotals() override { CalcTotals(); }
  std::string PayeeText() const override;
  void ResetAfterIssue() override;
  bool HoldsOriginal(const std::string& code, const std::string& number) const override;
  const EntryFamily& Family() const override;
  int StagePrintColumns(const TrecordIn& rec, db::Dataset& stagedHeader) override;
  void SetPreviewValues() override;
  QString InfoText() const;

  // The form's fields as typed (GBK), for the record.
  UsedCarFields CollectFields() const;
  // The checks of the family, in order, for the issue sequence.
  std::vector<UsedCarCheck> FamilyChecks() const;
  // The market block as shown.
  UsedCarMarket Market() const;
  // Puts a red-letter copy into the fields and locks them.
  void ShowOriginal(const UsedCarOriginal& original);
  // Reads the market block again after the common lists were maintained.
  void ReloadMarket();

  int64_t TotalFen() const { return m_totalFen; }
  std::string AmountInWordsText() const override;  // GBK
  const std::string& FirstTaxItemIndex() const { return m_firstTaxItemIndex; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  void BuildControls();
  void PlaceControls();
  QLineEdit* AddEdit(const char* name, size_t limitBytes, bool isPunctuationRefused = false);
  QComboBox* AddCombo(const char* name, size_t limitBytes);
  void FillCombo(QComboBox* box, const std::vector<std::string>& texts);
  void Warn(const std::string& textGbk);
  // The drawer is the only setting the form writes, once, when it closes.
  void SaveDrawer();
  void SetCommandsEnabled(bool isEnabled);
  // The used-car part of the record: the parties, the vehicle and the memo
  // in their fixed columns, over what the sequence built from the one line.
  bool FillFamilyFields(const UsedCarFields& fields, bool isRedLetter, TrecordIn& rec, IssueEnv& env);

  TDm_Tax& m_dm;
  SessionState& m_state;
  ServInvDeps m_deps;
  std::string m_firstTaxItemIndex;
  int64_t m_totalFen = 0;
  bool m_isShown = false;
  bool m_isInRule = false;
  bool m_isClosing = false;
  bool m_isSaved = false;
  // The reversed invoice the form holds: a red-letter invoice is issued
  // only against it and only for its total, negated.
  struct LoadedOriginal {
    bool isLoaded = false;
    std::string code;
    std::string number;
    int64_t totalFen = 0;
  };
  LoadedOriginal m_original;

  QWidget* m_pMain = nullptr;
  QWidget* m_pInv = nullptr;
  QWidget* m_image1 = nullptr;
  QWidget* m_pBtn = nullptr;
  QLabel* m_lbInvDate = nullptr;
  QLabel* m_lbInvNO = nullptr;
  QLabel* m_lbPrtInvNo = nullptr;
  QLabel* m_lbMacNo = nullptr;
  QLabel* m_lbCheckCode = nullptr;
  QLabel* m_LbReturnInvNO = nullptr;
  QLabel* m_LbReturn = nullptr;
  QLineEdit* m_edReturnInvNo = nullptr;
  QLineEdit* m_edReturnNo = nullptr;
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
  QLineEdit* m_edmoney1 = nullptr;
  QLabel* m_lbTransMoney = nullptr;
  QComboBox* m_cbPMDW = nullptr;
  QLineEdit* m_edPMDZ = nullptr;
  QLineEdit* m_edPMSFZH = nullptr;
  QLineEdit* m_edPMZH = nullptr;
  QLineEdit* m_edPMDH = nullptr;
  QLineEdit* m_lbCompName = nullptr;
  QLabel* m_lbTaxNo = nullptr;
  QLineEdit* m_edAddr = nullptr;
  QLineEdit* m_edBankInfo = nullptr;
  QLineEdit* m_edTel = nullptr;
  QLineEdit* m_edRemark = nullptr;
  QLineEdit* m_edUserName = nullptr;
  QLabel* m_lbInfo = nullptr;
  QPushButton* m_BtnProd = nullptr;
  QPushButton* m_BtnClose = nullptr;
  QPushButton* m_BtnClear = nullptr;
  QPushButton* m_BtnPrt = nullptr;
  QPushButton* m_btnInv = nullptr;
  QPushButton* m_btntp = nullptr;
  QPushButton* m_btnFp = nullptr;
  QPushButton* m_btnYJ = nullptr;
  QPushButton* m_btnKp = nullptr;
  QCheckBox* m_ckPrtTest = nullptr;
  QCheckBox* m_cbOnLine = nullptr;
};

}  // namespace desk
