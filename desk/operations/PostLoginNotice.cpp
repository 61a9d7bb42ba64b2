/*
 * Runs the checks that follow a login and collects the lines the notice form displays. FormShow
 * drives it in a fixed order: collector clock, kernel version, date comparison, invoice limit,
 * server notice, state lines. Each step leaves its results in the shared session state, where
 * later steps read them, so the order matters. Failures that forbid further work go through
 * Terminate, after which FormShow returns at once. Server values are used only when the session's
 * identity was checked, and invoice limits arrive from the server in yuan but are kept in fen.
 */
#include "operations/PostLoginNotice.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "K7K8CollectorStatus.h"
#include "core/ErrMsg.h"
#include "core/Money.h"
#include "data/SystemValues.h"
#include "operations/LoginFlow.h"
#include "operations/MainWindowFlow.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using base::text::Gbk;

// The sum of the three fields cut out below: 12 for the code and 8 for each number.
constexpr size_t kRollRecordChars = 28;
// A notice this short carries nothing to show.
constexpr size_t kShortestNotice = 10;

std::string Spaces(size_t count) { return std::string(count, ' '); }

const std::string& BlockStart() {
  // A function-local static is converted on first use, so it does not depend on the initialisation
  // order of other translation units.
  static const std::string marker = Gbk("购票通知开始:");
  return marker;
}
const std::string& BlockEnd() {
  static const std::string marker = Gbk("购票通知结束");
  return marker;
}
constexpr char kLimitTagStart[] = "@@fpxe:";
constexpr char kLimitTagEnd[] = "fpxe##";
constexpr char kPlanStart[] = "<taocan>";
constexpr char kPlanEnd[] = "</taocan>";

// Whole days of a date-time: the date the clock shows.
int64_t DayOf(TDateTime value) { return static_cast<int64_t>(std::floor(value)); }

// An 8-digit decimal number text as 8 upper-case hex digits.
std::string HexNumber(const std::string& digits) {
  char out[16];
  // Eight decimal digits always fit, since 99999999 is 5F5E0FF in hex. "12345678" becomes
  // "00BC614E".
  std::snprintf(out, sizeof out, "%08lX", std::strtoul(digits.c_str(), nullptr, 10));
  return out;
}

// The roll as the operator reads it in a box.
std::string RollName(const AnnouncedRoll& roll) {
  return Gbk("发票代码") + roll.Code + Gbk("，号码") + roll.BeginNo + "-" + roll.EndNo;
}

}  // namespace

// True says only that both markers are there: an empty block, or an end marker ahead of the start
// marker, gives true with no rolls.
bool ParsePurchaseBlock(const std::string& notice, std::vector<AnnouncedRoll>& rolls) {
  rolls.clear();
  const size_t start = notice.find(BlockStart());
  const size_t end = notice.find(BlockEnd());
  if (start == std::string::npos || end == std::string::npos) return false;
  const size_t from = start + BlockStart().size();
  const std::string block = end > from ? notice.substr(from, end - from) : std::string();
  // The bound admits whole records only. A block of 60 characters yields rolls at 0 and 28, and
  // the last 4 characters are left over.
  for (size_t at = 0; at + kRollRecordChars <= block.size(); at += kRollRecordChars) {
    rolls.push_back({block.substr(at, 12), block.substr(at + 12, 8), block.substr(at + 20, 8)});
  }
  return true;
}

std::string PurchaseRequestText(const std::vector<AnnouncedRoll>& rolls) {
  std::string text;
  for (const AnnouncedRoll& roll : rolls) {
    // A 12-digit code gives 36 characters a roll, with nothing between the rolls.
    text += base::text::PadStr(roll.Code, "0", "L", 20) + HexNumber(roll.BeginNo) + HexNumber(roll.EndNo);
  }
  return text;
}

bool HasZeroLimitTag(const std::string& notice) {
  const size_t start = notice.find(kLimitTagStart);
  const size_t end = notice.find(kLimitTagEnd);
  if (start == std::string::npos || end == std::string::npos) return false;
  // sizeof counts the terminating zero of the array, hence the minus one.
  const size_t from = start + sizeof kLimitTagStart - 1;
  // An end tag ahead of the amount would make the length below wrap around to a huge value.
  if (end < from) return false;
  // Zero on its digits: an amount of a fraction of a fen is no zero limit.
  return TextToFen(notice.substr(from, end - from), kMaxTextFen, SubFen::Refuse) == Fen{0};
}

