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

// The roll usage query and the sales queries without their widgets. The
// forms are records/ui/FrmQueryInvoice and records/ui/FrmQuerySales.
namespace desk {

class TDm_Tax;

// "发票卷使用数据查询": the usage totals of one roll from the collector,
// kept once the roll is used up.
class QueryInvoiceFlow {
 public:
  // Over the link library's collector unless `collector` is given.
  QueryInvoiceFlow(TDm_Tax& dm, SessionState& state, RecordsUi& ui, RecordsCollector* collector = nullptr)
      : m_dm(dm), m_state(state), m_ui(ui), m_collector(collector) {}

  // The first number padded with "0" to 8 digits (empty stays empty).
  static std::string NormaliseBeginNo(const std::string& text);
  // The code padded to 12 digits; a text that is no whole number is warned
  // about ("请输入正确的发票代码！") and padded all the same.
  std::string NormaliseInvCode(const std::string& text);

  enum class Outcome { Refused, RefusedAtBeginNo, NotUsed, NotUsedUp, Stored, Failed };
  // Reads the totals of the roll given by its first number and code, and
  // stores them when the roll is used up. Shows every message itself;
  // RefusedAtBeginNo asks the form to focus the first-number edit.
  Outcome ReadRoll(const std::string& beginNoText, const std::string& invCodeText);

  // Every stored roll total, newest first.
  int ListTotals(RecordTable& table);
  // The columns of the totals' grid.
  static std::vector<RecordColumn> Columns() { return RecordColumnsOf(RollTotalGridColumns()); }

 private:
  TDm_Tax& m_dm;
  SessionState& m_state;
  RecordsUi& m_ui;
  GivenOrOwn<RecordsCollector> m_collector;  // the link library's unless one was given
};

// "部门销售查询" and "商品销售查询": the item lines of this machine's
// invoices of a range of days, totalled by department or by product, and
// the sales report.
class SalesFlow {
 public:
  SalesFlow(TDm_Tax& dm, SessionState& state, RecordsUi& ui, bool isByDepartment)
      : m_dm(dm), m_state(state), m_ui(ui), m_store(dm), m_isByDepartment(isByDepartment) {}

  bool IsByDepartment() const { return m_isByDepartment; }
  // The columns of the sales grid, and the rows queried as its rows: the
  // quantity and amount of a normal row sold, of a red-letter row returned.
  std::vector<RecordColumn> Columns() const { return RecordColumnsOf(SalesGridColumns(m_isByDepartment)); }
  RecordTable SalesTable(const std::vector<SalesRow>& rows) const;
  // The totals of the days from `start` to `end`, the normal and the
  // red-letter row of a number apart. False with "无符合条件的纪录" when
  // there are none.
  bool RunSalesQuery(TDateTime start, TDateTime end, std::vector<SalesRow>& rows);
  // The query, then the report in its preview.
  void Print(TDateTime start, TDateTime end);
  // The report of rows already queried, in its preview.
  void ShowSalesReport(const std::vector<SalesRow>& rows, TDateTime start, TDateTime end);
  // The report of rows already queried.
  print::ReportLayout SalesReport(const std::vector<SalesRow>& rows, TDateTime start, TDateTime end,
                                  const std::string& printDateGbk);

 private:
  TDm_Tax& m_dm;
  SessionState& m_state;
  RecordsUi& m_ui;
  RecordStore m_store;
  bool m_isByDepartment;
};

}  // namespace desk
