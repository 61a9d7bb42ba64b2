/*
 * Connects the issue sequence to what the operator sees: the input comes from the entry form, goes
 * back to it once the record has trimmed it, is previewed and then printed. A second environment
 * without a form serves the invoice left pending at login. Both print through PrintStagedInvoice,
 * which picks printer and layout from the invoice itself. The printed content comes from the data
 * module, so the invoice has to be staged there first.
 */
#include "entry/ui/FormIssueEnv.h"

#include <QGuiApplication>
#include <QPrinter>

#include "time/DateTime.h"
#include "core/SessionState.h"
#include "core/TradeTypeProfile.h"
#include "core/ui/UiSeam.h"
#include "print/PrinterFunc.h"
#include "print/PrintSetup.h"
#include "issue/IssueSequence.h"
#include "entry/ui/EntryFormView.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/FrmServPreviewZMTY.h"
#include "entry/EntryFamily.h"
#include "entry/FamilyPreview.h"
#include "print/ui/PagePrinter.h"
#include "print/ui/PrinterChoice.h"
#include "print/ui/RollPrinterUi.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace desk {

// The form is kept by reference and has to outlive this environment.
FormIssueEnv::FormIssueEnv(EntryFormView& form, TDm_Tax& dm, CollectorSession& session, InvoiceStore& store,
                           SessionUi& ui, std::string dataRoot)
    : DeskIssueEnv(dm, session, store, ui, std::move(dataRoot)), m_form(form) {}

bool FormIssueEnv::PrinterPresent() { return ui::PagePrinterPresent(m_dataRoot); }

// The whole input is replaced, so nothing the caller set beforehand survives.
void FormIssueEnv::CollectInput(IssueInput& input) { input = m_form.BuildIssueInput(); }

void FormIssueEnv::SetInfo(const std::string& utf8) { m_form.SetInfoText(QString::fromStdString(utf8)); }

void FormIssueEnv::FocusOn(IssueFocus field) { m_form.FocusIssueField(field); }

void FormIssueEnv::FocusOnControl(const std::string& objectName) { m_form.FocusControl(objectName); }

void FormIssueEnv::ShowCurInvNo(const std::string& invNo) { m_form.ShowCurInvNo(QString::fromStdString(invNo)); }

void FormIssueEnv::ShowIssuedCode(const std::string& grouped, TDateTime issuedAt) {
  m_form.ShowIssuedCode(QString::fromStdString(grouped), QString::fromStdString(base::time::DateText(issuedAt)));
}

bool FormIssueEnv::OriginalFound(const std::string& code, const std::string& number) {
  // An original held by the form settles the question without the base class's lookup.
  if (m_form.HoldsOriginal(code, number)) return true;
  return DeskIssueEnv::OriginalFound(code, number);
}

void FormIssueEnv::TakePrintTexts(IssueInput& input, IssuedInvoice& invoice) {
  // The lines the record dropped are cleared on the form and the totals
  // recomputed, so the preview, the words and the labels show the one total
  // the collector will receive.
  m_form.TakeBackInput(input);
  m_form.UpdateTotals();
  // Words, payee and preview values are read after UpdateTotals; read earlier, the words could
  // still count the dropped lines.
  invoice.AmountInWords = m_form.AmountInWordsText();
  invoice.PayeeName = m_form.PayeeText();
  m_form.SetPreviewValues(invoice);
}

bool FormIssueEnv::Preview(const IssuedInvoice& invoice) {
  // The preview is handed m_state, so both flags have to be reset before the form is built.
  m_state.invoice.PreviewPrintStage = false;
  m_state.invoice.VoidPreviewMode = false;
  // The operator reads the preview under the normal cursor, whatever the
  // sequence runs under.
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  // Each family previews on its own paper picture; the general preview is
  // the one of the general trade types.
  const bool isConfirmed = ui::ShowFormModal([this, &invoice]() -> std::unique_ptr<QDialog> {
    if (m_form.Family().hasFamilyPreview)
      return MakeInvoicePreview(m_state.taxpayer.CurTradeType, m_dm, m_state, &invoice);
    auto preview = std::make_unique<TFrm_ServPreviewZMTY>(m_dm, m_state, nullptr);
    preview->SetInvoiceToConfirm(invoice);
    return preview;
  });
  // Undoes the one override above; Qt keeps these cursors on a stack, so the sequence's own cursor
  // comes back.
  QGuiApplication::restoreOverrideCursor();
  return isConfirmed;
}

