/*
 * Carries the operator's declaration work through the collector, the tax servers and the main
 * database, one flow class for each kind of work. The usual order is link check, reload of the
 * machine data, end-date rule, then the collector calls, and a failed step ends the flow. Link,
 * taxpayer and server identity are kept in m_state, so what one step finds out counts for the
 * next. A network declaration closes the period on the collector before anything is uploaded,
 * which is why its later steps cannot simply be started afresh.
 */
#include "declare/DeclareFlow.h"

#include <cstdlib>

#include "K7K8CollectorStatus.h"
#include "core/CardTaxIndex.h"
#include "core/ErrMsg.h"
#include "log/SendLog.h"
#include "data/ProductStore.h"
#include "data/SystemValues.h"
#include "text/Gbk.h"
#include "taxserver/ServerResult.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {
namespace {

std::string G(std::string_view utf8) { return base::text::Gbk(utf8); }

// Reads a number text from the collector without throwing. Empty text, any character that is not a
// digit, or more than 15 digits gives 0; the length limit keeps std::stoll within 64 bits. So
// "001250" gives 1250, while "12.50" gives 0.
int64_t NumberOrZero(const std::string& text) {
  const std::string t = base::text::TrimBlanks(text);
  if (t.empty() || !base::text::IsAllDigits(t) || t.size() > 15) return 0;
  return std::stoll(t);
}

}  // namespace

std::string CollectorText(int status) {
  std::string text;
  GetErrMsg(status, text);
  return text;
}

// --- Shared steps.

bool DeclareFlowBase::LinkReady() {
  if (m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked) return true;
  m_ui.Warn(G("串口尚未初始化或未联机，请先打开串口！"));
  return false;
}

// Tries the link with a short limit of 5000 ms, then sets 130000 ms for the commands that follow.
// The long limit is set before the status is looked at, so a failed handshake does not leave the
// short one behind. ReaderLinked takes the outcome, and after a failure LinkReady refuses further
// work.
bool DeclareFlowBase::RefreshLink() {
  m_s.collector->SetTimeOut(5000);
  const int s = m_s.collector->Handshake();
  m_s.collector->SetTimeOut(130000);
  m_state.taxpayer.ReaderLinked = s == 0;
  if (s != 0) WarnStatus(s);
  return s == 0;
}

// Copies out of CurrUserMacTime, so it has to run after loadUserMacInfo; called earlier it would
// spread the previous values.
void DeclareFlowBase::CopyTaxpayer() {
  const TUserMacTime& u = m_state.taxpayer.CurrUserMacTime;
  m_state.taxpayer.TaxpayerName = u.CompName;
  m_state.taxpayer.TaxNo = u.TaxNo;
  m_state.taxpayer.MachineNo = u.MacNo;
}

std::string DeclareFlowBase::TaxItemName(const std::string& index) {
  // The report gives the index in decimal; Tax_Item keeps the card's spelling.
  const std::string cardIndex = CardTextOfNumber(index);
  // An index without a card spelling skips the lookup. That case and an unknown item both give an
  // empty name, so the report line is kept, only without its name.
  TaxItemRow row;
  if (!cardIndex.empty() && ProductStore(m_dm).FindTaxItem(cardIndex, row)) return row.ItemCName;
  return {};
}

// Makes the row that is stored and printed from the collector's report: dates become ISO text, and
// counts and amounts go through NumberOrZero, so an unreadable figure is stored as 0 and does not
// stop the row.
PeriodReportRow DeclareFlowBase::ReportRow(const TPeriodReport& report) {
  PeriodReportRow row;
  row.BeginDate = IsoText(DayOf(report.BeginDate));
  row.EndDate = IsoText(DayOf(report.EndDate));
  row.InvoiceNum = NumberOrZero(report.InvoiceNum);
  row.RetreatNum = NumberOrZero(report.RetreatNum);
  row.InvalidNum = NumberOrZero(report.InvalidNum);
  row.InvoiceMoneyFen = NumberOrZero(report.InvoiceMoneyTotal);
  row.RetreatMoneyFen = NumberOrZero(report.RetreatMoneyTotal);
  row.Status = report.Status;
  // ItemCount comes from the collector, so it is capped at the 6 entries read from the arrays: 9
  // gives 6 lines, and 0 or a negative count gives none.
  const int count = std::min<int>(report.ItemCount, 6);
  for (int k = 0; k < count; ++k) {
    const std::string index = report.TaxItemIndex[static_cast<size_t>(k)];
    row.lines.push_back({index, TaxItemName(index), NumberOrZero(report.InvoiceMoney[static_cast<size_t>(k)]),
                         NumberOrZero(report.RetreatMoney[static_cast<size_t>(k)])});
  }
  return row;
}

