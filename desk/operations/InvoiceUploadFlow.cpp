#include "operations/InvoiceUploadFlow.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>
#include <utility>

#include "K7K8CollectorStatus.h"
#include "core/ErrMsg.h"
#include "core/Money.h"
#include "log/SendLog.h"
#include "data/PendingIssueTable.h"
#include "data/ProductStore.h"
#include "data/SystemValues.h"
#include "operations/LoginFlow.h"
#include "session/CommonSession.h"
#include "taxserver/DetailRecord.h"
#include "taxserver/ServerResult.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::log::WriteSendLog;

namespace desk {
namespace {

constexpr int kVoidTimeOutMs = 130000;
// AnalyseNetData's answer for data that did not parse.
constexpr int kNetDataUnreadable = 253;

std::string G(const char* utf8) { return base::text::Gbk(utf8); }

// GetErrMsg's text of a link status (which also notes it in the send log).
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

// The server's limit, "12.345" yuan: whole fen rounded half up once, no
// sign, and no more than the collector's limit field holds.
std::optional<int64_t> LimitTagFen(const std::string& text) {
  const std::string t = base::text::TrimBlanks(text);
  if (t.empty() || t[0] < '0' || t[0] > '9') return std::nullopt;
  return TextToFen(t, std::numeric_limits<int>::max());
}

}  // namespace

InvoiceUploadFlow::InvoiceUploadFlow(SessionState& state, TDm_Tax& dm, TaxBusiness& business, InvoiceStore& store,
                                     ServerUi& ui, std::function<int(uint8_t&)> readTradeType)
    : m_state(state),
      m_dm(dm),
      m_business(business),
      m_store(store),
      m_ui(ui),
      m_readTradeType(std::move(readTradeType)) {}

void InvoiceUploadFlow::Warn(const std::string& textGbk) { m_ui.Box(m_boxLead + textGbk, {}, BoxIcon::Warning); }

void InvoiceUploadFlow::ShowUploadFailed() {
  m_ui.Box(
      m_boxLead + G("发票上传失败！\r请您于48小时内上传发票，否则会影响您后续开票。\r") + m_state.server.ServerErrText,
      {}, BoxIcon::Information);
}

int InvoiceUploadFlow::UploadAfterIssue(const std::string& issuedGbk) {
  // The store's boxes of the upload's own storing say it too. A record
  // still pending is the invoice just issued, whose ending has run and told
  // what became of it: it is not handed over to be settled again.
  struct Lead {
    InvoiceUploadFlow& flow;
    bool wasEnding;
    Lead(InvoiceUploadFlow& f, const std::string& text) : flow(f), wasEnding(std::exchange(f.m_isEnding, true)) {
      flow.m_boxLead = text;
      flow.m_store.SetWarningLead(text);
    }
    ~Lead() {
      flow.m_boxLead.clear();
      flow.m_store.SetWarningLead({});
      flow.m_isEnding = wasEnding;
    }
    Lead(const Lead&) = delete;
    Lead& operator=(const Lead&) = delete;
  } lead(*this, issuedGbk);
  return UploadInvoices();
}

int InvoiceUploadFlow::EnsureIdentity() {
  if (m_state.server.IdentityChecked) return kServerOk;
  const int rc = m_business.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo);
  if (rc == kServerOk) m_state.server.IdentityChecked = true;
  return rc;
}

int InvoiceUploadFlow::UploadInvoices() {
  m_state.server.ServerErrText.clear();
  if (EnsureIdentity() != kServerOk) {
    m_ui.CloseWaitScreen();
    ShowUploadFailed();
    return kServerFailed;
  }
  m_isSendFailureShown = false;
  const int s = DeclareDetails();
  if (s == 0) {
    m_state.invoice.DetailsPending = false;
  } else if (!m_isSendFailureShown) {
    // A refused or unreadable answer leaves the details undeclared: the
    // operator is told with the server's text, as for a failed verification.
    // A failed exchange or collector status has shown its own box already.
    m_ui.CloseWaitScreen();
    ShowUploadFailed();
  }
  // The void data goes after the details whatever became of them; its
  // failure is in the send log (UploadVoidData writes it there).
  const std::string errText = m_state.server.ServerErrText;
  std::string voidText;
  UploadVoidData(voidText);
  // The caller reads the details' failure, not the void data's.
  if (s != 0) m_state.server.ServerErrText = errText;
  return s;
}

