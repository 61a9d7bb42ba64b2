/*
 * Copies completed days from the collector into the store and reports from the store. Read checks
 * the link and the dates, fetches the days, turns each into a row with its tax items, and replaces
 * the stored days in one call. Listing and the report never ask the collector for days, so they
 * show what earlier reads stored. Print still requires an open, linked reader, and loads the
 * user's details before the report is built.
 */
#include "records/DayRecordFlow.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "time/DateTime.h"
#include "core/CardTaxIndex.h"
#include "core/ErrMsg.h"
#include "data/dmMain.h"
#include "print/ReportFrame.h"
#include "records/RecordDates.h"
#include "records/RecordReports.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using base::text::Gbk;

// Blanks around the number are dropped first; a text that does not parse counts as 0, so one
// unreadable field does not stop the whole read.
int64_t WholeOrZero(const std::string& text) {
  long long v = 0;
  return base::text::ParseWholeNumber(base::text::TrimBlanks(text), v) ? v : 0;
}

}  // namespace

DayRecordFlow::DayRecordFlow(TDm_Tax& dm, SessionState& state, CollectorSession& session, RecordsUi& ui,
                             RecordsCollector* collector)
    : m_dm(dm), m_state(state), m_session(session), m_ui(ui), m_collector(collector), m_store(dm) {}

bool DayRecordFlow::Read(TDateTime start, TDateTime end) {
  BusyScope busy(m_ui);
  const std::string caption = Gbk("温馨提示");
  if (!m_state.taxpayer.ReaderOpened || !m_state.taxpayer.ReaderLinked) {
    m_ui.Warn(Gbk("串口尚未初始化或未联机，请先打开串口！"), caption);
    return false;
  }
  // The whole part of a TDateTime is the day and the fraction its time, so 45000.75 becomes 45000
  // and the checks below compare whole days.
  start = std::floor(start);
  end = std::floor(end);
  // A difference of exactly 100 passes, 101 is refused. A reversed range gives a negative
  // difference, passes here and is caught by the next check.
  if (end - start > kDayRecordMaxSpan) {
    m_ui.Warn(Gbk("起止日期请不要超过100天！"), caption);
    return false;
  }
  if (end < start) {
    m_ui.Warn(Gbk("截止日期不能小于开始日期！"), caption);
    return false;
  }
  // Only completed days are read; a clock that cannot be read counts as day
  // 0, so nothing is read then.
  TDateTime clock = 0;
  if (m_collector->GetDateTime(clock) != 0) clock = 0;
  // Today is refused as well: with the clock at 45000.6 the last day that can be read is 44999.
  if (end >= std::floor(clock)) {
    m_ui.Warn(Gbk("截止日期不能大于或等于当前日期！"), caption);
    return false;
  }
  m_days = TDayDatas{};
  const int status = m_collector->GetDayRecord(start, end, m_days);
  if (status != 0) {
    std::string text;
    GetErrMsg(status, text);
    m_ui.Warn(text, caption);
    return false;
  }
  std::vector<DayRecordRow> rows;
  rows.reserve(m_days.Items.size());
  for (const TDayRecord& day : m_days.Items) {
    DayRecordRow row;
    row.day = IsoDay(day.DayDate);
    row.invoiceNum = WholeOrZero(day.InvoiceNum);
    row.retreatNum = day.RetreatNum;
    row.invalidNum = day.InvalidNum;
    row.eleWrite = day.EleWrite;
    // The arrays run in parallel: position i of both amounts belongs to the tax item at position
    // i, so an empty entry is skipped as a whole.
    for (size_t i = 0; i < day.TaxItemIndex.size(); ++i) {
      const std::optional<CardTaxIndex> index = CardTaxIndex::FromNumber(day.TaxItemIndex[i]);
      if (!index || index->Byte() == 0) continue;  // an empty entry
      row.items.push_back({day.TaxItemIndex[i], m_store.TaxItemName(index->CardText()),
                           WholeOrZero(day.InvoiceMoney[i]), WholeOrZero(day.RetreatMoney[i])});
    }
    rows.push_back(std::move(row));
  }
  if (const int rc = m_store.ReplaceDays(rows); rc != 0) {
    m_ui.Warn(Gbk("数据保存失败！") + "\r" + m_dm.ADOConnect().LastError().text, caption);
    return false;
  }
  return true;
}

int DayRecordFlow::ListDays(std::vector<DayRecordRow>& days) { return m_store.ListDays(days); }

RecordTable DayRecordFlow::DaysTable(const std::vector<DayRecordRow>& days) {
  RecordTable table;
  table.columns = GridFields(DayGridColumns());
  for (const auto& d : days) {
    // Cells are matched to the columns by position, so a change in DayGridColumns needs the same
    // change in this order.
    table.rows.push_back({d.day, std::to_string(d.invoiceNum), d.retreatNum, d.invalidNum, d.eleWrite});
  }
  return table;
}

RecordTable DayRecordFlow::ItemsTable(const DayRecordRow& day) {
  RecordTable table;
  table.columns = GridFields(DayItemGridColumns());
  for (const auto& item : day.items) {
    // The day is repeated on each item's row; amounts are held in fen, so 12345 shows as 123.45.
    table.rows.push_back({day.day, ShownTaxIndex(item.taxItemIndex), item.itemName, FenText(item.invoiceMoneyFen),
                          FenText(item.retreatMoneyFen)});
  }
  return table;
}

int DayRecordFlow::DayReport(TDateTime start, TDateTime end, const std::string& printDateGbk,
                             print::ReportLayout& layout) {
  std::vector<DayRecordRow> days;
  // The upper bound handed over is the day after `end`; flooring first keeps a time of day out of
  // it, so 45000.5 gives 45001.
  const int rc = m_store.DaysInRange(IsoDay(start), IsoDay(std::floor(end) + 1), days);
  // A negative result leaves `layout` untouched; zero or more goes on to build the report and is
  // handed back.
  if (rc < 0) return rc;
  const auto& mac = m_state.taxpayer.CurrUserMacTime;
  layout = BuildDayReport(
      {mac.TaxNo, mac.CompName, mac.MacNo},
      print::DateRangeText(base::time::DateText(std::floor(start)), base::time::DateText(std::floor(end))), days,
      printDateGbk);
  return rc;
}

void DayRecordFlow::Print(TDateTime start, TDateTime end) {
  if (!m_state.taxpayer.ReaderOpened || !m_state.taxpayer.ReaderLinked) {
    m_ui.Warn(Gbk("串口尚未初始化或未联机，请先打开串口！"), Gbk("温馨提示"));
    return;
  }
  // DayReport takes the heading's tax number, company and machine number from the session state,
  // so this load has to come first. When it fails, printing ends without a message from here.
  if (!m_session.LoadUserMacInfo()) return;
  print::ReportLayout layout;
  if (DayReport(start, end, base::time::DateText(base::time::TodayLocal()), layout) < 0) {
    m_ui.Warn(m_dm.ADOConnect().LastError().text);
    return;
  }
  m_ui.ShowReport(layout, "TFrm_PrtDayDtl", Gbk("日交易报表"));
}

}  // namespace desk