int KernelVersionOf(const std::string& macVer) {
  const std::string text = base::text::TrimBlanks(macVer);
  if (text.empty()) return -1;
  char* rest = nullptr;
  const double value = std::strtod(text.c_str(), &rest);
  // The whole text must be a number: "6.01b" leaves a rest and gives -1. Infinity and NaN parse
  // completely, so they need the separate test before the rounding.
  if (rest == nullptr || *rest != '\0' || !std::isfinite(value)) return -1;
  // Rounding absorbs the binary error of the product, so "6.01" gives 601 and passes the lowest
  // version; cutting off could give 600.
  return static_cast<int>(std::lround(value * 100.0));
}

PostLoginNotice::PostLoginNotice(TDm_Tax& dm, SessionState& state, TaxBusiness& business, SystemClock& clock,
                                 NoticeServices services, NoticeView& view)
    : m_dm(dm), m_state(state), m_business(business), m_clock(clock), m_services(std::move(services)), m_view(view) {}

void PostLoginNotice::Terminate() {
  // Both flags are set before the callback, so whatever it runs already sees that the program is
  // ending.
  m_isProgramEnding = true;
  m_state.window.ProgramEndRequested = true;
  if (m_services.TerminateProgram) m_services.TerminateProgram();
}

void PostLoginNotice::FormShow() {
  BusyScope busy(m_view);
  m_lines.clear();

  TDateTime collectorClock = 0;
  int s = GetDateTime(collectorClock);
  if (s != 0) {
    m_view.Warn(Gbk("采集器不能读取时钟！") + ErrMsgText(s));
    Terminate();
    return;
  }
  // CheckClock compares this stored value, so it must be set before that call.
  m_state.taxpayer.CollectorDateTime = collectorClock;
  m_view.ShowCollectorClock(collectorClock);

  TMacData machine;
  // Unlike an unreadable clock, unreadable machine data ends only the notice, not the program.
  s = GetMacData(machine);
  if (s != 0) {
    m_view.Warn(ErrMsgText(s));
    return;
  }
  // A version text that is no number cannot show the kernel is recent
  // enough, and is refused like an old one.
  if (KernelVersionOf(machine.MacVer) < kLowestKernelVersion) {
    m_view.Warn(Gbk("内核版本不能低于601"));
    Terminate();
    return;
  }
  if (!CheckClock()) return;

  const bool isVerified = m_state.server.IdentityChecked;
  int lastStatus = 0;
  int limit = 0;
  bool isLimitDue = false;
  if (isVerified) {
    lastStatus = m_business.NetChangeLimit(m_state.taxpayer.CurrUserMacTime, limit);
    // Zero from this call means no change; a limit of zero can come only from the tag in the
    // notice.
    isLimitDue = limit > 0 && lastStatus == 0;
  } else {
    // Without a verified session the server's values are not trusted.
    Add(Spaces(4) + Gbk("身份认证未通过，未采用服务器的时钟和单张发票限额。"));
  }

  if (!m_state.invoice.TestInvoiceMode && isVerified) {
    std::string notice;
    // The status of this call replaces that of the limit call and decides below whether the
    // undeclared and unverified invoices are listed.
    lastStatus = m_business.NetGetNotice(m_state.taxpayer.CurrUserMacTime, notice);
    if (lastStatus == 0 && notice.size() > kShortestNotice) {
      // Runs before the text is shown because it cuts the purchase block out of `notice`.
      ImportPurchaseNotice(notice);
      // The tag overrides the limit fetched above, even when that call failed.
      if (HasZeroLimitTag(notice)) {
        limit = 0;
        isLimitDue = true;
      }
      if (isLimitDue) ApplyLimit(limit);
      std::vector<std::string> kept;
      kept.swap(m_lines);
      // Tested again because the import may have removed most of the text.
      if (base::text::TrimBlanks(notice).size() > kShortestNotice) {
        const size_t planStart = notice.find(kPlanStart);
        const size_t planEnd = notice.find(kPlanEnd);
        // A notice without the plan part is shown whole.
        const std::string first = planStart == std::string::npos ? notice : notice.substr(0, planStart);
        std::string second;
        if (planStart != std::string::npos) {
          const size_t from = planStart + sizeof kPlanStart - 1;
          // "A<taocan>B</taocan>" gives "A" and "B" as two lines. Without a usable end tag,
          // everything after the start tag becomes the second line.
          second = planEnd != std::string::npos && planEnd >= from ? notice.substr(from, planEnd - from)
                                                                   : notice.substr(from);
        }
        Add(Spaces(22) + Gbk("通           知"));
        Add({});
        Add(Spaces(4) + first);
        Add(Spaces(4) + second);
        Add(std::string(70, '-'));
      }
    }
  }

  Add(Gbk("当前状态："));
  Add(Spaces(6));
  // Must precede AddStateLines, which appends the network state to this text.
  m_state.window.StatusBarText = m_state.invoice.TestInvoiceMode ? Gbk("状态:测试发票") : Gbk("状态:正式发票");
  AddStateLines(!isVerified || lastStatus != 0);
}