// Prefers the collector's clock and falls back on the PC's. A link that is down falls back
// silently, while a failed read warns first; a date comes back in either case. With the collector
// at 1 March the answer is the last day of February.
Day DeclareFlowBase::DayBeforeCollectorDay() {
  Day day = AddDays(PcToday(), -1);
  if (!m_state.taxpayer.ReaderOpened || !m_state.taxpayer.ReaderLinked) return day;
  TDateTime now = 0;
  const int s = m_s.collector->GetDateTime(now);
  if (s != 0) {
    WarnStatus(s);
    return day;
  }
  return AddDays(DayOf(now), -1);
}

// Without a pcNow clock the day is that of date-time 0, so callers still get a day.
Day DeclareFlowBase::PcToday() const { return DayOf(m_s.pcNow ? m_s.pcNow() : 0); }

// --- The hub.

DeclareHubFlow::Modes& DeclareHubFlow::CurrentModes() {
  // One static instance serves the whole program. Declare puts the chosen modes here because
  // OpenForm is given only the form's name and cannot carry them.
  static Modes modes;
  return modes;
}

void DeclareHubFlow::Show() {
  LoadPeriodList(PcToday().year);
  m_endDate = DayBeforeCollectorDay();
}

void DeclareHubFlow::LoadPeriodList(int year) {
  DeclareStore store(m_dm);
  std::vector<DeclarePeriodRow> rows;
  store.ListDeclarePeriods(rows);
  m_periods = BuildPeriodList(rows, year, PcToday().month);
  // The old choice is dropped first. If the new list has nothing selected, m_hasPeriod stays
  // false, and PrintTotals and SubAccountDeclare then refuse to run.
  m_hasPeriod = false;
  m_periodStart = {};
  if (m_periods.selected >= 0) SelectPeriod(m_periods.selected);
}

// An index outside the list clears the choice. m_hasPeriod and m_periodStart change together, so a
// start date is meaningful only while the flag is true.
void DeclareHubFlow::SelectPeriod(int index) {
  if (index < 0 || index >= static_cast<int>(m_periods.starts.size())) {
    m_hasPeriod = false;
    m_periodStart = {};
    return;
  }
  m_periods.selected = index;
  m_hasPeriod = true;
  m_periodStart = m_periods.starts[static_cast<size_t>(index)];
}

// The returned function keeps a reference to dm, so the data module must outlive it. It looks the
// index up as given, unlike TaxItemName, which first converts a decimal index to the card's
// spelling. nullopt means no such item, which a caller can tell from an item whose name is empty.
std::function<std::optional<std::string>(const std::string&)> TaxItemNames(TDm_Tax& dm) {
  return [&dm](const std::string& index) -> std::optional<std::string> {
    ProductStore products(dm);
    TaxItemRow row;
    if (!products.FindTaxItem(index, row)) return std::nullopt;
    return row.ItemCName;
  };
}

std::vector<PeriodReportRow> DeclareHubFlow::PeriodReports() {
  std::vector<PeriodReportRow> rows;
  DeclareStore(m_dm).ListPeriodReports(rows);
  return rows;
}

// Only AllVerified lets a declaration go on. For unverified invoices the verification form is
// opened, but the answer is still false, so the operator has to start the declaration again
// afterwards.
bool DeclareHubFlow::CheckAllVerified() {
  TInvTotData info;
  const int s = m_s.collector->GetInvInfo(info);
  switch (ClassifyInvInfo(s)) {
    case VerifyState::AllVerified:
      return true;
    case VerifyState::Failed:
      m_ui.Warn(G("获取验旧数据出错:") + CollectorText(s));
      return false;
    case VerifyState::Unverified:
      m_ui.Warn(G("有发票数据尚未验旧，请先验旧！"));
      m_ui.OpenForm(kFormInvInfo);
      return false;
  }
  return false;
}

void DeclareHubFlow::Declare(bool month, bool repeat) {
  if (month && !LinkReady()) return;
  CurrentModes() = {month, repeat};
  if (!CheckAllVerified()) return;
  m_ui.OpenForm(kFormReportAll);
}