int InvoiceUploadFlow::DeclareDetails() {
  if (m_pendingEnding && !m_isEnding && IssueInDoubt(m_dm.ADOConnect())) {
    m_isEnding = true;
    struct Ending {
      bool& isEnding;
      ~Ending() { isEnding = false; }
    } ending{m_isEnding};
    // Its box is for the clerk to read, not hidden by the wait screen.
    m_ui.CloseWaitScreen();
    m_pendingEnding();
  }
  m_state.server.ServerErrText.clear();
  m_isSendFailureShown = false;
  const int64_t countNum = m_store.CountInvoices();
  uint8_t tradeType = 0;
  if (const int rt = m_readTradeType ? m_readTradeType(tradeType) : kServerFailed; rt != 0) {
    m_isSendFailureShown = true;  // the session wrapper showed it
    return rt;
  }
  m_state.taxpayer.CurTradeType = tradeType;
  TInvDatas list;
  const int status = countNum > 0 ? GetNotRepInv(list) : GetNotYJData(list);
  if (status != 0) {
    if (k7link::ErCodeOf(status) == k7link::kErNoMatchingRecord) return 0;  // nothing to declare
    m_state.server.ServerErrText = ErrMsgText(status);
    Warn(m_state.server.ServerErrText);
    m_isSendFailureShown = true;
    return status;
  }
  if (list.Items.empty()) return 0;
  list.Count = static_cast<int32_t>(list.Items.size());
  const InvoiceIssuer issuer = SessionIssuer(m_state);
  const bool isMainFull = m_store.SaveFromInvData(list, issuer) != 0 && m_dm.ADOConnect().LastError().isDiskFull;
  // Details the backup database did not take are not declared: they stay
  // pending on the collector until both databases hold them. A full disk
  // under both is one failure, which the main database's box told.
  if (const int backup = m_store.SaveFromInvDataBk(list, issuer); backup != 0) {
    if (!isMainFull || !m_dm.BkConnection().LastError().isDiskFull) m_store.ShowBackupFailure();
    m_state.server.ServerErrText = G("数据保存失败！(SaveFromInvDataBk)") + m_store.LastErrorText();
    WriteSendLog(m_state.server.ServerErrText);
    m_isSendFailureShown = true;
    return backup;
  }
  WriteSendLog(G("开始申报明细。。。张数") + std::to_string(list.Items.size()) + G("第一张票号") +
               list.Items.front().InvNo);
  std::string batch;
  // A refused or failed upload is not a declaration: the collector keeps
  // counting the rest as not reported, and details as old as the login's
  // rule makes pending stay pending.
  if (!SendInvDetails(list, batch)) {
    if (IsDetailPending(m_state.taxpayer.CurrUserMacTime.MacTime, list.Items.front().InvDateTime))
      m_state.invoice.DetailsPending = true;
    return m_sendStatus != 0 ? m_sendStatus : kServerFailed;
  }
  return 0;
}

bool InvoiceUploadFlow::SendInvDetails(TInvDatas& List, std::string& Batch) {
  m_sendStatus = 0;
  m_isSendFailureShown = false;
  ProductStore products(m_dm);
  const TaxItemNameLookup itemNames = [&products](const std::string& index) -> std::optional<std::string> {
    TaxItemRow row;
    if (!products.FindTaxItem(index, row)) return std::nullopt;
    return row.ItemCName;
  };
  const DetailLogLine logLine = [](const std::string& line) { WriteSendLog(line); };
  const size_t total = List.Items.size();
  for (size_t first = 0, batchNo = 0; first < total; first += kDetailBatchSize, ++batchNo) {
    const size_t end = std::min(total, first + kDetailBatchSize);
    Batch.clear();
    std::string numbers;
    for (size_t i = first; i < end; ++i) {
      std::string frame;
      std::string error;
      if (!BuildDetailFrame(List.Items[i], itemNames, logLine, frame, error)) {
        // A record that cannot be built is not sent in part: the batch stops
        // here and the operator learns which invoice it is.
        m_state.server.ServerErrText = G("发票明细无法生成：") + error;
        WriteSendLog(m_state.server.ServerErrText);
        Warn(m_state.server.ServerErrText);
        m_isSendFailureShown = true;
        m_sendStatus = kServerFailed;
        Batch.clear();
        return false;
      }
      Batch += frame;
      numbers += List.Items[i].InvNo + ";";
    }
    WriteSendLog(G("开始发送明细") + std::to_string(batchNo) + "  " + numbers);
    const int rc = m_business.NetDeclareDetail(m_state.taxpayer.CurrUserMacTime, static_cast<int>(end - first), Batch);
    if (rc != kServerOk) {
      m_sendStatus = rc;
      // A failed exchange has shown its box; a refusal or an unreadable
      // answer is for the caller to show.
      m_isSendFailureShown = rc != kServerRefused && rc != kBusinessBadAnswer;
      WriteSendLog(G("发送明细失败") + std::to_string(batchNo) + " " + std::to_string(rc) + " " +
                   m_state.server.ServerErrText);
      return false;
    }
    WriteSendLog(G("发送明细明细成功，开始发送明细状态") + NowText());
    const TInvPrtData& last = List.Items[end - 1];
    const int s = NetInvSuccess(last.InvCode, last.InvNo);
    if (s != 0) {
      m_state.server.ServerErrText = G("写发送成功状态错误！") + ErrMsgText(s);
      Warn(m_state.server.ServerErrText);
      m_isSendFailureShown = true;
      m_sendStatus = s;
      return false;
    }
    WriteSendLog(G("发送明细状态成功"));
  }
  return true;
}

