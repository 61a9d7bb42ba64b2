#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "entry/EntryFamily.h"
#include "entry/EntryFlow.h"
#include "entry/InvoiceLines.h"
#include "masterdata/ProductCatalogue.h"
#include "entry/ui/EntryFormCommon.h"
#include "entry/ui/EntryFormView.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/FormServices.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace desk {

namespace ui {
class SeamEntryUi;
}
class CollectorSession;
class InvoiceStore;
class InvoiceUploader;
class SessionUi;
class TaxBusiness;
class TDm_Tax;
struct StoredInvoice;
struct StoredInvoiceLine;
class TFrm_ServInvZMTY;
struct IssueInput;
enum class IssueFocus;

// The entry form of the general invoice (trade types 0-3 and 11-14). The
// rules live in InvoiceLines; the form copies the edits into it, runs the
// rule and shows the result.
class TFrm_ServInvZMTY : public EntryFormBase {
  Q_OBJECT
 public:
  // The form takes the program's services: the collector through the
  // session wrappers, the store, the uploader and the tax server for the
  // print button's issue sequence (without a session and a store it issues
  // nothing), the main window's forms for its side and command buttons (a
  // button whose form the program lacks is disabled, its hint saying why).
  explicit TFrm_ServInvZMTY(const FormServices& services, QWidget* parent = nullptr);
  // The entry form of `family`: one form class, the family row saying what
  // differs.
  TFrm_ServInvZMTY(const FormServices& services, const EntryFamily& family, QWidget* parent = nullptr);
  ~TFrm_ServInvZMTY() override;

  // Runs in place of the built-in issue sequence when set (tests).
  void SetIssueSequence(std::function<void(TFrm_ServInvZMTY&)> sequence) { m_issueSequence = std::move(sequence); }

  InvoiceLines& Lines() { return m_lines; }

  // Handlers, public so that tests press the buttons and leave the edits.
  void FormShow();
  void ResetForm();
  void ShowRedLetterFields();
  void EnableLineControls(bool isEnabled);
  void LoadProductLists();
  void UpdateTotals() override;
  // `isFocusKept`: the clerk clicked elsewhere, and the focus stays there.
  void cbItemExit(size_t n, bool isFocusKept = false);
  void NumOrPriceExit(size_t n, LineField field);
  void MoneyExit(size_t n);
  // Leaving a line's marks edit (families with a marks column).
  void edProdNoExit(size_t n);
  void spBtnClick(size_t n);
  void btnFindClick(size_t n);
  void ApplyDiscount();
  void SuiSpeedButton1Click();
  void edPayUserExit();
  void btntpClick();
  void BtnClearClick();
  void BtnPrtClick();
  void BtnCloseClick();
  void btnProdClick();
  // The online box: forced on while details wait for their upload.
  void cbOnLineClick();
  // Leaving the original's code or number in red-letter mode: the reversed
  // invoice from the collector, or else from the tax server.
  void edReturnNoExit();
  // The application-wide key hook: F2 and F3 while this form is active. It
  // never consumes a key.
  void HandleAppMessage(QObject* watched, QEvent* event);
  // True when the reversed invoice of that code (12 digits) and number (8)
  // is loaded on the form.
  bool HoldsOriginal(const std::string& code, const std::string& number) const override;
  // The issue sequence's entry point, called by BtnPrtClick.
  void RunIssueSequence();

  // What the issue sequence reads from and writes to the form.
  // The form's content as the sequence takes it, after the exit rules of
  // every line have run once more.
  IssueInput BuildIssueInput() override;
  // Lines the sequence dropped are cleared on the form as well.
  void TakeBackInput(const IssueInput& input) override;
  void FocusIssueField(IssueFocus field) override;
  std::string AmountInWordsText() const override;  // GBK
  std::string PayeeText() const override;          // GBK
  // After an invoice was issued: the form ready for the next one.
  void ResetAfterIssue() override;

