#pragma once

// The issue sequence's environment as an entry form gives it: the
// workstation's parts (DeskIssueEnv) plus the boxes, the form's information
// line, the preview, the printers and the form's reset.
#include <QString>

#include <string>

#include "core/ui/SeamOperatorUi.h"
#include "issue/DeskIssueEnv.h"
#include "print/PrintSetup.h"

namespace desk {

class EntryFormView;

class FormIssueEnv : public DeskIssueEnv {
 public:
  FormIssueEnv(EntryFormView& form, TDm_Tax& dm, CollectorSession& session, InvoiceStore& store, SessionUi& ui,
               std::string dataRoot);

  bool PrinterPresent() override;
  void CollectInput(IssueInput& input) override;
  OperatorUi& Operator() override { return m_boxes; }
  void SetInfo(const std::string& utf8) override;
  void FocusOn(IssueFocus field) override;
  void FocusOnControl(const std::string& objectName) override;
  void ShowCurInvNo(const std::string& invNo) override;
  void ShowIssuedCode(const std::string& grouped, TDateTime issuedAt) override;
  // The words and the payee as the form shows them, and the family's own
  // texts, once the form took back what the record dropped.
  void TakePrintTexts(IssueInput& input, IssuedInvoice& invoice) override;
  bool Preview(const IssuedInvoice& invoice) override;
  bool UseRollPrinter() override;
  StagedColumns FamilyPrintColumns(const TrecordIn& rec) override;
  // The original the form loaded counts as found, wherever it came from.
  bool OriginalFound(const std::string& code, const std::string& number) override;
  int Print(const IssuedInvoice& invoice) override;
  void ResetForm() override;
  FormSaleInDoubt* FormSale() override;

  // Where the PDF printer wrote the last invoice; empty for another printer.
  const QString& LastPdfPath() const { return m_lastPdfPath; }

 private:
  EntryFormView& m_form;
  // The boxes through the user-interface seam.
  ui::SeamOperatorUi<> m_boxes;
  QString m_lastPdfPath;
};

// The staged `invoice` on the printer it calls for itself (PrinterOfInvoice
// of its trade type and code), in the layout of its own trade type: the roll
// printer through the workstation's port, or the current page printer with
// the job named and marked after it; 0 on success. Where a
// PDF printer wrote it goes to `pdfPath` when given. Nothing the session
// holds at the time of the print reaches the paper.
int PrintStagedInvoice(TDm_Tax& dm, const IssuedInvoice& invoice, const PrinterSessionValues& workstation,
                       const std::string& dataRoot, QString* pdfPath);

// Settles the invoice a press left pending, before anything else is done
// after a login: asks the collector, and stores and prints the invoice when
// it was issued. True when nothing is pending any longer.
bool SettlePendingIssueAtLogin(TDm_Tax& dm, CollectorSession& session, InvoiceStore& store, SessionUi& ui,
                               const std::string& dataRoot, InvoiceUploader& uploader);

}  // namespace desk