// Fetches the report the collector holds for m_endDate and stores it in the main database. Nothing
// is sent to a tax server on this path.
void DeclareHubFlow::ReadPeriodReport() {
  if (!LinkReady()) return;
  if (!m_ui.Ask(G("您确认现在进行申报数据上传操作么？"), G("确认"))) return;
  BusyScope busy(m_ui);
  TPeriodReport report;
  const int s = m_s.collector->GetPeriodReport(ToDateTime(m_endDate), report);
  if (s != 0) {
    WarnStatus(s);
    return;
  }
  DeclareStore store(m_dm);
  if (const int rc = store.ReplacePeriodReport(ReportRow(report)); rc != db::kDbOk) {
    m_ui.Warn(G("申报数据保存失败！") + m_dm.ADOConnect().LastError().text);
    return;
  }
  m_ui.Inform(G("申报数据上传操作成功！"));
}

void DeclareHubFlow::TempDeclare() {
  if (!LinkReady()) return;
  if (!m_ui.Ask(G("您确认现在进行临时申报操作么？请确保已经插入用户卡！"), G("确认"))) return;
  BusyScope busy(m_ui);
  // RefreshLink has already shown the reason for a failure, so the return adds no second message.
  if (!RefreshLink()) return;
  const int s = m_s.collector->ZeroReport();
  if (s == 0) {
    m_ui.Inform(G("临时申报操作成功！现在可持卡到税局报税！"));
  } else if (k7link::ErCodeOf(s) == k7link::kErTaxCardResetFailed) {
    m_ui.Warn(G("请插入用户卡"));
  } else {
    WarnStatus(s);
  }
}

void DeclareHubFlow::PrintTotals() {
  if (!m_hasPeriod) {
    m_ui.Inform(G("该年度尚无报税申报流水号，请先设定！"));
    return;
  }
  if (!LinkReady()) return;
  if (!m_ui.Ask(G("您确认要对申报截至日期为") + SlashText(m_endDate) + G("的申报数据进行打印么？？？") + "\r" +
                    G("打印前请确认已经换好卷纸！！！"),
                G("确认"))) {
    return;
  }
  BusyScope busy(m_ui);
  const int s = m_s.collector->PrtTotalNum(ToDateTime(m_endDate));
  if (s == 0) {
    m_ui.Inform(G("申报数据打印命令发送成功！"));
  } else {
    m_ui.Box(CollectorText(s), G("警告框"), BoxIcon::Warning);
  }
}

bool DeclareHubFlow::ReportData(std::vector<PeriodReportRow>& rows) {
  rows.clear();
  if (!LinkReady()) return false;
  // The loader is optional: when it is not set, the machine data already in m_state are used; when
  // it is set, its false ends the work.
  if (m_s.loadUserMacInfo && !m_s.loadUserMacInfo()) return false;
  DeclareStore store(m_dm);
  if (store.PeriodReportsEndingOn(IsoText(m_endDate), rows) <= 0) {
    m_ui.Warn(G("没有打印数据！"));
    return false;
  }
  return true;
}

// For each sub-account, sums the invoices from m_periodStart to m_endDate, builds the data text,
// has the collector sign it and stores the row with the signature. Accounts are saved one at a
// time, so a failure at the third leaves the first two stored.
void DeclareHubFlow::SubAccountDeclare() {
  if (!LinkReady()) return;
  BusyScope busy(m_ui);
  DeclareStore store(m_dm);
  std::vector<std::string> accounts;
  if (store.ListSubAccounts(accounts) <= 0) {
    m_ui.Warn(G("无分户数据可申报！"));
    return;
  }
  if (!m_hasPeriod) {
    m_ui.Warn(G("该年度尚无报税申报流水号，请先设定！"));
    return;
  }
  if (m_s.loadUserMacInfo && !m_s.loadUserMacInfo()) return;
  CopyTaxpayer();
  if (!EndDateAccepted(EndDateRuleOf(DeclareForm::SubAccount), m_endDate,
                       DayOf(m_state.taxpayer.CurrUserMacTime.MacTime))) {
    m_ui.Warn(G("申报截止日期不能大于采集器当前日期"));
    return;
  }
  ProductStore products(m_dm);
  std::vector<TaxItemRow> items;
  products.ListTaxItems(items);
  // The indexes keep the order of items, because the finished slots are matched with the items by
  // position below. Sorting or filtering one list alone would put names on the wrong sums.
  std::vector<std::string> indexes;
  for (const TaxItemRow& it : items) indexes.push_back(it.TaxItemIndex);
  for (const std::string& account : accounts) {
    SubAccountSums sums;
    if (const int rc = store.SumSubAccount(account, IsoText(m_periodStart), IsoText(m_endDate), sums);
        rc != db::kDbOk) {
      m_ui.Warn(G("分户数据读取失败！") + m_dm.ADOConnect().LastError().text);
      return;
    }
    SubAccountData data;
    std::string error;
    if (!BuildSubAccountData(m_state.taxpayer.CurrUserMacTime.CardNo, m_periodStart, m_endDate, sums, indexes, data,
                             error)) {
      m_ui.Warn(error);
      return;
    }
    std::string sign;
    const int s = m_s.collector->DataSign(data.text, sign);
    if (s != 0) {
      WarnStatus(s);
      return;
    }
    SubAccountReportRow row;
    row.UserDtlNo = account;
    row.BeginDate = IsoText(m_periodStart);
    row.EndDate = IsoText(m_endDate);
    row.InvoiceNum = std::to_string(sums.normalCount);
    row.RetreatNum = std::to_string(sums.redCount);
    row.InvalidNum = std::to_string(sums.voidCount);
    row.InvoiceMoneyFen = data.normalTotalFen;
    row.RetreatMoneyFen = data.redTotalFen;
    row.EleWrite = sign;
    // Stops at the shorter list: 6 items and 4 slots give 4 lines.
    for (size_t k = 0; k < items.size() && k < data.itemSlots.size(); ++k) {
      row.lines.push_back(
          {data.itemSlots[k].index, items[k].ItemCName, data.itemSlots[k].normalFen, data.itemSlots[k].redFen});
    }
    if (const int rc = store.ReplaceSubAccountReport(row); rc != db::kDbOk) {
      m_ui.Warn(G("分户申报数据保存失败！") + m_dm.ADOConnect().LastError().text);
      return;
    }
  }
}