int PrintStagedInvoice(TDm_Tax& dm, const IssuedInvoice& invoice, const PrinterSessionValues& workstation,
                       const std::string& dataRoot, QString* pdfPath) {
  // Cleared first, so that a failed print or a roll print leaves no path of an earlier invoice
  // behind.
  if (pdfPath != nullptr) pdfPath->clear();
  const InvoicePrinter printer = PrinterOfInvoice(invoice.TradeType, invoice.InvCode, workstation);
  // The roll way ends here: job name, page options and PDF path don't apply to it.
  if (printer.isRoll) return ui::PrintRollInvoiceShown(dm, printer.roll, printer.isNarrow) == PrintResult::Ok ? 0 : 1;
  // Code 123 and number 45 give the job name 123-45.
  const QString jobName = QString::fromStdString(invoice.InvCode + "-" + invoice.InvNo);
  QString written;
  std::unique_ptr<QPrinter> page = ui::OpenCurrentPagePrinter(dataRoot, jobName, &written);
  if (!page) {
    ui::ShowPrintResult(PrintResult::NoPrinter);
    return 1;
  }
  PageJobOptions options;
  options.curTradeType = invoice.TradeType;
  options.isTestInvoiceMode = invoice.TestMode;
  const PrintResult result = ui::PrintInvoiceGeneral(dm, *page, options);
  // A path is handed out only for a print that succeeded.
  if (result == PrintResult::Ok && pdfPath != nullptr) *pdfPath = written;
  return result == PrintResult::Ok ? 0 : 1;
}

int FormIssueEnv::Print(const IssuedInvoice& invoice) {
  return PrintStagedInvoice(m_dm, invoice, CurrentPrinterSessionValues(m_state), m_dataRoot, &m_lastPdfPath);
}

namespace {

// The sequence's environment at login: no form, boxes for what it has to
// say, the printers as the entry form uses them.
class LoginIssueEnv : public DeskIssueEnv {
 public:
  using DeskIssueEnv::DeskIssueEnv;
  bool PrinterPresent() override { return ui::PagePrinterPresent(m_dataRoot); }
  OperatorUi& Operator() override { return m_boxes; }
  void SetInfo(const std::string&) override {}
  // There is no form to preview from, so nothing is confirmed here.
  bool Preview(const IssuedInvoice&) override { return false; }
  int Print(const IssuedInvoice& invoice) override {
    return PrintStagedInvoice(m_dm, invoice, CurrentPrinterSessionValues(m_state), m_dataRoot, nullptr);
  }
  void ResetForm() override {}
  void SyncRollsAndManage() override {}

 private:
  ui::SeamOperatorUi<> m_boxes;
};

}  // namespace

bool SettlePendingIssueAtLogin(TDm_Tax& dm, CollectorSession& session, InvoiceStore& store, SessionUi& ui,
                               const std::string& dataRoot, InvoiceUploader& uploader) {
  LoginIssueEnv env(dm, session, store, ui, dataRoot);
  // `pending` only serves the test whether something is waiting; the sequence isn't given it and
  // settles through `env`.
  PendingIssue pending;
  if (!env.LoadPendingIssue(pending)) return true;
  IssueSequence sequence(session.State(), env, uploader);
  // An outcome other than Pending counts as settled, so false tells the caller that the invoice is
  // still open.
  return sequence.SettlePending() != IssueOutcome::Pending;
}

void FormIssueEnv::ResetForm() { m_form.ResetAfterIssue(); }

// The sale belongs to the form; the caller only borrows the pointer.
FormSaleInDoubt* FormIssueEnv::FormSale() { return &m_form.SaleInDoubt(); }

// Both have to agree; a family without a roll printer path doesn't reach the base class's test.
bool FormIssueEnv::UseRollPrinter() { return m_form.Family().hasRollPrinterPath && DeskIssueEnv::UseRollPrinter(); }

StagedColumns FormIssueEnv::FamilyPrintColumns(const TrecordIn& rec) {
  return m_form.PrintColumns(rec, m_state.taxpayer.TaxpayerName);
}

}  // namespace desk