int InvoiceUploadFlow::UploadVoidData(std::string& Text) {
  m_state.server.ServerErrText.clear();
  const auto fail = [&Text](const std::string& text, int status) {
    Text = text;
    WriteSendLog(Text);
    return status;
  };
  if (EnsureIdentity() != kServerOk) {
    return fail(G("身份验证失败,不能传送废票数据！") + m_state.server.ServerErrText, kServerFailed);
  }
  TInvDatas list;
  int s = GetInvalidRegistry(list);
  SetTimeOut(kVoidTimeOutMs);
  if (s != 0) {
    // The collector's own error text, where the server's would stand.
    return fail(G("命令(0xBF)从采集器读取已作废发票数据！\r") + ErrMsgText(s), s);
  }
  // No void invoice: nothing to send and no time point to move.
  if (list.Items.empty()) return 0;
  s = m_business.NetSendInvState(m_state.taxpayer.CurrUserMacTime, list);
  if (s != kServerOk) return fail(G("作废发票数据上传失败！\r") + m_state.server.ServerErrText, s);
  const TInvPrtData& last = list.Items.back();
  s = SetInvalidRegistry(base::text::TrimBlanks(last.InvCode), base::text::TrimBlanks(last.InvNo));
  if (s != 0) {
    return fail(G("命令(0xC0)作废发票数据上传完成，采集器作废时间点设置失败！\r") + ErrMsgText(s), s);
  }
  return 0;
}

int InvoiceUploadFlow::NetGetNotice(std::string& text) {
  text.clear();
  return m_business.NetGetNotice(m_state.taxpayer.CurrUserMacTime, text);
}

bool InvoiceUploadFlow::ApplyLimitTag(std::string& text) {
  static const std::string kOpen = "@@fpxe:";
  static const std::string kClose = "fpxe##";
  const size_t open = text.find(kOpen);
  const size_t close = text.find(kClose);
  if (open == std::string::npos || close == std::string::npos || close < open + kOpen.size()) return false;
  const std::optional<int64_t> limit = LimitTagFen(text.substr(open + kOpen.size(), close - open - kOpen.size()));
  if (!limit) return false;
  const int64_t fen = *limit;
  SystemValues values(m_dm);
  UserInfoRow row;
  if (values.ReadUserInfo(row) < 0) return false;
  if (fen != row.Inv_Money) {
    const int s = SetMacXE(static_cast<int>(fen));
    if (s != 0) {
      Warn(G("设置限额失败！") + ErrMsgText(s));
      return false;
    }
    GetUserMacTime(m_state.taxpayer.CurrUserMacTime);
    values.WriteInvoiceLimit(fen);
  }
  text = text.substr(0, open) + text.substr(close + kClose.size());
  return true;
}

int InvoiceUploadFlow::AnalyseNetData(const std::string& Data) {
  // The downloaded details stay out of the log: only their size goes in.
  WriteSendLog("AnalyseNetData: " + std::to_string(Data.size()) + " chars");
  TInvDatas list;
  std::string error;
  if (!ParseNetData(Data, m_state.taxpayer.CurTradeType, list, error)) {
    Warn(G("收到无效的数据(AnalyseNetData)!\r") + error);
    return kNetDataUnreadable;
  }
  list.Count = static_cast<int32_t>(list.Items.size());
  WriteSendLog(G("下传发票张数") + std::to_string(list.Items.size()) +
               (list.Items.empty() ? std::string() : G(" 第一张票号") + list.Items.front().InvNo));
  m_state.invoice.OrigInvFound = true;
  // The store keeps the payer, payee and drawer typed at the counter of an
  // invoice it already holds.
  const InvoiceIssuer issuer = SessionIssuer(m_state);
  // Every invoice read must be stored in both databases for the download to
  // count; each store shows its own failure.
  if (const int rc = m_store.SaveFromInvData(list, issuer); rc != 0) return rc;
  return m_store.SaveBackupShown(list, issuer);
}

}  // namespace desk