// --- The period declaration.

std::string JoinDayData(const TDayDatas& days) {
  std::string text;
  // The count is limited to the entries really there: a Count of 40 with 31 items joins 31. Zero
  // and negative counts become 0 before the cast, which would otherwise turn a negative one into a
  // huge size.
  const size_t count = days.Count > 0 ? std::min<size_t>(static_cast<size_t>(days.Count), days.Items.size()) : 0;
  for (size_t i = 0; i < count; ++i) text += days.Items[i].DayData;
  return text;
}

// Works out the end date the form opens with. With the collector at 15 March, the month form gets
// the last day of February and the ordinary one 14 March, while a repeat takes the last reported
// period from the collector. Month wins if both flags are set, and only the ordinary form lets the
// date be edited.
PeriodDeclareFlow::ShowResult PeriodDeclareFlow::Show(bool month, bool repeat) {
  ShowResult result;
  m_isRepeat = false;
  // The PC's yesterday goes in first so that a failed clock read still returns a date to show.
  result.endDate = AddDays(PcToday(), -1);
  TDateTime now = 0;
  const int s = m_s.collector->GetDateTime(now);
  if (s != 0) {
    WarnStatus(s);
    m_declareEnd = result.endDate;
    return result;
  }
  const Day collectorDay = DayOf(now);
  result.endDate = AddDays(collectorDay, -1);
  if (month) {
    m_declareEnd = LastDayOfPreviousMonth(collectorDay);
    result.captionGbk = G("申报---按自然月申报");
  } else if (repeat) {
    TDateTime b = 0, e = 0;
    const int r = m_s.collector->GetLastReportDate(b, e);
    if (r != 0) {
      WarnStatus(r);
      return result;
    }
    m_declareBegin = DayOf(b);
    m_declareEnd = DayOf(e);
    m_isRepeat = true;
    result.captionGbk = G("申报---重复申报");
  } else {
    m_declareEnd = AddDays(collectorDay, -1);
  }
  result.endDate = m_declareEnd;
  result.isEditable = !month && !repeat;
  return result;
}

void PeriodDeclareFlow::Declare(const Day& endDate) {
  if (!LinkReady()) return;
  // The declaration needs the card and machine data it sends: without them
  // nothing goes to the collector or the server.
  if (m_s.loadUserMacInfo && !m_s.loadUserMacInfo()) return;
  // Both start as the chosen date, but m_declareEnd is later replaced by the date in the
  // collector's report. m_pickerEnd keeps the operator's choice for the messages of
  // ReadPeriodReport.
  m_declareEnd = endDate;
  m_pickerEnd = endDate;
  CopyTaxpayer();
  // The date is judged against MacTime, the machine time in the data just loaded, so this check
  // has to follow the loader.
  if (!EndDateAccepted(EndDateRuleOf(DeclareForm::PeriodDeclaration), m_declareEnd,
                       DayOf(m_state.taxpayer.CurrUserMacTime.MacTime))) {
    m_ui.Warn(G("申报截止日期不能大于等于采集器当前日期"));
    return;
  }
  BusyScope busy(m_ui, [this] { m_ui.SetWorking(false); });
  m_ui.SetWorking(true);
  NetDeclare();
}

