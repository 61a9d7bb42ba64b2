#include "issue/InvoiceVoid.h"

#include <cstdio>

#include "K7K8Link.h"
#include "time/DateTime.h"
#include "core/Common.h"
#include "core/ErrMsg.h"
#include "text/GbkText.h"
#include "core/InvoiceKind.h"
#include "core/TradeTypeProfile.h"
#include "data/InvoiceStore.h"
#include "data/PendingIssueTable.h"
#include "data/StagedInvoiceStore.h"
#include "data/RecordStore.h"
#include "data/RollStore.h"
#include "issue/IssueSequence.h"
#include "data/SystemValues.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::text::TakeHeadDBCS;

namespace desk {

namespace {

using base::text::Gbk;
using base::text::TrimSpaces;

constexpr char kInDoubtText[] = "上次开具的发票尚未确认是否已开具，请先在开票界面按预览确认后再作废票。";

std::string VoidErrText(int status) {
  std::string text;
  GetErrMsg(status, text);
  return text.empty() ? ErrText(SplitErrStatus(status).code) : text;
}

// The date of a stored date-time, as the refusal shows it.
std::string DatePart(const std::string& dateTime) { return dateTime.substr(0, std::min<size_t>(10, dateTime.size())); }

std::string Identity(const std::string& invCode, const std::string& invNo) {
  return Gbk("发票代码") + invCode + Gbk("，发票号码") + invNo;
}

bool IsVoidKind(const std::string& kind) {
  long long n = 0;
  return base::text::ParseWholeNumber(TrimSpaces(kind), n) && n == static_cast<long long>(InvoiceKind::Void);
}

bool SameNumberTrimmed(const std::string& a, const std::string& b) {
  long long x = 0, y = 0;
  return base::text::ParseWholeNumber(TrimSpaces(a), x) && base::text::ParseWholeNumber(TrimSpaces(b), y) && x == y;
}

}  // namespace

bool IsClearVoidRefusal(int status) { return IsClearCollectorRefusal(status); }

bool IsSameMonth(const std::string& issuedAt, TDateTime macTime) {
  int y = 0, m = 0, d = 0;
  if (std::sscanf(TrimSpaces(issuedAt).c_str(), "%4d%*[-/]%2d%*[-/]%2d", &y, &m, &d) != 3) return false;
  int macYear = 0, macMonth = 0, macDay = 0;
  base::time::DecodeDate(macTime, macYear, macMonth, macDay);
  return y == macYear && m == macMonth;
}

bool InvoiceVoider::VoidIssued(const std::string& invCodeText, const std::string& invNoText) {
  // While an invoice is in doubt nothing else writes to the collector: its
  // number could be the one in doubt.
  if (IssueInDoubt(m_dm.ADOConnect())) {
    m_ui.Warn(Gbk(kInDoubtText));
    return false;
  }
  if (!m_ui.Ask(Gbk("确认要对发票代码是 <") + invCodeText + Gbk("> 发票号码是 <") + invNoText +
                    Gbk("> 的发票作废票处理吗？？？"),
                Gbk("确认")))
    return false;
  const std::string invCode = TrimSpaces(invCodeText);
  const std::string invNo = TrimSpaces(invNoText);
  // The collector's record first: it stores the original in both databases,
  // and an invoice the collector has voided already is refused here.
  if (!m_session.CheckOrigInvoice(invNo, invCode, Gbk("废票"))) {
    m_ui.Warn(Gbk("未找到原票记录，不能作废票！"));
    return false;
  }
  if (!m_state.invoice.OrigInvNormal) return false;
  InvoiceStore store(m_dm);
  if (store.CountAgainstOriginal(invCode, invNo) > 0) {
    m_ui.Warn(Gbk("原发票号已作过红冲，不能废票！"));
    return false;
  }
  for (int kind : store.InvoiceKinds(invCode, invNo)) {
    if (kind == static_cast<int>(InvoiceKind::RedLetter)) {
      m_ui.Warn(Gbk("原票已经是红冲票，不能作废！"));
      return false;
    }
    if (kind == static_cast<int>(InvoiceKind::Void)) {
      m_ui.Warn(Gbk("原票已经是废票，不能作废！"));
      return false;
    }
  }
  // Only within the month of issue; the year counts too, or last year's
  // invoice of the same month would pass.
  std::string issuedAt;
  store.InvoiceDate(invCode, invNo, static_cast<int>(InvoiceKind::Normal), issuedAt);
  if (!IsSameMonth(issuedAt, m_state.taxpayer.CurrUserMacTime.MacTime)) {
    m_ui.Warn(Gbk("原票开票日期<") + DatePart(issuedAt) + Gbk(">已经跨期，不能作废！"));
    return false;
  }
  if (!ShowVoidPreview(invCode, invNo)) return false;

  const int status = ::InvalidRegistryByWrited(invCode, invNo);
  if (status != 0 && IsClearVoidRefusal(status)) {
    m_ui.Warn(Gbk("命令(0xBE)作废发票失败！") + "\r" + VoidErrText(status));
    return false;
  }
  TInvPrtData voided;
  switch (ReadBackVoid(invCode, invNo, voided)) {
    case Settled::NotVoided:
      m_ui.Warn(Gbk("命令(0xBE)作废发票失败！") + "\r" + VoidErrText(status));
      return false;
    case Settled::Unknown:
      if (status != 0) {
        // Neither voided nor refused as far as can be told: the next press
        // reads the invoice back before anything is sent.
        m_ui.Warn(Gbk("采集器的应答不明，无法确认发票是否已作废：") + Identity(invCode, invNo) +
                  Gbk("。请重新读取原票后再操作。"));
        return false;
      }
      m_ui.Warn(Gbk("发票已在采集器上作废，但数据库未能保存：") + Identity(invCode, invNo) +
                Gbk("，下次读回发票时保存。"));
      break;
    case Settled::Voided:
      StoreVoided(voided, invCode, invNo);
      break;
  }

  if (!m_state.invoice.OnlineIssue || m_state.invoice.TestInvoiceMode) {
    m_ui.Inform(Gbk("发票作废成功！作废发票数据没有上传。"));
    return true;
  }
  m_ui.SetInfo(Gbk("正在连接服务器，传输数据，请稍侯..."));
  std::string text;
  const int upload = m_uploader.UploadVoidData(text);
  m_ui.SetInfo({});
  if (upload == 0) {
    m_ui.Inform(Gbk("发票作废成功！"));
  } else {
    m_state.server.IdentityChecked = false;
    m_ui.Warn(text + "\r" + Gbk("错误代码：") + std::to_string(upload));
  }
  return true;
}

InvoiceVoider::Settled InvoiceVoider::ReadBackVoid(const std::string& invCode, const std::string& invNo,
                                                   TInvPrtData& data) {
  TInvDatas list;
  SetTimeOut(kLongTimeOutMs);
  const int rc = ::GetInvByNo(invNo, invNo, invCode, list);
  if (rc != 0 || list.Items.empty()) return Settled::Unknown;
  data = list.Items[0];
  return IsVoidKind(data.InvKind) ? Settled::Voided : Settled::NotVoided;
}

bool InvoiceVoider::StoreVoided(TInvPrtData& data, const std::string& invCode, const std::string& invNo) {
  // The void row stands beside the normal one in each database, written as
  // the read-back of the collector's record writes it.
  InvoiceStore store(m_dm);
  TInvDatas list;
  list.Count = 1;
  list.Items = {data};
  const InvoiceIssuer issuer = SessionIssuer(m_state);
  const int main = store.SaveFromInvData(list, issuer);
  TInvDatas backupList = list;
  const int backup = store.SaveFromInvDataBk(backupList, issuer);
  if (main == 0 && backup == 0) return true;
  const std::string where = main != 0 ? Gbk("主数据库") : Gbk("备份数据库");
  m_ui.Warn(Gbk("发票已在采集器上作废，但") + where + Gbk("未能保存作废标记：") + Identity(invCode, invNo) + "\r" +
            store.LastErrorText());
  return false;
}

bool InvoiceVoider::ShowVoidPreview(const std::string& invCode, const std::string& invNo) {
  InvoiceStore store(m_dm);
  bool isConfirmed = false;
  if (store.StageStoredInvoice(invCode, invNo) == 1) {
    StagedInvoiceStore staged(m_dm);
    StagedInvoiceSummary summary;
    const bool isStaged = staged.Reload(summary) == 1;
    const int tradeType = summary.tradeType;
    const FamilyRow& family = FamilyRowOfType(tradeType);
    if (isStaged && family.hasUsedCarParties) {
      // The used-car layout prints the taxpayer, the market, in columns of
      // its own: its name in two pieces and its details. The buyer is the
      // stored invoice's own, staged with it.
      std::string name = summary.compName;
      UsedCarSellerTexts market;
      TakeHeadDBCS(30, name, market.nameFirst);
      TakeHeadDBCS(30, name, market.nameSecond);
      const TaxpayerLink& p = m_state.taxpayer;
      market.tel = p.CompTel;
      market.account = p.CompAccount;
      market.bank = p.CompBank;
      market.addr = p.CompAddr;
      RecordStore(m_dm).SetStagedUsedCarSeller(market);
    }
    const int layoutLines = TradeTypeProfileOf(tradeType).lineCount.value_or(m_state.taxpayer.InvLineCount);
    if (isStaged && summary.lineCount < static_cast<size_t>(layoutLines) && family.hasFillerLine) {
      // One filler line closes the item area, as on the issued paper.
      staged.AppendFillerLine(summary.lineCount + 1, family.isFillerInProductNo);
    }
    m_state.taxpayer.CurTradeType = static_cast<uint8_t>(tradeType);
    m_state.invoice.PreviewPrintStage = true;
    m_state.invoice.VoidPreviewMode = true;
    isConfirmed = m_ui.ShowVoidPreview(tradeType);
  }
  // Whatever happened, the trade type is the collector's again.
  uint8_t collectorType = 0;
  if (m_session.ReadTradeType(collectorType) == 0) m_state.taxpayer.CurTradeType = collectorType;
  m_state.invoice.VoidPreviewMode = false;
  return isConfirmed;
}

bool InvoiceVoider::VoidBlank(const std::string& invCodeText, const std::string& invNoText) {
  m_state.server.ServerErrText.clear();
  if (!m_state.taxpayer.ReaderOpened || !m_state.taxpayer.ReaderLinked) {
    m_ui.Warn(Gbk("串口尚未初始化或未联机，请先打开串口！"));
    return false;
  }
  if (m_state.invoice.TestInvoiceMode) {
    m_ui.Warn(Gbk("测试票不能作废票操作！"));
    return false;
  }
  // While an invoice is in doubt nothing else writes to the collector: its
  // number could be the one in doubt.
  if (IssueInDoubt(m_dm.ADOConnect())) {
    m_ui.Warn(Gbk(kInDoubtText));
    return false;
  }
  const std::string invCode = TrimSpaces(invCodeText);
  const std::string invNo = TrimSpaces(invNoText);
  if (invCode.empty() || invNo.empty()) {
    m_ui.Warn(Gbk("请先输入废票号码！"));
    return false;
  }
  // Only numbers of the roll in use, from the current number to the roll's
  // last: a number below it has been issued, one beyond it belongs to no
  // roll.
  long long number = 0, current = 0, last = 0;
  RollRow roll;
  const bool hasRoll = RollStore(m_dm.ADOConnect()).CurrentRoll(roll) == 1;
  if (!base::text::ParseWholeNumber(invNo, number) || !hasRoll ||
      !base::text::ParseWholeNumber(TrimSpaces(roll.Inv_End_NO), last) || number > last ||
      (base::text::ParseWholeNumber(TrimSpaces(m_state.invoice.CurInvNo), current) && number < current)) {
    m_ui.Warn(Gbk("废票号码不能超出本卷发票段！"));
    return false;
  }
  if (!m_ui.Ask(Gbk("确认要对发票 <") + invNoText + Gbk("> 作废票处理吗？？？"), Gbk("确认"))) return false;

  std::string checkCode;
  TDateTime voidTime = 0;
  const int status = ::InvalidRegistry(std::to_string(number), m_state.window.CurOperatorName, checkCode, voidTime);
  if (status != 0) {
    if (IsClearVoidRefusal(status)) {
      m_ui.Warn(VoidErrText(status));
      return false;
    }
    switch (SettleBlank(invCode, number, checkCode, voidTime)) {
      case Settled::NotVoided:
        m_ui.Warn(VoidErrText(status));
        return false;
      case Settled::Unknown:
        m_ui.Warn(Gbk("采集器的应答不明，无法确认发票是否已作废：") + Identity(invCode, invNo) +
                  Gbk("。请重新读取当前发票号后再操作。"));
        return false;
      case Settled::Voided:
        break;
    }
  }
  m_state.invoice.InvNoLoaded = false;

  InvoiceStore::BlankVoidRow row;
  row.invCode = m_state.invoice.CurInvCode.empty() ? invCode : m_state.invoice.CurInvCode;
  row.invNo = std::to_string(number);
  row.macNo = m_state.taxpayer.CurrUserMacTime.MacNo;
  row.tradeType = m_state.taxpayer.CurTradeType;
  row.voidTime = voidTime;
  row.operatorName = m_state.window.CurOperatorName;
  Group4Digits(checkCode, row.checkCode);
  InvoiceStore store(m_dm);
  const int main = checkCode.empty() ? db::kDbError : store.AddBlankVoid(row, false);
  const int backup = main == db::kDbOk ? store.AddBlankVoid(row, true) : main;
  if (main != db::kDbOk || backup != db::kDbOk) {
    // The collector has voided the number; the next read-back stores it. The
    // current number stays, so the databases never run ahead of their rows.
    m_ui.Warn(Gbk("发票已在采集器上作废，但数据库未能保存：") + Identity(row.invCode, invNo) +
              Gbk("，下次读回发票时保存。"));
  } else {
    const std::string next = base::text::PadStr(std::to_string(number + 1), "0", "L", 8);
    SystemValues(m_dm).WriteCurrentInvoiceNo(next);
    int upload = 0;
    if (m_state.invoice.OnlineIssue && !m_state.invoice.TestInvoiceMode) {
      m_ui.SetInfo(Gbk("正在连接服务器，传输数据，请稍侯..."));
      upload = m_uploader.UploadInvoices();
      if (upload != 0) m_state.server.IdentityChecked = false;
    }
    m_ui.SetInfo({});
    if (upload != 0) {
      m_ui.Inform(Gbk("发票作废成功！发票上传失败！") + m_state.server.ServerErrText);
    } else {
      m_ui.Inform(Gbk("发票作废成功！"));
    }
  }
  if (!m_session.LoadCurInvNo()) {
    m_session.SyncInvoiceRolls();
    m_ui.ShowRollForm();
  }
  return true;
}

InvoiceVoider::Settled InvoiceVoider::SettleBlank(const std::string& invCode, int64_t invNo, std::string& checkCode,
                                                  TDateTime& voidTime) {
  std::string nowNo, nowCode;
  if (m_session.GetCurInvNo12(nowNo, nowCode) != 0) return Settled::Unknown;
  long long now = 0;
  if (!base::text::ParseWholeNumber(TrimSpaces(nowNo), now)) return Settled::Unknown;
  const bool isSameRoll = LastChars(nowCode, 12) == LastChars(invCode, 12);
  if (isSameRoll && now == invNo) return Settled::NotVoided;
  // The collector moved on: its record of the number tells the void.
  TInvDatas list;
  const std::string number = base::text::PadStr(std::to_string(invNo), "0", "L", 8);
  if (::GetInvByNo(number, number, invCode, list) != 0 || list.Items.empty()) return Settled::Unknown;
  const TInvPrtData& data = list.Items[0];
  if (!SameNumberTrimmed(data.InvNo, number) || !IsVoidKind(data.InvKind)) return Settled::Unknown;
  checkCode = data.CheckCode;
  voidTime = data.InvDateTime;
  return Settled::Voided;
}

}  // namespace desk