 protected:
  // The steps where a family's form adds its own fields; the general form
  // has none. Each runs inside the general step it is named after.
  // ResetForm, once the general fields are emptied.
  virtual void ResetFamilyFields() {}
  // EnableLineControls: the family's header is locked with the lines.
  virtual void EnableFamilyFields(bool /*isEnabled*/) {}
  // LoadProductLists after the product lists (not while constructing).
  virtual void LoadFamilyLists() {}
  // The column captions, at show and after the print setup.
  virtual void ShowFamilyColumns() {}
  // edReturnNoExit, once the original's general fields and lines are on the
  // form and before they are locked.
  virtual void ShowOriginalFamilyFields(const StoredInvoice& /*original*/) {}
  // The form's flow: its stores and the original it holds.
  EntryFlow& Flow() { return *m_flow; }

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct LineControls {
    QComboBox* cbItem = nullptr;
    QLineEdit* ednum = nullptr;
    QLineEdit* edprice = nullptr;
    QLineEdit* edmoney = nullptr;
    QLineEdit* EDUNIT = nullptr;
    QLineEdit* edProdNo = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* spBtn = nullptr;
  };

  void BuildControls();
  void PlaceControls();
  void ReadLine(size_t n);
  void WriteLine(size_t n);
  void WriteAllLines();
  void WriteTotals();
  void ShowResult(size_t n, const RuleResult& result);
  QWidget* FieldWidget(size_t n, LineField field);
  void SaveHeaderFields();
  void ShowColumnHeaders();
  void RunLineExitRules();
  // The form's red-letter fields, as the shared steps take them.
  entry_form::RedLetterFields RedFields() const;
  std::unique_ptr<QObject> m_keyHook;

  std::unique_ptr<ui::SeamEntryUi> m_ui;
  // Its stores and the reversed invoice the form holds.
  std::unique_ptr<EntryFlow> m_flow;
  std::function<void(TFrm_ServInvZMTY&)> m_issueSequence;
  InvoiceLines m_lines;
  ProductCatalogue m_catalogue;
  ui::ShowOnce m_shown;
  bool m_isSaved = false;
  // Set while a rule runs, so that the focus moves it makes do not run the
  // exit rules of the controls they pass.
  bool m_isInRule = false;
  bool m_isHookBusy = false;
  std::string m_tradeName;
  // The entry settings as read at show (keepsEntrySettings).
  int m_readCalculate = 0;
  int m_readNumPrice = 0;

  std::array<LineControls, kMaxInvoiceLines> m_line;
  QWidget* m_pInv = nullptr;
  QLineEdit* m_edPayUser = nullptr;
  QComboBox* m_cbSGLB = nullptr;  // purchase category, with hasPurchaseCategory
  QLineEdit* m_edNO = nullptr;    // the other party's number, with hasPartyId
  QPushButton* m_suiSpeedButton1 = nullptr;
  QLabel* m_lbReturnInvNO = nullptr;
  QLabel* m_lbReturn = nullptr;
  QLineEdit* m_edReturnInvNo = nullptr;
  QLineEdit* m_edReturnNo = nullptr;
  QComboBox* m_cbItems = nullptr;
  std::array<QLineEdit*, 3> m_edRemark{};
  QLineEdit* m_edPayee = nullptr;
  QLineEdit* m_edUserName = nullptr;
  QLineEdit* m_edTradeName = nullptr;
  QLabel* m_lbTitle = nullptr;
  QLabel* m_lbSTitle = nullptr;
  QLabel* m_lbTaxNO = nullptr;
  QLabel* m_lbTotalMoney = nullptr;
  QLabel* m_lbTransMoney = nullptr;
  QLabel* m_lbNumber = nullptr;
  QLabel* m_lbPrice = nullptr;
  QLabel* m_lbZhekou = nullptr;
  QLabel* m_lbZhekouPrice = nullptr;
  QLabel* m_LbZhekouNum = nullptr;
  QLabel* m_lbZhekouMoney = nullptr;
};

// Opens the entry form modally through the seam, as the main window's
// issuing and red-letter commands do; answers what ShowFormModal answers.
bool ShowServInvZMTY(const FormServices& services);

}  // namespace desk