// Verifies the identity if that is still open, closes the period and gathers its package, then
// sends the details and after them the summary. The monitoring text the server answers with goes
// back to the collector last. The error text is cleared first so that a message here cannot show
// an earlier command's error.
bool PeriodDeclareFlow::NetDeclare() {
  m_state.server.ServerErrText.clear();
  if (!m_state.server.IdentityChecked &&
      m_s.business->IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo) != kServerOk) {
    m_ui.Inform(G("身份验证失败！") + m_state.server.ServerErrText);
    return false;
  }
  if (!CollectNetPackage()) return false;
  PeriodReportRow row;
  // A false answer does not stop the declaration: the package is already gathered and still goes
  // up, and only the local copy is left out.
  const bool isToStore = ReadPeriodReport(row);
  if (m_s.uploader->DeclareDetails() != 0) {
    m_ui.Inform(G("明细数据申报失败，不能进行汇总申报！"));
    return false;
  }
  std::string monitor;
  if (m_s.business->NetDeclareSummary(m_state.taxpayer.CurrUserMacTime, m_package, monitor) != kServerOk) {
    // The collector has closed the period already; its summary goes again
    // with a repeat declaration.
    m_ui.Inform(G("网络报税操作失败！") + m_state.server.ServerErrText + "\r" +
                G("采集器已完成本期申报，请稍后用“重复申报[&T]”重新上传申报数据。"));
    return false;
  }
  // Stored only once the server has accepted the summary. A failed save warns and goes on, because
  // the collector still has to receive the monitoring text.
  if (isToStore) {
    DeclareStore store(m_dm);
    if (store.ReplacePeriodReport(row) != db::kDbOk) {
      m_ui.Warn(G("申报数据保存失败！") + m_dm.ADOConnect().LastError().text);
    }
  }
  const int s = m_s.collector->SetCtlInfo(monitor);
  if (s != 0) {
    m_ui.Warn(G("回写监控信息失败：") + CollectorText(s) + "\r" + G("税局已接收申报，请用“完税处理”回写监控信息。"));
    return false;
  }
  m_ui.Inform(G("网络报税操作成功！"));
  return true;
}

// Closes the period on the collector and gathers what the server needs: the report text, the day
// records and the invoice use data. m_package is filled only after all three are in hand.
bool PeriodDeclareFlow::CollectNetPackage() {
  m_reportText.clear();
  const int s = m_s.collector->SetReportNOCard(ToDateTime(m_declareEnd), m_reportText);
  if (s != 0) {
    m_ui.Warn(G("汇总申报失败：") + CollectorText(s));
    return false;
  }
  Day begin, end;
  if (!ReportTextDates(m_reportText, begin, end)) {
    m_ui.Warn(G("采集器返回的申报数据日期无效，本期已在采集器上完成申报，数据未上传！请用“重复申报[&T]”重新上传。"));
    return false;
  }
  // From here on the dates in the collector's report text count, not the operator's, so that the
  // day and use data cover the same period as the report.
  m_declareBegin = begin;
  m_declareEnd = end;
  TDayDatas days;
  std::string dayText;
  int dayCount = 0;
  // No matching record is an ordinary answer for a period without sales: the count stays 0 and the
  // text empty. Any other error ends the gathering.
  const int d = m_s.collector->GetDayRecord(ToDateTime(begin), ToDateTime(end), days);
  if (d == 0) {
    dayText = JoinDayData(days);
    dayCount = days.Count > 0 ? std::min<int>(days.Count, static_cast<int>(days.Items.size())) : 0;
  } else if (k7link::ErCodeOf(d) != k7link::kErNoMatchingRecord) {
    m_ui.Warn(G("读取日交易数据失败：") + CollectorText(d));
    return false;
  }
  TInvUseData use;
  std::string useText;
  int useCount = 0;
  const int u = m_s.collector->GetInvDataByDate(ToDateTime(begin), ToDateTime(end), use);
  if (u == 0) {
    // useCount is the number of entries really joined, so the count sent agrees with the text
    // sent.
    const size_t n = use.Count > 0 ? std::min<size_t>(static_cast<size_t>(use.Count), use.Items.size()) : 0;
    for (size_t i = 0; i < n; ++i) useText += use.Items[i];
    useCount = static_cast<int>(n);
  } else if (k7link::ErCodeOf(u) != k7link::kErNoMatchingRecord) {
    m_ui.Warn(G("读取发票使用数据失败：") + CollectorText(u));
    return false;
  }
  // Assigned afresh so that no field of an earlier declaration is carried over.
  m_package = {};
  m_package.ReportData = m_reportText;
  m_package.DayCount = dayCount;
  m_package.DayData = dayText;
  m_package.UseCount = useCount;
  m_package.UseData = useText;
  return true;
}

