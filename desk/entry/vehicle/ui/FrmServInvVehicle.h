#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "entry/EntryFamily.h"
#include "entry/EntryFlow.h"
#include "issue/IssueSequence.h"
#include "entry/ui/EntryFormCommon.h"
#include "entry/ui/EntryFormView.h"
#include "entry/general/ui/FrmServInvZMTY.h"
#include "core/ui/FormHelpers.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace desk {

namespace ui {
class SeamEntryUi;
}
class TDm_Tax;
struct StoredInvoice;

// What the two vehicle entry forms (the motor-vehicle and the used-car
// invoice) share: one vehicle is one invoice of one line whose amount is the
// price field, the command and side buttons of the general form, test and
// red-letter modes, the Enter-moves-on keyboard, the press of the print
// button over the shared issue sequence and the look-up of a red-letter
// invoice's original. A subclass adds its own fields on the invoice panel and
// answers the virtuals below: its lists, its checks in order, its record
// fields, its print columns and what it fills from an original.
class TFrm_ServInvVehicle : public EntryFormBase {
  Q_OBJECT
 public:
  ~TFrm_ServInvVehicle() override;

  // Handlers, public so that tests press the buttons and leave the edits.
  void FormShow();
  void ResetForm();
  // The red-letter fields shown exactly in red-letter mode, and the focus.
  virtual void ShowRedFields();
  void edmoney1Exit();
  void edReturnNoExit();
  void btntpClick();
  void BtnClearClick();
  void BtnPrtClick();
  void BtnCloseClick();
  void BtnProdClick();

  // The price field's text as the operator left it, and the form's total in
  // fen (0 after a reset: the price and the total go together).
  int64_t TotalFen() const { return m_totalFen; }

  // EntryFormView: what the issue sequence reads from and writes to the form.
  IssueInput BuildIssueInput() override;
  void TakeBackInput(const IssueInput& input) override;
  void FocusIssueField(IssueFocus field) override;
  void UpdateTotals() override { CalcTotals(); }
  std::string AmountInWordsText() const override;
  std::string PayeeText() const override;
  void ResetAfterIssue() override;
  bool HoldsOriginal(const std::string& code, const std::string& number) const override;

 protected:
  TFrm_ServInvVehicle(const FormServices& services, const EntryFamily& family, const char* caption, QWidget* parent);

  // --- What a subclass gives. ---
  // Its own controls, placed on the invoice panel's grid from `row` on (the
  // base's own fields are reachable through the members below and may be
  // placed there too; those left unplaced go below the subclass's rows).
  virtual void BuildFamilyControls(QGridLayout& grid, int& row) = 0;
  // The object names in the order Enter follows.
  virtual std::vector<QWidget*> TabOrder() = 0;
  // The lists, the first tax item and the seller block, from the database.
  virtual void LoadVehicleLists() = 0;
  // Locks or unlocks the buyer and vehicle inputs (the price among them);
  // ends with ShowLockedBoxes.
  virtual void SetLinesEnabled(bool isOn) = 0;
  // Draws every box of the paper that cannot be typed into on the paper's
  // colour, as it stands now: a locked box never looks like an input.
  void ShowLockedBoxes();
  // Empties the family's inputs when the form is reset (after the base's own).
  virtual void ClearFamilyFields() = 0;
  // The first input outside red-letter mode (the buyer).
  virtual QWidget* FirstField() = 0;
  // The family's part of the totals after the price was read (the VAT split);
  // the base has set m_totalFen and the words. False when the family's
  // figures cannot be made from what the form holds (a rate that is no
  // number): the price's exit then refuses the price.
  virtual bool CalcFamilyTotals() { return true; }
  // The issue checks of the family, in their order, between the drawer check
  // and the sign check; read from the form as it stands.
  virtual std::vector<IssueCheck> FamilyChecks() = 0;
  // The invoice line's name: the model, the plate.
  virtual std::string LineItemText() const = 0;
  // The family's own boxes the clerk types for one vehicle (SaleFields),
  // beside the buyer, the line's name and the price: another vehicle typed
  // over them is another sale.
  virtual std::string FamilySale() const = 0;
  // The extended fields of the record, after the general ones are filled;
  // false (with its own message through env) stops the press.
  virtual bool FillFamilyFields(TrecordIn& rec, IssueEnv& env) = 0;
  // The family's fields from the original of a red-letter invoice, after
  // the base has filled the buyer box, the drawer and the price; false when
  // the original cannot be taken (its own message shown).
  virtual bool FillFromOriginal(const StoredInvoice& original) = 0;
  // The buyer box (cbGHDW, CBMFMC1): it names the original in red-letter mode.
  virtual QComboBox* BuyerBox() = 0;
  // The collector lacks the original and the tax server is asked next: the
  // inputs unlocked and the buyer box naming the invoice sought (the code
  // padded to 20, the number as typed), disabled.
  virtual void AskingServerFor(const std::string& paddedCode, const std::string& numberText);

  // --- Shared helpers for subclasses. ---
  QLineEdit* AddEdit(const char* name, int maxLengthBytes, bool refusesPunctuation = true);
  QComboBox* AddCombo(const char* name, int maxLengthBytes);
  // A field whose leaving runs `handler` (as the system's exit events do).
  void OnExit(QWidget* field, std::function<void()> handler);
  // Enter stays in the field (it has no key handler of its own).
  void KeepEnter(QWidget* field) { m_keepsEnter.push_back(field); }
  void WarnUtf8(const char* utf8);
  bool IsRedLetter() const;
  // The form's flow: its stores and the original it holds.
  EntryFlow& Flow() { return *m_flow; }
  static std::string T(const QString& text);  // GBK, trimmed

  std::string m_firstTaxItemIndex;  // FirstTaxItemIndex
  int64_t m_totalFen = 0;           // InvTotalMoney, in fen

  QWidget* m_pInv = nullptr;
  QLabel* m_lbInvNO = nullptr;
  QLabel* m_lbTaxNo = nullptr;
  QLabel* m_LbReturnInvNO = nullptr;
  QLabel* m_LbReturn = nullptr;
  QLineEdit* m_edReturnInvNo = nullptr;
  QLineEdit* m_edReturnNo = nullptr;
  QLineEdit* m_edmoney1 = nullptr;
  QLabel* m_lbTransMoney = nullptr;
  QLineEdit* m_edUserName = nullptr;

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  // Builds the controls and loads the lists: the subclass's constructor
  // calls it once its own members are ready.
  void CreateForm();
  bool CalcTotals();

 private:
  void BuildControls();
  void RunIssueSequence();
  void SaveOnClose();
  // The form's red-letter fields, as the shared steps take them.
  entry_form::RedLetterFields RedFields() const;

  std::unique_ptr<ui::SeamEntryUi> m_ui;
  // Its stores and the original the form holds.
  std::unique_ptr<EntryFlow> m_flow;
  const char* m_caption;
  std::map<QObject*, std::function<void()>> m_exits;
  std::vector<QWidget*> m_combos;
  std::vector<QWidget*> m_keepsEnter;
  std::vector<QWidget*> m_order;  // the family's Enter order
  // Enter: the next field of the order that is visible and enabled after the
  // one holding `from` (a field or the edit inside a box).
  void MoveToNext(QObject* from);
  ui::ShowOnce m_shown;
  bool m_isSaved = false;
  bool m_isInExit = false;
};

}  // namespace desk
