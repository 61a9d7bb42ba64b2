/*
 * Connects the issue sequence to the used form and its dialogs: messages and focus go to the
 * screen, and Preview and Print carry the invoice to paper. Preview first puts the record and the
 * form's texts into the shared session values, which the preview window and the printing code work
 * beside. Message boxes take GBK, so the sequence's UTF-8 text is converted on the way.
 */
#include "issuing/ui/FormIssueEnv.h"

#include <QGuiApplication>
#include <QPrinter>

#include "commands/DateTime.h"
#include "core/SessionState.h"
#include "core/ui/UiSeam.h"
#include "issuing/PrinterFunc.h"
#include "issuing/PrintSetup.h"
#include "issuing/ui/FrmServInvZMTY.h"
#include "issuing/ui/FrmServPreviewZMTY.h"
#include "issuing/ui/PagePrinter.h"
#include "issuing/ui/PrinterChoice.h"
#include "issuing/ui/RollPrinterUi.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace desk {

FormIssueEnv::FormIssueEnv(TFrm_ServInvZMTY& form, TDm_Tax& dm, CollectorSession& session, InvoiceStore& store,
                           SessionUi& ui, std::string dataRoot)
    : DeskIssueEnv(dm, session, store, ui, std::move(dataRoot)), m_form(form) {}

bool FormIssueEnv::PrinterPresent() { return ui::PagePrinterPresent(m_dataRoot); }

void FormIssueEnv::ShowMessage(const std::string& utf8) {
  ui::ShowMessage(k7text::Utf8ToGbk(utf8), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
}

void FormIssueEnv::ShowInformation(const std::string& utf8) {
  ui::ShowMessage(k7text::Utf8ToGbk(utf8), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Information);
}

void FormIssueEnv::SetInfo(const std::string& utf8) { m_form.SetInfoText(QString::fromStdString(utf8)); }

void FormIssueEnv::FocusOn(IssueFocus field) { m_form.FocusIssueField(field); }

void FormIssueEnv::ShowCurInvNo(const std::string& invNo) { m_form.ShowCurInvNo(QString::fromStdString(invNo)); }

void FormIssueEnv::ShowIssuedCode(const std::string& grouped, TDateTime issuedAt) {
  m_form.ShowIssuedCode(QString::fromStdString(grouped), QString::fromStdString(k7cmd::DateText(issuedAt)));
}

bool FormIssueEnv::Preview(const TrecordIn& rec) {
  CurRecordIn = rec;
  PreviewPrintStage = false;
  VoidPreviewMode = false;
  // Without an input, the drawer, remarks and line texts keep the values they had.
  if (m_input != nullptr) {
    DrawerName = m_input->Drawer;
    for (size_t i = 0; i < RemarkLines.size(); ++i) RemarkLines[i] = m_input->Remarks[i];
    for (size_t i = 0; i < LineItemNames.size(); ++i) {
      // Rows past the last line are set to empty, so a short invoice does not show lines of a
      // longer one before it. A line that is not selected keeps its name but shows no amount.
      const bool isLine = i < m_input->Lines.size();
      LineItemNames[i] = isLine ? k7text::TrimBlanks(m_input->Lines[i].ItemText) : std::string();
      LineAmounts[i] = isLine && m_input->Lines[i].ItemSelected ? k7text::TrimBlanks(m_input->Lines[i].MoneyText)
                                                                : std::string();
    }
  }
  AmountInWords = m_form.AmountInWordsText();
  PayeeName = m_form.PayeeText();
  // The operator reads the preview under the normal cursor, whatever the
  // sequence runs under.
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const bool isConfirmed =
      ui::ShowFormModal([this] { return std::unique_ptr<QDialog>(new TFrm_ServPreviewZMTY(m_dm, nullptr)); });
  // The override cursors form a stack, so this must match the set above; otherwise the arrow would
  // stay over the rest of the run.
  QGuiApplication::restoreOverrideCursor();
  return isConfirmed;
}

int FormIssueEnv::Print(bool roll) {
  PreviewPrintStage = true;
  // Cleared before either kind of printing, so a roll job or a missing printer cannot leave the
  // path of an earlier PDF behind.
  m_lastPdfPath.clear();
  if (roll) {
    // Trade types 11 and 14 print on the narrow roll layout.
    const bool isNarrow = CurTradeType == 11 || CurTradeType == 14;
    return ui::PrintRollInvoiceShown(m_dm, SessionRollValues(), isNarrow) == PrintResult::Ok ? 0 : 1;
  }
  const QString jobName = QString::fromStdString(CurInvCode + "-" + CurInvNo);
  std::unique_ptr<QPrinter> printer = ui::OpenCurrentPagePrinter(m_dataRoot, jobName, &m_lastPdfPath);
  // This failure is shown here because PrintInvoiceGeneral, which needs a printer, is not reached.
  // The caller gets 1, as for other failed prints.
  if (!printer) {
    ui::ShowPrintResult(PrintResult::NoPrinter);
    return 1;
  }
  PageJobOptions options;
  options.curTradeType = CurTradeType;
  options.isTestInvoiceMode = TestInvoiceMode;
  const PrintResult result = ui::PrintInvoiceGeneral(m_dm, *printer, options);
  // A path that stays set therefore belongs to a job that ended Ok.
  if (result != PrintResult::Ok) m_lastPdfPath.clear();
  return result == PrintResult::Ok ? 0 : 1;
}

void FormIssueEnv::ResetForm() { m_form.ResetAfterIssue(); }

}  // namespace desk