// Reads back the report of the period just closed, for storing. False means there is nothing
// fitting to store; the reason has been shown by then.
bool PeriodDeclareFlow::ReadPeriodReport(PeriodReportRow& row) {
  TPeriodReport report;
  const int s = m_s.collector->GetPeriodReport(ToDateTime(m_declareEnd), report);
  if (k7link::ErCodeOf(s) == k7link::kErNoMatchingRecord) {
    m_ui.Warn(G("截至日期") + SlashText(m_pickerEnd) + G("无申报数据！此次申报的仍是上期申报数据！"));
    return false;
  }
  if (s != 0) {
    WarnStatus(s);
    return false;
  }
  // The collector may answer with an earlier period's report. One ending on 20 March does not fit
  // a declared end of 31 March, so it is announced and not stored.
  if (DayOf(report.EndDate) < m_declareEnd) {
    m_ui.Warn(G("截至日期") + SlashText(m_pickerEnd) + G("无申报数据！此次申报的仍是截至期是") +
              SlashText(DayOf(report.EndDate)) + G("申报数据！"));
    return false;
  }
  row = ReportRow(report);
  return true;
}

// --- The detail declaration.

bool DetailDeclareFlow::OffersCollectionServer() { return Settings(m_s.dataRoot).Read(settings::kWXSys) == 1; }

Day DetailDeclareFlow::ShowDay() { return DayBeforeCollectorDay(); }

void DetailDeclareFlow::Declare(const Day& begin, const Day& end, DetailTarget target) {
  if (!LinkReady()) return;
  if (m_s.loadUserMacInfo && !m_s.loadUserMacInfo()) return;
  CopyTaxpayer();
  if (!EndDateAccepted(EndDateRuleOf(DeclareForm::DetailDeclaration), end,
                       DayOf(m_state.taxpayer.CurrUserMacTime.MacTime))) {
    m_ui.Warn(G("申报截止日期不能大于采集器当前日期"));
    return;
  }
  BusyScope busy(m_ui, [this] { m_ui.SetWorking(false); });
  m_ui.SetWorking(true);
  // Without the collection server in the settings the operator's target is overruled and the tax
  // server is used.
  if (!OffersCollectionServer()) target = DetailTarget::TaxServer;
  // The two tests exclude one server each, so a target that is neither of these two values goes to
  // both, the collection server first. Each SendTo fetches the invoices anew and reports its own
  // result.
  if (target != DetailTarget::TaxServer) SendTo(true, begin, end);
  if (target != DetailTarget::CollectionServer) SendTo(false, begin, end);
}

void DetailDeclareFlow::SendTo(bool isCollectionServer, const Day& begin, const Day& end) {
  m_state.server.ServerErrText.clear();
  TInvDatas invoices;
  const int s = m_s.collector->GetInvByDate(ToDateTime(begin), ToDateTime(end), invoices);
  if (s != 0) {
    WarnStatus(s);
    return;
  }
  // Drops entries beyond Count so that neither sender passes them on: a Count of 3 with 10 items
  // leaves 3.
  if (invoices.Count >= 0 && static_cast<size_t>(invoices.Count) < invoices.Items.size())
    invoices.Items.resize(static_cast<size_t>(invoices.Count));
  // The main window drops the verification after its login and on its
  // timer; no command reaches the tax server without one.
  if (!isCollectionServer && !invoices.Items.empty() && !m_state.server.IdentityChecked &&
      m_s.business->IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo) != kServerOk) {
    m_ui.Warn(G("明细数据申报失败！") + G("身份验证失败！") + m_state.server.ServerErrText);
    return;
  }
  std::string batch;
  bool ok = false;
  if (isCollectionServer) {
    // A collection server that is not set counts as a failed sending.
    ok = m_s.collectionServer &&
         m_s.collectionServer->SendDetailsToCJServer(m_state.taxpayer.CurrUserMacTime, invoices, batch);
  } else {
    // With no invoices the tax server is not contacted and the result is success, which is also
    // why the verification above is skipped for an empty list.
    ok = invoices.Items.empty() || m_s.uploader->SendInvDetails(invoices, batch);
  }
  if (ok) {
    m_ui.Warn(G("明细数据申报成功！"));
  } else {
    m_ui.Warn(G("明细数据申报失败！") + m_state.server.ServerErrText);
  }
}

