/*
 * Resolves a typed code and number to a stored invoice, leaving with an outcome at the first step
 * that fails. Two sources meet at one database read: the collector check, whose verdict is read
 * from the shared session state, or a server download whose answer passes through NetAnswerData to
 * the uploader for analysis. The server path needs a verified identity before it may download.
 */
#include "issue/RedLetterOriginal.h"

#include "core/SessionState.h"
#include "session/CommonSession.h"
#include "taxserver/InvoiceUploader.h"
#include "taxserver/TaxBusiness.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

void RedLetterOriginal::Warn(const std::string& textGbk) {
  if (m_ui.Warn) m_ui.Warn(textGbk);
}

void RedLetterOriginal::Inform(const std::string& textGbk) {
  if (m_ui.Inform) m_ui.Inform(textGbk);
}

RedLetterLookup RedLetterOriginal::Find(const std::string& codeText, const std::string& numberText) {
  RedLetterLookup result;
  const std::string trimmedNumber = base::text::TrimBlanks(numberText);
  // Both keys are filled with zeros on the left, so "123" is looked up as "00000123";
  // trimmedNumber keeps the typed form for AskingServer.
  result.number = base::text::PadStr(trimmedNumber, "0", "L", 8);
  result.code = base::text::PadStr(base::text::TrimBlanks(codeText), "0", "L", 12);
  const std::string& code = result.code;
  const std::string& number = result.number;

  const bool isOnCollector = m_session != nullptr && m_session->CheckOrigInvoice(number, code, base::text::Gbk("退票"));
  if (isOnCollector && !m_state.invoice.OrigInvNormal) {
    // The session has said why it cannot be reversed.
    result.outcome = RedLetterOutcome::Cleared;
    return result;
  }
  if (!isOnCollector) {
    if (m_ui.AskingServer) m_ui.AskingServer(code, trimmedNumber);
    TaxServerSession& server = m_state.server;
    if (m_business == nullptr) {
      Warn(base::text::Gbk("该发票不能红冲！") + server.ServerErrText);
      result.outcome = RedLetterOutcome::Cleared;
      return result;
    }
    // Identity is verified once and remembered in the session state; a failed attempt leaves the
    // flag unset, so the next look-up verifies again.
    if (!server.IdentityChecked) {
      if (m_business->IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo) != 0) {
        Inform(base::text::Gbk("无法从服务器取原票信息，身份验证失败！") + server.ServerErrText);
        result.outcome = RedLetterOutcome::ServerUnverified;
        return result;
      }
      server.IdentityChecked = true;
    }
    THandoutInvoice range;
    range.InvCode = code;
    // The download takes a range, so one invoice is a range whose two ends are equal.
    range.BeginNo = range.EndNo = number;
    if (m_business->NetDownloadInvDetail(m_state.taxpayer.CurrUserMacTime, range) != 0) {
      Warn(base::text::Gbk("该发票不能红冲！") + server.ServerErrText);
      result.outcome = RedLetterOutcome::Cleared;
      return result;
    }
    // The data's own messages are the analysis's to show.
    if (m_uploader.AnalyseNetData(server.NetAnswerData) != 0) {
      result.outcome = RedLetterOutcome::Cleared;
      return result;
    }
  }
  if (InvoiceLookup(m_db).Find(code, number, result.original) <= 0) {
    result.outcome = RedLetterOutcome::NotFoundLocally;
    return result;
  }
  // Set before the type checks, so it is also true when the outcome is WrongTradeType or
  // NotNormal.
  m_state.invoice.OrigInvFound = true;
  if (result.original.Trade_Type != m_state.taxpayer.CurTradeType) {
    Warn(base::text::Gbk("需要红冲的发票与当前发票种类不一致！\r，请切换回与红冲发票一致的票种后，再操作"));
    result.outcome = RedLetterOutcome::WrongTradeType;
    return result;
  }
  if (result.original.Invoice_Type != 1) {
    Warn(base::text::Gbk("该票是非正常票，不能退票！"));
    result.outcome = RedLetterOutcome::NotNormal;
    return result;
  }
  result.outcome = RedLetterOutcome::Found;
  return result;
}

}  // namespace desk
