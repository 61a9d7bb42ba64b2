/*
 * Gives the issue sequence its access to the collector, the main and backup databases, the pending
 * record and the session. In the normal course WriteToCollector issues the invoice, Stage puts it
 * into the session and the staging tables, and Save then names it to the store by number alone, so
 * Stage has to come first. When the collector's answer was lost, CurrentCollectorNo and ReadBack
 * find out what it holds and StoreReadBack saves that. Status results are 0 for success. Message
 * texts are UTF-8, while texts from the store and the collector arrive as GBK.
 */
#include "issue/DeskIssueEnv.h"

#include <cstdint>
#include <optional>

#include "time/DateTime.h"
#include "core/Common.h"
#include "core/ErrMsg.h"
#include "core/SessionState.h"
#include "core/TradeTypeProfile.h"
#include "config/Settings.h"
#include "data/BatchInvStore.h"
#include "data/InvoiceStore.h"
#include "data/ProductStore.h"
#include "data/StagedInvoiceStore.h"
#include "issue/PendingIssueStore.h"
#include "issue/PreviewTexts.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/HexText.h"

using base::config::Settings;

namespace desk {

// Adds the print texts to the staged invoice; of the record only the customer and the memo are
// used.
int StagePrintColumns(TDm_Tax& dm, const TrecordIn& rec, const std::string& compNameGbk, bool isNumPriceSwapped) {
  return StagedInvoiceStore(dm).WritePrintFields(
      MakePreviewPrintFields(rec.Customer, compNameGbk, rec.Memo, isNumPriceSwapped));
}

DeskIssueEnv::DeskIssueEnv(TDm_Tax& dm, CollectorSession& session, InvoiceStore& store, SessionUi& ui,
                           std::string dataRoot)
    : m_dm(dm),
      m_session(session),
      m_state(session.State()),
      m_store(store),
      m_ui(ui),
      m_dataRoot(std::move(dataRoot)),
      m_writeTimeOutMs(kLongTimeOutMs) {}

bool DeskIssueEnv::UseRollPrinter() { return m_state.printer.UseRollPrinter == 1; }
bool DeskIssueEnv::DetailsPending() { return m_state.invoice.DetailsPending; }
bool DeskIssueEnv::OnlineIssue() { return m_state.invoice.OnlineIssue; }

// The session is asked only while the taxpayer's data is not loaded yet; afterwards the cached
// state answers.
bool DeskIssueEnv::LoadUserMacInfo() { return m_state.taxpayer.UserInfoLoaded || m_session.LoadUserMacInfo(); }

// Code and number are filled from the session even when the answer is false, so the caller must
// look at the result before using them.
bool DeskIssueEnv::LoadCurInvNo(std::string& invCode, std::string& invNo) {
  const bool isInRoll = m_session.LoadCurInvNo();
  invCode = m_state.invoice.CurInvCode;
  invNo = m_state.invoice.CurInvNo;
  return isInRoll;
}

// An empty index is answered without a query.
bool DeskIssueEnv::TaxItemExists(const std::string& index) {
  return !index.empty() && ProductStore(m_dm).TaxItemExists(index);
}

std::vector<int> DeskIssueEnv::InvoiceKinds(const std::string& code, const std::string& number) {
  return m_store.InvoiceKinds(code, number);
}

int DeskIssueEnv::RedRowsFor(const std::string& code, const std::string& number) {
  return m_store.CountAgainstOriginal(code, number);
}

bool DeskIssueEnv::OriginalFound(const std::string& code, const std::string& number) {
  const std::string action = base::text::Gbk("退票");
  // The number is padded on the left to eight digits before the search, so "123" is looked up as
  // "00000123".
  if (!m_session.CheckOrigInvoice(base::text::PadStr(number, "0", "L", 8), code, action)) {
    ShowMessage("未找到原票记录，不能作退票！");
    return false;
  }
  // A void or red-letter original was refused with its reason already.
  return m_state.invoice.OrigInvNormal;
}

// The write has a time-out of its own. The long one is set again whatever the status, so that
// later collector calls do not run under the write's limit.
int DeskIssueEnv::WriteToCollector(const TrecordIn& rec, TrecordOut& out, bool redLetter) {
  SetTimeOut(m_writeTimeOutMs);
  const int status = m_issuer.Write(rec, out, redLetter);
  SetTimeOut(kLongTimeOutMs);
  return status;
}

int DeskIssueEnv::CurrentCollectorNo(std::string& invCode, std::string& invNo) {
  // The order is swapped on purpose: the issuer takes the number first, this method the code. Both
  // are strings, so the compiler would not notice a mix-up. On an error both stay unchanged.
  return m_issuer.CurrentNo(invNo, invCode);
}

// Saves an invoice recovered from the collector, first in the main database and then in the
// backup. If the main save fails, the backup is not tried. A failed backup is returned as an error
// although the main database already has the invoice.
int DeskIssueEnv::StoreReadBack(const TInvPrtData& data, const IssuedInvoice& invoice) {
  TInvDatas list;
  list.Items.push_back(data);
  list.Count = 1;
  // The invoice's own kind and payee; the collector's clock and the levy
  // rate are the session's.
  InvoiceIssuer issuer = SessionIssuer(m_state);
  issuer.isRedMode = invoice.RedLetter;
  issuer.payeeName = invoice.PayeeName;
  const int rc = m_store.SaveFromInvData(list, issuer);
  if (rc != 0) return rc;
  // A fresh list, so that whatever the first save does to its own cannot carry over to the backup.
  TInvDatas backup;
  backup.Items.push_back(data);
  backup.Count = 1;
  // The backup database is judged on its own: an invoice it lacks keeps the
  // pending record, so that it is written there before anything else is
  // issued.
  if (const int backupRc = m_store.SaveFromInvDataBk(backup, issuer); backupRc != 0) {
    ShowMessage(
        base::text::GbkToUtf8(base::text::Gbk("数据保存失败！(SaveFromInvDataBk)") + "\r" + m_store.LastErrorText()));
    return backupRc;
  }
  return 0;
}

// The error is shown here and still returned, so the caller must not show it again but has to stop
// issuing.
int DeskIssueEnv::CatchUpBackup(const std::string& code, const std::string& number) {
  const int rc = m_store.CatchUpBackup(code, number);
  if (rc != 0) {
    ShowMessage("发票已存入主数据库，但未能存入备份数据库：" + base::text::GbkToUtf8(m_store.LastErrorText()) +
                "\n请检查备份数据库后再按预览或重新登录，存入之前不能开票。");
  }
  return rc;
}

int DeskIssueEnv::MarkBatchRow(int64_t rowId) { return BatchInvStore(m_dm).MarkIssued(rowId); }

bool DeskIssueEnv::LoadPendingIssue(PendingIssue& pending) {
  // The desk:: prefix is needed: inside the class the plain name finds this method, which hides
  // the free function. The same holds for saving and clearing.
  if (!desk::LoadPendingIssue(m_dm.ADOConnect(), pending)) return false;
  if (pending.TradeType == kTradeTypeNotKept) {
    // A record of an older program: the invoice was issued under the
    // collector's trade type, which its paper then follows. The session's is
    // taken only when the collector cannot tell.
    uint8_t tradeType = m_state.taxpayer.CurTradeType;
    // The session's value is assigned again because a failed call may have changed the variable.
    if (m_session.CollectorTradeType(tradeType) != 0) tradeType = m_state.taxpayer.CurTradeType;
    pending.TradeType = tradeType;
  }
  return true;
}

int DeskIssueEnv::SavePendingIssue(const PendingIssue& pending) {
  return desk::SavePendingIssue(m_dm.ADOConnect(), pending);
}

int DeskIssueEnv::ClearPendingIssue() { return desk::ClearPendingIssue(m_dm.ADOConnect()); }

// This is the connection's latest error, so ask for it right after the call that failed.
db::DbError DeskIssueEnv::LastStoreError() { return m_dm.ADOConnect().LastError(); }

// Besides 0 and the collector's errors this can answer kNoSuchInvoice. Returned items are matched
// by numeric value, so leading zeros make no difference.
int DeskIssueEnv::ReadBack(const std::string& invCode, const std::string& invNo, TInvPrtData& data) {
  return m_issuer.ReadBack(invCode, invNo, data);
}

std::string DeskIssueEnv::ErrText(int status) {
  std::string text;
  GetErrMsg(status, text);
  return base::text::GbkToUtf8(text);
}

// Overwrites the session's own header values and keeps no copy. InvoiceToStageOf takes the header
// from there, so this has to run before a test page is staged.
void DeskIssueEnv::UseTestHeader() {
  m_state.taxpayer.MachineNo = kTestMachineNo;
  m_state.invoice.TaxCtrlCode = kTestTaxCtrlCode;
  m_state.taxpayer.TaxpayerName = std::string(160, '9');
  m_state.taxpayer.TaxNo = kTestTaxNo;
  m_state.invoice.IssueDateTime = base::time::TodayLocal();
}

// Joins the invoice's own data with the taxpayer's header as the session holds it at this moment;
// later session changes do not reach the result.
InvoiceToStage InvoiceToStageOf(const IssuedInvoice& invoice, const SessionState& state) {
  const TaxpayerLink& taxpayer = state.taxpayer;
  InvoiceToStage staged;
  staged.tradeType = invoice.TradeType;
  staged.isRed = invoice.RedLetter;
  staged.isTest = invoice.TestMode;
  staged.invCode = invoice.InvCode;
  staged.invNo = invoice.InvNo;
  staged.machineNo = taxpayer.MachineNo;
  staged.taxNo = taxpayer.TaxNo;
  staged.stationNo = taxpayer.StationNo;
  staged.taxpayerName = taxpayer.TaxpayerName;
  staged.drawerName = invoice.DrawerName;
  staged.payeeName = invoice.PayeeName;
  staged.compBank = taxpayer.CompBank;
  staged.totalFen = invoice.TotalFen;
  staged.amountInWords = invoice.AmountInWords;
  staged.remarkLines = invoice.RemarkLines;
  staged.taxCtrlCode = invoice.TestMode ? std::string(kTestTaxCtrlCode) : invoice.TaxCtrlCode;
  // The lines of the invoice's own layout, whatever trade type the session
  // has read by now.
  const std::optional<int> lineCount = TradeTypeProfileOf(invoice.TradeType).lineCount;
  // The session's line count is used only when the trade type's profile gives none.
  staged.invLineCount = lineCount ? *lineCount : taxpayer.InvLineCount;
  staged.recordIn = invoice.Record;
  staged.recordOut = invoice.Out;
  return staged;
}

int DeskIssueEnv::Stage(const IssuedInvoice& invoice) {
  // The rolls, the records and the entry form read the number just issued
  // from the session.
  m_state.invoice.CurInvCode = invoice.InvCode;
  m_state.invoice.CurInvNo = invoice.InvNo;
  // A test page leaves the issue time, the control code and the loaded flag alone. After a real
  // issue the flag is cleared, since the number held is now used up.
  if (!invoice.TestMode) {
    m_state.invoice.IssueDateTime = invoice.Out.InvDateTime;
    // Padded on the left to 20 characters: a code of 18 digits gets two zeros in front.
    m_state.invoice.TaxCtrlCode = base::text::PadStr(invoice.Out.CheckCode, "0", "L", 20);
    m_state.invoice.InvNoLoaded = false;
  }
  // Built after the session update above, because it reads the session. If the first write fails,
  // the print columns are not attempted.
  InvoiceToStage staged = InvoiceToStageOf(invoice, m_state);
  const int rc = m_store.WriteTempInvoice(staged);
  if (rc != 0) return rc;
  return StagePrintColumns(m_dm, invoice.Record, m_state.taxpayer.TaxpayerName, m_state.printer.SwapNumPrice);
}

// Takes the family's extra columns, such as those TFrm_ServInvZMJDC::PrintColumns builds.
int DeskIssueEnv::StageFamilyColumns(const StagedColumns& columns) {
  return StagedInvoiceStore(m_dm).WriteFamilyColumns(columns);
}

int DeskIssueEnv::Save(const IssuedInvoice& invoice) { return m_store.SaveInvoiceData(invoice.InvNo); }

std::string DeskIssueEnv::ReadTestInvNo() {
  std::string number;
  // A failed read gives an empty string, so the caller has one case to test.
  return base::config::ReadTestInvNo(Settings(m_dataRoot), number) ? number : std::string();
}

void DeskIssueEnv::BumpTestInvNo() {
  Settings settings(m_dataRoot);
  if (!base::config::BumpTestInvNo(settings)) ShowMessage("打印测试页发票号产生有误，请手工修改用户文件！");
}

void DeskIssueEnv::SyncRollsAndManage() {
  // The rolls are synchronised before the form opens, so that it starts from the updated ones.
  m_session.SyncInvoiceRolls();
  m_ui.ShowForm(SessionForm::Invoice);
}

}  // namespace desk
