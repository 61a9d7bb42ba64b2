#pragma once

// What the issue sequence's form-side environment reads from and writes to an
// entry form. The general form and every family form implement it, so one
// environment serves them all; a family changes only what it overrides.
#include <QString>

#include <string>

#include "K7K8Link.h"
#include "entry/EntryFamily.h"
#include "issue/IssueSequence.h"

namespace desk {

class EntryFormView {
 public:
  virtual ~EntryFormView() = default;

  // The form's content as the sequence takes it, after the exit rules of
  // every line have run once more.
  virtual IssueInput BuildIssueInput() = 0;
  // Lines the sequence dropped are cleared on the form as well.
  virtual void TakeBackInput(const IssueInput& input) = 0;
  virtual void SetInfoText(const QString& text) = 0;
  virtual void FocusIssueField(IssueFocus field) = 0;
  // A family check's control by its object name, when it is enabled.
  virtual void FocusControl(const std::string& objectName) = 0;
  virtual void ShowCurInvNo(const QString& invNo) = 0;
  // The tax-control code and the issue date of the invoice just issued.
  virtual void ShowIssuedCode(const QString& grouped, const QString& dateText) = 0;
  virtual void UpdateTotals() = 0;
  virtual std::string AmountInWordsText() const = 0;  // GBK
  virtual std::string PayeeText() const = 0;          // GBK
  // After an invoice was issued: the form ready for the next one.
  virtual void ResetAfterIssue() = 0;
  // True when the reversed invoice of that code (12 digits) and number (8)
  // is loaded on the form.
  virtual bool HoldsOriginal(const std::string& code, const std::string& number) const = 0;
  virtual const EntryFamily& Family() const = 0;

  // The family's print fields of the record about to be sent, as the staged
  // TempInvoice row takes them beside the columns every family stages; the
  // taxpayer's name is the one that row will carry. Taken once the preview
  // was confirmed, they travel with the invoice until it is stored.
  virtual StagedColumns PrintColumns(const TrecordIn& /*rec*/, const std::string& /*compNameGbk*/) { return {}; }
  // The family's own texts of the invoice about to be previewed, taken into
  // it just before the preview opens, with the process-wide values the
  // family's print layout reads.
  virtual void SetPreviewValues(IssuedInvoice& /*invoice*/) {}

  // The invoice in doubt that this form's own press left for the sale it
  // holds: it lives with the form, so that no other form, family or login
  // takes its sale for that one.
  FormSaleInDoubt& SaleInDoubt() { return m_saleInDoubt; }

 private:
  FormSaleInDoubt m_saleInDoubt;
};

}  // namespace desk
