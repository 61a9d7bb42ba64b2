/*
 * Fetches a roll's usage totals from the collector and sales totals from the store, and turns them
 * into messages, table rows or a report. ReadRoll checks the session's link flags and the typed
 * values, asks the collector, and writes a row to the roll store only when the roll is used up;
 * ListTotals lists what was stored. For sales, RunSalesQuery fills a list of rows that SalesTable,
 * SalesReport and ShowSalesReport take as given, so the query has to come first. The session state
 * supplies the machine number and the taxpayer's name and number.
 */
#include "records/QueryFlows.h"

#include <cmath>
#include <cstdio>

#include "time/DateTime.h"
#include "core/ErrMsg.h"
#include "data/RollStore.h"
#include "data/dmMain.h"
#include "print/ReportFrame.h"
#include "records/RecordDates.h"
#include "records/RecordDtlFlow.h"
#include "records/RecordReports.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using base::text::Gbk;

// A text that does not parse counts as 0 instead of stopping the caller, so the sums in ReadRoll
// cannot tell it from a real zero.
long long NumberOrZero(const std::string& text) {
  long long v = 0;
  return base::text::ParseWholeNumber(base::text::TrimBlanks(text), v) ? v : 0;
}

}  // namespace

std::string QueryInvoiceFlow::NormaliseBeginNo(const std::string& text) {
  return text.empty() ? text : base::text::PadStr(text, "0", "L", 8);
}

std::string QueryInvoiceFlow::NormaliseInvCode(const std::string& text) {
  if (text.empty()) return text;
  long long v = 0;
  if (!base::text::ParseWholeNumber(text, v)) m_ui.Warn(Gbk("请输入正确的发票代码！"), Gbk("温馨提示"));
  return base::text::PadStr(text, "0", "L", 12);
}

QueryInvoiceFlow::Outcome QueryInvoiceFlow::ReadRoll(const std::string& beginNoText, const std::string& invCodeText) {
  // The scope object lives until the method returns, so it also covers the messages of the early
  // returns.
  BusyScope busy(m_ui);
  if (!m_state.taxpayer.ReaderOpened || !m_state.taxpayer.ReaderLinked) {
    m_ui.Warn(Gbk("串口尚未初始化或未联机，请先打开串口！"), Gbk("温馨提示"));
    return Outcome::Refused;
  }
  const std::string beginNo = base::text::TrimBlanks(beginNoText);
  if (beginNo.empty()) {
    m_ui.Warn(Gbk("请输入发票卷开始号码！"), Gbk("温馨提示"));
    return Outcome::RefusedAtBeginNo;
  }
  long long first = 0;
  // The parsed value serves this check only; the collector is sent the trimmed text as typed.
  if (!base::text::ParseWholeNumber(beginNo, first) || first <= 0) {
    m_ui.Warn(Gbk("发票号码必须大于0"), Gbk("警告框"));
    return Outcome::RefusedAtBeginNo;
  }
  // The workstation keeps the last 12 digits of a roll code; a code typed
  // whole (20 digits) is sent as those.
  std::string code = base::text::PadStr(base::text::TrimBlanks(invCodeText), "0", "L", 12);
  code = base::text::LastTwelve(code);
  TInvTotData totals;
  const int status = m_collector->GetInvTotalData(beginNo, code, totals);
  if (status != 0) {
    std::string text;
    GetErrMsg(status, text);
    m_ui.Warn(text, Gbk("警告框"));
    return Outcome::Failed;
  }
  // Returned and invalid invoices take up numbers of the roll too, so all three counts are added.
  const long long used =
      NumberOrZero(totals.InvoiceNum) + NumberOrZero(totals.RetreatNum) + NumberOrZero(totals.InvalidNum);
  if (totals.BeginDate == 0 || totals.EndDate == 0 || used < 1) {
    m_ui.Inform(Gbk("本卷发票尚未使用！"), Gbk("温馨提示"));
    return Outcome::NotUsed;
  }
  // Both end numbers belong to the roll, hence the + 1: a roll from 1 to 100 holds 100 numbers, so
  // 99 used ends here and 100 goes on to be stored.
  if (used < NumberOrZero(totals.EndNo) - NumberOrZero(totals.BeginNo) + 1) {
    m_ui.Inform(Gbk("本卷发票尚未使用完毕！"), Gbk("温馨提示"));
    return Outcome::NotUsedUp;
  }
  RollStore::Totals row;
  row.Invoice_No = base::text::LastTwelve(totals.InvCode);
  row.Inv_Begin_NO = base::text::PadStr(totals.BeginNo, "0", "L", 8);
  row.Inv_End_NO = base::text::PadStr(totals.EndNo, "0", "L", 8);
  row.Begin_Date = IsoDay(totals.BeginDate);
  row.End_Date = IsoDay(totals.EndDate);
  // The counts are kept as the collector's text, while the amounts below are parsed into whole
  // fen.
  row.InvoiceNum = totals.InvoiceNum;
  row.RetreatNum = totals.RetreatNum;
  row.InvalidNum = totals.InvalidNum;
  row.InvoiceMoneyFen = NumberOrZero(totals.InvoiceMoney);
  row.RetreatMoneyFen = NumberOrZero(totals.RetreatMoney);
  if (RollStore(m_dm.ADOConnect()).ReplaceTotals(row) != db::kDbOk) {
    m_ui.Warn(Gbk("发票卷汇总数据保存失败！") + "\r" + m_dm.ADOConnect().LastError().text, Gbk("警告框"));
    return Outcome::Failed;
  }
  m_ui.Inform(Gbk("本卷发票汇总数据读取成功！"), Gbk("温馨提示"));
  return Outcome::Stored;
}