// --- Tax completion.

void TaxCompletionFlow::Complete(bool isNetwork) {
  {
    // The inner block ends the busy scope before the machine data are loaded again below. That
    // reload follows a failed or declined completion as well as a successful one.
    BusyScope busy(m_ui, [this] { m_ui.SetWorking(false); });
    m_ui.SetWorking(true);
    if (isNetwork) {
      NetTaxCompletion();
    } else {
      CardTaxCompletion();
    }
  }
  if (m_s.loadUserMacInfo) m_s.loadUserMacInfo();
}

void TaxCompletionFlow::CardTaxCompletion() {
  if (!LinkReady()) return;
  if (!m_ui.Ask(G("您确认现在进行完税处理操作么？？？"), G("确认"))) return;
  TContrlInfo info;
  const int s = m_s.collector->GetControlInfo(info);
  if (k7link::ErCodeOf(s) == k7link::kErTaxCardResetFailed) {
    m_ui.Warn(G("请插入用户卡"));
    return;
  }
  if (s != 0) {
    WarnStatus(s);
    return;
  }
  // Limits, tax items and the mark are saved in this order, each only if the step before
  // succeeded. If reading the tax items fails, the new limits are already stored but the mark is
  // not written.
  SystemValues values(m_dm);
  const DeclaredLimits limits = {IsoText(DayOf(info.NextTaxDate)), NumberOrZero(info.InvMoney),
                                 NumberOrZero(info.TotalMoney), NumberOrZero(info.RetTolMoney)};
  if (values.WriteDeclaredLimits(limits) != db::kDbOk) {
    m_ui.Warn(G("监控信息保存失败！") + m_dm.ADOConnect().LastError().text);
    return;
  }
  TTaxItem items;
  const int t = m_s.collector->GetTaxItem(items);
  if (t != 0) {
    WarnStatus(t);
    return;
  }
  ProductStore products(m_dm);
  if (products.ReplaceTaxItems(CardTaxItems(items)) != db::kDbOk) {
    m_ui.Warn(G("税目保存失败！") + m_dm.ADOConnect().LastError().text);
    return;
  }
  // Done only once the settings say so: the mark is written before the
  // operator is told.
  if (!Settings(m_s.dataRoot).Write(settings::kDeclared, "0")) {
    m_ui.Warn(G("完税标志无法写入用户文件UserFile.ini，完税处理没有完成！\r请检查该文件是否只读或磁盘已满。"));
    return;
  }
  m_ui.Inform(G("完税处理操作成功"));
}

// The network way: once the details are uploaded, fetches the monitoring text from the server and
// passes it unchanged to the collector. Unlike CardTaxCompletion it writes no limits, tax items or
// mark itself.
void TaxCompletionFlow::NetTaxCompletion() {
  m_state.server.ServerErrText.clear();
  if (!m_state.server.IdentityChecked &&
      m_s.business->IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo) != kServerOk) {
    m_ui.Inform(G("身份验证失败！") + m_state.server.ServerErrText);
    return;
  }
  if (m_s.uploader->DeclareDetails() != 0) {
    m_ui.Inform(G("明细数据申报失败，不能进行完税处理！"));
    return;
  }
  std::string monitor;
  if (m_s.business->NetGetMonitorInfo(m_state.taxpayer.CurrUserMacTime, monitor) != kServerOk) {
    m_ui.Inform(G("网络回写监控信息失败！") + m_state.server.ServerErrText);
    return;
  }
  const int s = m_s.collector->SetCtlInfo(monitor);
  if (s != 0) {
    m_ui.Warn(G("回写监控信息失败：") + CollectorText(s));
  } else {
    m_ui.Inform(G("回写监控信息成功！"));
  }
}

// --- The audit card.

AuditWriteLoop::Step AuditWriteLoop::OnWrite(int status) {
  if (status == 0) return m_last = Step::Success;
  if (k7link::ErCodeOf(status) == k7link::kErAuditCardFull) {
    m_isInLoop = true;
    m_askFull = true;
    return m_last = Step::AskCardFull;
  }
  // An error on the very first write ends the work; the same error after a card has been full
  // leads to the retry question, since part of the data is already written.
  return m_last = m_isInLoop ? Step::AskRetry : Step::Fail;
}