// Only the calendar day counts: 08:00 and 20:00 of one day agree, while 23:59 and 00:01 of the
// next day do not. On a difference the server's time is tried for both clocks; without a usable
// one the program ends.
bool PostLoginNotice::CheckClock() {
  const TDateTime computer = m_clock.Now();
  const TDateTime collector = m_state.taxpayer.CollectorDateTime;
  if (DayOf(computer) == DayOf(collector)) return true;
  const std::string differs = Gbk("采集器时钟<") + ShortDateText(collector) + Gbk(">与计算机时间<") +
                              ShortDateText(computer) + Gbk(">不一致，");
  TDateTime serverTime = 0;
  if (m_state.server.IdentityChecked && m_business.NetReadClock(m_state.taxpayer.CurrUserMacTime, serverTime) == 0 &&
      serverTime > 1.0) {
    if (!m_clock.SetLocalTime(serverTime)) {
      // The desktop keeps its clock: the operator learns by how much it is off.
      const long long seconds = std::llround((m_clock.Now() - serverTime) * 86400.0);
      m_view.Warn(Gbk("计算机时钟与服务器时间相差") + std::to_string(seconds) +
                  Gbk("秒，计算机时钟未能调整，请手工调校！"));
    }
    // A computer clock that cannot be set only brings a warning, but a collector that refuses the
    // time ends the program.
    const int s = SetDateTime(serverTime);
    if (s != 0) {
      m_view.Warn(differs + Gbk("同步网络时间出错") + ErrMsgText(s));
      Terminate();
      return false;
    }
    m_state.taxpayer.CollectorDateTime = serverTime;
    m_view.ShowCollectorClock(serverTime);
    return true;
  }
  if (!m_state.server.IdentityChecked) Add(Spaces(4) + Gbk("身份认证未通过，未从服务器同步采集器时钟。"));
  m_view.Warn(differs + Gbk("请调校一致后再使用！"));
  Terminate();
  return false;
}

void PostLoginNotice::ImportPurchaseNotice(std::string& notice) {
  std::vector<AnnouncedRoll> rolls;
  // Without a complete block the notice stays as it is and the collector is not contacted.
  if (!ParsePurchaseBlock(notice, rolls)) return;
  const int s = SendNetInvoice(PurchaseRequestText(rolls));
  if (s != 0 && SplitErrStatus(s).code != k7link::kErCommandType) {
    std::string names;
    for (const AnnouncedRoll& roll : rolls) names += "\r" + RollName(roll);
    m_view.Warn(Gbk("发送未下载发票信息失败！") + ErrMsgText(s) + names);
    return;
  }
  // The rolls are kept for the roll management when the collector took them
  // and also when it does not know the command (kErCommandType: a collector
  // without network rolls, whose rolls the roll management fetches itself); a
  // roll with first number 0 announces nothing to fetch.
  {
    std::vector<NetInvoiceRow> rows;
    for (const AnnouncedRoll& roll : rolls) {
      if (std::strtoul(roll.BeginNo.c_str(), nullptr, 10) == 0) continue;
      rows.push_back({roll.Code, roll.BeginNo, roll.EndNo, false, "00"});
    }
    // A failed save only warns. The block is still cut below, because the collector has already
    // answered the request.
    if (!rows.empty() && NetInvoiceStore(m_dm.ADOConnect()).AddMissing(rows) != db::kDbOk) {
      std::string names;
      for (const NetInvoiceRow& row : rows) names += "\r" + row.Invoice_NO + " " + row.Inv_Begin_NO;
      m_view.Warn(Gbk("网络发票信息保存失败！") + names);
    }
  }
  // Both markers are known to exist, since ParsePurchaseBlock returned true, so neither position
  // is npos.
  const size_t start = notice.find(BlockStart());
  const size_t end = notice.find(BlockEnd());
  notice = notice.substr(0, start) + notice.substr(end + BlockEnd().size());
}

