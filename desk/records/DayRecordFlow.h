#pragma once

#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/SessionState.h"
#include "data/RecordGrids.h"
#include "records/RecordColumns.h"
#include "data/RecordStore.h"
#include "records/RecordTable.h"
#include "records/RecordsCollector.h"
#include "records/RecordsUi.h"

// The day records without their widgets: reading the collector's records of
// completed days into day_record and day_record_dtl, listing them, and the
// day transaction report of a range. The form is records/ui/FrmDayRecord.
namespace desk {

class CollectorSession;
class TDm_Tax;

// The longest span a read may cover, in days after its start.
constexpr int kDayRecordMaxSpan = 100;

class DayRecordFlow {
 public:
  // Over the link library's collector unless `collector` is given.
  DayRecordFlow(TDm_Tax& dm, SessionState& state, CollectorSession& session, RecordsUi& ui,
                RecordsCollector* collector = nullptr);

  // Reads the days from `start` to `end` (whole days) and stores them, each
  // day replacing what was stored for it, in one transaction. Shows its
  // refusals and failures; true when days were stored.
  bool Read(TDateTime start, TDateTime end);
  // Every stored day, newest first, with its items.
  int ListDays(std::vector<DayRecordRow>& days);
  // The grid of the days and the grid of one day's items: their columns and
  // the rows to show under them, amounts in yuan with two decimals.
  static std::vector<RecordColumn> DayColumns() { return RecordColumnsOf(DayGridColumns()); }
  static RecordTable DaysTable(const std::vector<DayRecordRow>& days);
  static std::vector<RecordColumn> ItemColumns() { return RecordColumnsOf(DayItemGridColumns()); }
  static RecordTable ItemsTable(const DayRecordRow& day);
  // The day transaction report of the stored days of the range, in its
  // preview.
  void Print(TDateTime start, TDateTime end);
  // The same report as a layout, for the preview and its tests.
  int DayReport(TDateTime start, TDateTime end, const std::string& printDateGbk, print::ReportLayout& layout);

 private:
  TDm_Tax& m_dm;
  SessionState& m_state;
  CollectorSession& m_session;
  RecordsUi& m_ui;
  GivenOrOwn<RecordsCollector> m_collector;  // the link library's unless one was given
  RecordStore m_store;
  TDayDatas m_days;
};

}  // namespace desk