AuditWriteLoop::Step AuditWriteLoop::OnAnswer(YesNoCancel answer) {
  if (answer == YesNoCancel::Cancel) return m_last = Step::Cancel;
  if (answer == YesNoCancel::No) return m_last = Step::Paused;
  // Yes after an error: the next pass writes at once, without the card-full
  // question; a card-full answer to it asks again.
  if (m_last == Step::AskRetry) m_askFull = false;
  return m_last = Step::Write;
}

// Checks the input, settles an earlier unfinished write, then writes the invoice data to one or
// more cards. AuditWriteLoop decides the next step from each status or answer, while this method
// asks the questions and calls the collector.
bool AuditCardFlow::Write(const Day& begin, const Day& end, const std::string& pin) {
  BusyScope busy(m_ui);
  if (!LinkReady()) return false;
  if (pin.size() != 8) {
    m_ui.Warn(G("用户PIN长度必须是8位！"));
    return false;
  }
  // Equal dates pass, so a single day can be written.
  if (end < begin) {
    m_ui.Warn(G("截止日期不能小于开始日期！"));
    return false;
  }
  TDateTime now = 0;
  if (const int s = m_s.collector->GetDateTime(now); s != 0) {
    WarnStatus(s);
    return false;
  }
  if (!EndDateAccepted(EndDateRuleOf(DeclareForm::AuditCard), end, DayOf(now))) {
    m_ui.Warn(G("截止日期不能大于或等于当前日期！"));
    return false;
  }
  uint8_t flag = 0;
  if (const int s = m_s.collector->GetRewriteFlag(1, flag); s != 0) {
    WarnStatus(s);
    return false;
  }
  // Yes leaves the earlier write open in the collector and goes straight on to writing. No cancels
  // it first, and if that fails nothing is written.
  if (flag != 0) {
    const bool isGoingOn = m_ui.Ask(G("上次稽查数据尚未写完，如需继续上次未完操作请入税务管理卡并点击‘是’！") + "\r" +
                                        G("如果选择‘否’则终止上次稽查，重新开始本次稽查！"),
                                    G("确认"));
    if (!isGoingOn) {
      if (const int s = m_s.collector->CancelRewrite(1); s != 0) {
        WarnStatus(s);
        return false;
      }
    }
  }
  BusyScope working(m_ui, [this] { m_ui.SetWorking(false); });
  m_ui.SetWorking(true);
  AuditWriteLoop loop;
  int status = m_s.collector->WriteCheckData(ToDateTime(begin), ToDateTime(end), pin);
  AuditWriteLoop::Step step = loop.OnWrite(status);
  // Each pass handles one step, and the question and Write cases set the next. A full card, a Yes
  // and a good second write run as AskCardFull, Write, Success, with two WriteCheckData calls.
  for (;;) {
    switch (step) {
      case AuditWriteLoop::Step::Success:
        m_ui.Inform(G("写税务管理卡操作成功"));
        return true;
      case AuditWriteLoop::Step::Fail:
        WarnStatus(status);
        return false;
      case AuditWriteLoop::Step::AskCardFull:
        step =
            loop.OnAnswer(m_ui.AskYesNoCancel(G("本卡数据已写满，数据尚未写完，如需继续请换新税务管理卡并点击‘是’！") +
                                              "\r" + G("如果选择‘否’则暂停本次稽查，如果选择‘取消’则取消本次稽查！")));
        break;
      case AuditWriteLoop::Step::AskRetry:
        step = loop.OnAnswer(m_ui.AskYesNoCancel(CollectorText(status) +
                                                 G("，本次操作失败，如需继续操作请换新税务管理卡并点击‘是’！") + "\r" +
                                                 G("如果选择‘否’则暂停本次稽查，如果选择‘取消’则取消本次稽查！")));
        break;
      case AuditWriteLoop::Step::Cancel:
        // Cancel tells the collector to drop the unfinished write; Paused sends nothing, so that
        // write is left as it stands. Both return false.
        if (const int s = m_s.collector->CancelRewrite(1); s != 0) WarnStatus(s);
        return false;
      case AuditWriteLoop::Step::Paused:
        return false;
      case AuditWriteLoop::Step::Write:
        status = m_s.collector->WriteCheckData(ToDateTime(begin), ToDateTime(end), pin);
        step = loop.OnWrite(status);
        break;
    }
  }
}

}  // namespace desk