int QueryInvoiceFlow::ListTotals(RecordTable& table) {
  // Emptied first, so a failed query leaves the caller no rows of an earlier listing.
  table = {};
  db::RowSet rows;
  const int rc = RecordStore(m_dm).ListRollTotals(rows);
  if (rc < 0) return rc;
  table.columns = rows.Columns();
  table.rows = RollTotalTexts(rows);
  return rc;
}

RecordTable SalesFlow::SalesTable(const std::vector<SalesRow>& rows) const {
  RecordTable table;
  table.columns = GridFields(SalesGridColumns(m_isByDepartment));
  for (const SalesRow& r : rows) {
    const std::string qty = QuantityText(r.quantity);
    // The cells follow the order of the grid's columns. A red row of 500 fen gets "0" and "0.00"
    // in the sold cells, and its quantity and 5.00 in the returned ones.
    const std::string money = FenText(r.moneyFen);
    table.rows.push_back({r.number, r.name, InvoiceKindText(r.isRed ? 2 : 1), r.isRed ? "0" : qty,
                          r.isRed ? "0.00" : money, r.isRed ? qty : "0", r.isRed ? money : "0.00"});
  }
  return table;
}

bool SalesFlow::RunSalesQuery(TDateTime start, TDateTime end, std::vector<SalesRow>& rows) {
  BusyScope busy(m_ui);
  const std::string from = IsoDay(start);
  // The end goes over as the day after the last day: a range ending on the 5th at 14:30 is passed
  // as the 6th.
  const std::string to = IsoDay(std::floor(end) + 1);
  const std::string& macNo = m_state.taxpayer.MachineNo;
  const int rc = m_isByDepartment ? m_store.SalesByDepartment(macNo, from, to, rows)
                                  : m_store.SalesByProduct(macNo, from, to, rows);
  if (rc < 0) {
    m_ui.Warn(m_dm.ADOConnect().LastError().text);
    return false;
  }
  // No rows also answers false, so true promises the caller at least one row.
  if (rows.empty()) {
    m_ui.Warn(Gbk("无符合条件的纪录"), Gbk("温馨提示"));
    return false;
  }
  return true;
}

print::ReportLayout SalesFlow::SalesReport(const std::vector<SalesRow>& rows, TDateTime start, TDateTime end,
                                           const std::string& printDateGbk) {
  const auto& mac = m_state.taxpayer.CurrUserMacTime;
  // Rows are merged here and not in the query, which leaves the caller's list as queried for the
  // grid. The range text names the real last day, without the extra day of the query.
  return BuildSalesReport(
      {mac.TaxNo, mac.CompName, m_state.taxpayer.MachineNo},
      print::DateRangeText(base::time::DateText(std::floor(start)), base::time::DateText(std::floor(end))),
      m_isByDepartment, MergeSalesRows(rows), printDateGbk);
}

void SalesFlow::Print(TDateTime start, TDateTime end) {
  std::vector<SalesRow> rows;
  // RunSalesQuery has already told the user why there is nothing to print.
  if (!RunSalesQuery(start, end, rows)) return;
  ShowSalesReport(rows, start, end);
}

void SalesFlow::ShowSalesReport(const std::vector<SalesRow>& rows, TDateTime start, TDateTime end) {
  m_ui.ShowReport(SalesReport(rows, start, end, base::time::DateText(base::time::TodayLocal())), "TFrm_PrtPLUSale",
                  Gbk(m_isByDepartment ? "部门销售报表" : "商品销售报表"));
}

}  // namespace desk