void PostLoginNotice::ApplyLimit(int limit) {
  // Reads the collector's values afresh, so that the comparison is with the limit in force now and
  // not with one from earlier in the session.
  if (GetUserMacTime(m_state.taxpayer.CurrUserMacTime) != 0) return;
  // Yuan to fen: a limit of 1000 becomes 100000. Widening before the product keeps it from
  // overflowing int.
  const long long wantFen = static_cast<long long>(limit) * 100;
  // Compared as numbers, so leading zeros or blanks in the text do not cause a needless write.
  const long long cardFen = std::atoll(base::text::TrimBlanks(m_state.taxpayer.CurrUserMacTime.InvMoney).c_str());
  if (wantFen == cardFen) return;
  // The collector comes first: if it refuses, the session and the stored system value keep the old
  // limit and still agree with it.
  if (SetMacXE(static_cast<int>(wantFen)) != 0) return;
  m_state.taxpayer.CurrUserMacTime.InvMoney = std::to_string(wantFen);
  m_state.taxpayer.InvoiceLimit = wantFen;
  SystemValues(m_dm).WriteInvoiceLimit(wantFen);
}

void PostLoginNotice::AddStateLines(bool isListFull) {
  if (isListFull) {
    uint8_t tradeType = m_state.taxpayer.CurTradeType;
    // Without the trade type the list stops here, and none of the state lines below are added.
    if (!m_services.ReadTradeType || m_services.ReadTradeType(tradeType) != 0) return;
    m_state.taxpayer.CurTradeType = tradeType;
    int32_t undeclared = 0;
    if (GetNotRepNum(undeclared) == 0 && undeclared > 0) {
      Add(Spaces(4) + Gbk("未申报发票明细：  ") + std::to_string(undeclared) +
          Gbk("份(请您于48小时内必须上传，否则影响开票)"));
    }
    TInvDatas unverified;
    if (GetNotYJData(unverified) == 0 && !unverified.Items.empty()) {
      Add(Spaces(4) + Gbk("未验旧发票份数：  ") + std::to_string(unverified.Items.size()) +
          Gbk("份(请您在购买发票前先做验旧操作)"));
    }
  }
  // The short timeout covers just the two roll calls. No path returns before the long one is set
  // again, and an added return would have to keep that.
  SetTimeOut(kShortTimeoutMs);
  if (m_services.SyncInvoiceRolls) m_services.SyncInvoiceRolls();
  std::string invNo, invCode;
  // A missing service counts as a failure, so the two lines on the current invoice are left out.
  const int s = m_services.GetCurInvNo12 ? m_services.GetCurInvNo12(invNo, invCode) : -1;
  SetTimeOut(kLongTimeoutMs);
  if (s == 0) {
    m_state.invoice.CurInvNo = invNo;
    m_state.invoice.CurInvCode = invCode;
    Add(Spaces(6) + Gbk("当前发票代码：  ") + base::text::LastTwelve(invCode));
    Add(Spaces(6) + Gbk("当前发票号码：  ") + base::text::PadStr(invNo, "0", "L", 8));
  }
  // The text is in fen and already carries a limit that ApplyLimit has just set.
  if (const std::string fen = base::text::TrimBlanks(m_state.taxpayer.CurrUserMacTime.InvMoney); !fen.empty()) {
    Add(Spaces(6) + Gbk("单张发票限额：  ") + FenToYuanText(fen) + Gbk("元"));
  }
  const std::string online = Gbk("   网络状态：联网");
  // A checked identity is taken as proof of a connection; the host is pinged only without one.
  if (m_state.server.IdentityChecked) {
    Add(Spaces(6) + Gbk("    身份认证：  成功"));
    Add(Spaces(6) + Gbk("    网络状态：  联网"));
    m_state.window.StatusBarText += online;
  } else {
    Add(Spaces(6) + Gbk("    身份认证：  失败"));
    if (m_services.PingHost && m_services.PingHost(m_state.server.ServerHost)) {
      Add(Spaces(6) + Gbk("    网络状态：  联网"));
      m_state.window.StatusBarText += online;
    } else {
      Add(Spaces(6) + Gbk("    网络状态：  断网"));
      m_state.window.StatusBarText += Gbk("   网络状态：断网");
    }
  }
  // One call does two jobs: it fills in the collector's version, and its status shows whether the
  // collector works.
  Add(Spaces(6) + (GetSoftVer(m_state.taxpayer.CollectorVersion) == 0 ? Gbk("  采集器状态：  工作正常")
                                                                      : Gbk("  采集器状态：  工作不正常")));
  const std::string printer = m_services.DefaultPrinterName ? m_services.DefaultPrinterName() : std::string();
  Add(Spaces(2) + Gbk("当前默认打印机是：  ") + (printer.empty() ? Gbk("系统没有识别到打印机") : printer));
}

}  // namespace desk
