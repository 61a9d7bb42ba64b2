/*
 * Saves and reads back tax declarations with their tax-item lines, and works out the invoice sums
 * of one sub-account. Each Replace method deletes a declaration's head and lines and inserts the
 * new ones inside one transaction, which only the closing Commit completes. The report readers
 * load the head rows first and then call ReadLines for each, using the head's key. SumSubAccount
 * reads the invoices before their lines, because it must know the voided numbers before it can add
 * amounts.
 */
#include "data/DeclareStore.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <tuple>

namespace desk {
namespace {

// The tax-item lines a query of index, name and two amounts gives.
int ReadLines(db::Database& conn, const char* sql, const db::Params& params, std::vector<DeclareTaxLine>& out) {
  // Lines are added to `out` without clearing it, and the count returned is its whole size; the
  // callers pass the empty list of a fresh row. Columns are read by position, so each query must
  // keep the order index, name, invoice amount, retreat amount.
  db::RowSet lines;
  if (const int rc = conn.Query(sql, params, lines); rc < 0) return rc;
  for (size_t k = 0; k < lines.RowCount(); ++k) {
    out.push_back({db::AsText(lines.At(k, size_t{0})), db::AsText(lines.At(k, size_t{1})),
                   db::AsInt(lines.At(k, size_t{2})), db::AsInt(lines.At(k, size_t{3}))});
  }
  return static_cast<int>(out.size());
}

}  // namespace

std::string NextIsoDay(const std::string& isoDate) {
  int y = 0, m = 0, d = 0;
  // Only the first ten characters matter, so a text with a time after the date is accepted too.
  if (isoDate.size() < 10 || std::sscanf(isoDate.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) return {};
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  // A noon in UTC is a whole multiple of 43200 seconds, so a -1 from timegm below can only mean
  // failure and never a real date.
  t.tm_hour = 12;
  std::tm check = t;
  // timegm moves an impossible date forward instead of refusing it: 2023-02-30 becomes 2 March,
  // and day 2 no longer equals 30. The test runs on a copy so that `t` keeps the parsed values.
  if (timegm(&check) == -1 || check.tm_mday != d || check.tm_mon != m - 1) return {};
  t.tm_mday += 1;
  // Called for its side effect of normalising `t`: 31 December plus one is day 32, which becomes 1
  // January of the next year.
  timegm(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return text;
}

int DeclareStore::ReplacePeriodReport(const PeriodReportRow& row) {
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  // An inactive transaction whose status is still kDbOk would read as success to the caller, so it
  // is answered as kDbError.
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  // The dates are stored as given, but ReadPeriodReports looks up lines by dates cut to ten
  // characters. They must therefore come as plain "yyyy-mm-dd".
  const db::Params period{row.BeginDate, row.EndDate};
  // Deleting nothing is no error, so a period saved for the first time passes here as well. Each
  // early return from here on skips Commit.
  if (const int rc = conn.Exec("Delete From ReportTax Where Begin_Date = ? And End_Date = ?", period); rc < 0)
    return rc;
  if (const int rc = conn.Exec("Delete From ReportTax_Dtl Where Begin_Date = ? And End_Date = ?", period); rc < 0)
    return rc;
  if (const int rc = conn.Exec("Insert Into ReportTax (Begin_Date, End_Date, InvoiceNum, RetreatNum, InvalidNum, "
                               "InvoiceMoney, RetreatMoney, Status) Values (?, ?, ?, ?, ?, ?, ?, ?)",
                               {row.BeginDate, row.EndDate, row.InvoiceNum, row.RetreatNum, row.InvalidNum,
                                row.InvoiceMoneyFen, row.RetreatMoneyFen, row.Status});
      rc < 0)
    return rc;
  // Lines go in one by one in the caller's order, which the reader gets back by sorting on rowid.
  for (const DeclareTaxLine& line : row.lines) {
    if (const int rc = conn.Exec("Insert Into ReportTax_Dtl (Begin_Date, End_Date, TaxItemIndex, ItemCName, "
                                 "InvoiceMoney, RetreatMoney) Values (?, ?, ?, ?, ?, ?)",
                                 {row.BeginDate, row.EndDate, line.TaxItemIndex, line.ItemCName, line.InvoiceMoneyFen,
                                  line.RetreatMoneyFen});
        rc < 0)
      return rc;
  }
  return tx.Commit();
}

// `where` is pasted into the SQL, so it must be fixed text with its values in `params`; an empty
// one selects every period. Sorting the dates as text gives calendar order because they are ISO
// texts.
int DeclareStore::ReadPeriodReports(const char* where, const db::Params& params, std::vector<PeriodReportRow>& rows) {
  rows.clear();
  db::Database& conn = m_dm.ADOConnect();
  db::RowSet set;
  const std::string sql = std::string(
                              "Select Begin_Date, End_Date, InvoiceNum, RetreatNum, InvalidNum, InvoiceMoney, "
                              "RetreatMoney, Status From ReportTax ") +
                          where + " Order By Begin_Date, End_Date";
  if (const int rc = conn.Query(sql, params, set); rc < 0) return rc;
  for (size_t r = 0; r < set.RowCount(); ++r) {
    PeriodReportRow row;
    // Cutting to ten characters drops a time part, if the column holds one.
    row.BeginDate = db::AsText(set.At(r, size_t{0})).substr(0, 10);
    row.EndDate = db::AsText(set.At(r, size_t{1})).substr(0, 10);
    row.InvoiceNum = db::AsInt(set.At(r, size_t{2}));
    row.RetreatNum = db::AsInt(set.At(r, size_t{3}));
    row.InvalidNum = db::AsInt(set.At(r, size_t{4}));
    row.InvoiceMoneyFen = db::AsInt(set.At(r, size_t{5}));
    row.RetreatMoneyFen = db::AsInt(set.At(r, size_t{6}));
    row.Status = db::AsInt(set.At(r, size_t{7}));
    // One further query runs per report. If it fails, `rows` keeps the reports finished so far, so
    // a caller must test the status before using them.
    if (const int rc = ReadLines(conn,
                                 "Select TaxItemIndex, ItemCName, InvoiceMoney, RetreatMoney From ReportTax_Dtl "
                                 "Where Begin_Date = ? And End_Date = ? Order By rowid",
                                 {row.BeginDate, row.EndDate}, row.lines);
        rc < 0)
      return rc;
    rows.push_back(std::move(row));
  }
  return static_cast<int>(rows.size());
}

int DeclareStore::ListPeriodReports(std::vector<PeriodReportRow>& rows) { return ReadPeriodReports("", {}, rows); }

// The end date is compared as stored, so `endDate` must have the same form as the saved text.
int DeclareStore::PeriodReportsEndingOn(const std::string& endDate, std::vector<PeriodReportRow>& rows) {
  return ReadPeriodReports("Where End_Date = ?", {endDate}, rows);
}

int DeclareStore::ListDeclarePeriods(std::vector<DeclarePeriodRow>& rows) {
  rows.clear();
  db::RowSet set;
  if (const int rc =
          m_dm.ADOConnect().Query("Select StartDate, endDate, DeclareTaxNo From Tax_Date Order By rowid", {}, set);
      rc < 0)
    return rc;
  for (size_t r = 0; r < set.RowCount(); ++r) {
    // The two dates are cut to the day; the declaration number is taken whole.
    rows.push_back({db::AsText(set.At(r, size_t{0})).substr(0, 10), db::AsText(set.At(r, size_t{1})).substr(0, 10),
                    db::AsText(set.At(r, size_t{2}))});
  }
  return static_cast<int>(rows.size());
}

int DeclareStore::AddDeclarePeriod(const DeclarePeriodRow& row) {
  const int rc = m_dm.ADOConnect().Exec("Insert Into Tax_Date (StartDate, endDate, DeclareTaxNo) Values (?, ?, ?)",
                                        {row.StartDate, row.EndDate, row.DeclareTaxNo});
  // Exec answers a row count on success, which is turned into kDbOk here. AddSubAccount does the
  // same.
  return rc < 0 ? rc : db::kDbOk;
}

int DeclareStore::ListSubAccounts(std::vector<std::string>& numbers) {
  numbers.clear();
  db::RowSet set;
  if (const int rc = m_dm.ADOConnect().Query("Select UserDtlNO From User_DTL Order By rowid", {}, set); rc < 0)
    return rc;
  for (size_t r = 0; r < set.RowCount(); ++r) numbers.push_back(db::AsText(set.At(r, size_t{0})));
  return static_cast<int>(numbers.size());
}

int DeclareStore::AddSubAccount(const std::string& number) {
  const int rc = m_dm.ADOConnect().Exec("Insert Into User_DTL (UserDtlNO) Values (?)", {number});
  return rc < 0 ? rc : db::kDbOk;
}

int DeclareStore::SumSubAccount(const std::string& subAccount, const std::string& beginDate, const std::string& endDate,
                                SubAccountSums& sums) {
  // Cleared first, so a refused date or a failed first query leaves zero sums and not those of an
  // earlier call.
  sums = {};
  // The range ends before the following day, so that invoices with a time on the last day count.
  // For an end of 2024-01-31 the limit is 2024-02-01, and "2024-01-31 23:10:00" sorts below it.
  const std::string after = NextIsoDay(endDate);
  // The end date has been parsed by NextIsoDay, while the begin date is tested for length only.
  // Either failure returns before any query.
  if (after.empty() || beginDate.size() < 10) return db::kDbAborted;
  db::Database& conn = m_dm.ADOConnect();
  // Both queries below bind these three values in this order, so they cover the same invoices.
  const db::Params range{subAccount, beginDate.substr(0, 10), after};
  db::RowSet set;
  if (const int rc = conn.Query("Select Inv_No, Invoice_NO, Invoice_Type From Invoice Where UserDTLNO = ? And "
                                "Invoice_Date >= ? And Invoice_Date < ?",
                                range, set);
      rc < 0)
    return rc;
  // An invoice is its code and number; its rows by type.
  std::map<std::pair<std::string, std::string>, std::set<int64_t>> types;
  for (size_t r = 0; r < set.RowCount(); ++r) {
    // The set holds each type once, so repeated rows of one type under the same number do not
    // raise the counts.
    types[{db::AsText(set.At(r, size_t{0})), db::AsText(set.At(r, size_t{1}))}].insert(db::AsInt(set.At(r, size_t{2})));
  }
  std::set<std::pair<std::string, std::string>> voided;
  for (const auto& [key, kinds] : types) {
    // Type 3 overrides the others: a number with types 1 and 3 adds one void and nothing else. A
    // number with types 1 and 2 adds one to both the normal and the red count.
    if (kinds.count(3)) {
      ++sums.voidCount;
      voided.insert(key);
    } else {
      if (kinds.count(1)) ++sums.normalCount;
      if (kinds.count(2)) ++sums.redCount;
    }
  }
  // The join includes the type, so lines of a red row are not paired with the normal row of the
  // same number.
  db::RowSet lines;
  if (const int rc = conn.Query(
          "Select i.Inv_No, i.Invoice_NO, i.Invoice_Type, d.ItemTaxIndex, d.Item_Money From Invoice i Join Invoice_Dtl "
          "d On d.Inv_No = i.Inv_No And d.Invoice_NO = i.Invoice_NO And d.Invoice_Type = i.Invoice_Type Where "
          "i.UserDTLNO = ? And i.Invoice_Date >= ? And i.Invoice_Date < ? And i.Invoice_Type In (1, 2)",
          range, lines);
      rc < 0)
    return rc;
  std::map<std::pair<std::string, int>, int64_t> byItem;
  // The map sorts by key, so this list remembers the order in which the keys first appeared, and
  // the items are given out in it.
  std::vector<std::pair<std::string, int>> order;
  for (size_t r = 0; r < lines.RowCount(); ++r) {
    // The query leaves out void rows but not the type 1 or 2 rows sharing a voided number; their
    // lines are dropped here.
    if (voided.count({db::AsText(lines.At(r, size_t{0})), db::AsText(lines.At(r, size_t{1}))})) continue;
    const std::pair<std::string, int> key{db::AsText(lines.At(r, size_t{3})),
                                          static_cast<int>(db::AsInt(lines.At(r, size_t{2})))};
    if (!byItem.count(key)) order.push_back(key);
    // A new key starts at 0. Types are summed apart: for one item, type 1 lines of 10000 and 2500
    // give 12500, and a type 2 line of -3000 stays in its own entry.
    byItem[key] += db::AsInt(lines.At(r, size_t{4}));
  }
  for (const auto& key : order) sums.items.push_back({key.first, key.second, byItem[key]});
  return db::kDbOk;
}

int DeclareStore::ReplaceSubAccountReport(const SubAccountReportRow& row) {
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  // The sub-account is part of the key, so declarations of other sub-accounts for the same dates
  // stay.
  const db::Params key{row.UserDtlNo, row.BeginDate, row.EndDate};
  if (const int rc = conn.Exec("Delete From UserDtlRpt Where UserDTLNO = ? And Begin_Date = ? And End_Date = ?", key);
      rc < 0)
    return rc;
  // The lines have their own delete; without it the old lines would appear beside the new ones
  // under the same key.
  if (const int rc =
          conn.Exec("Delete From UserDtlRptDtl Where UserDTLNO = ? And Begin_Date = ? And End_Date = ?", key);
      rc < 0)
    return rc;
  if (const int rc = conn.Exec("Insert Into UserDtlRpt (UserDTLNO, Begin_Date, End_Date, InvoiceNum, RetreatNum, "
                               "InvalidNum, InvoiceMoney, RetreatMoney, EleWrite) Values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               {row.UserDtlNo, row.BeginDate, row.EndDate, row.InvoiceNum, row.RetreatNum,
                                row.InvalidNum, row.InvoiceMoneyFen, row.RetreatMoneyFen, row.EleWrite});
      rc < 0)
    return rc;
  for (const DeclareTaxLine& line : row.lines) {
    if (const int rc = conn.Exec("Insert Into UserDtlRptDtl (UserDTLNO, Begin_Date, End_Date, TaxItemIndex, "
                                 "ItemCName, InvoiceMoney, RetreatMoney) Values (?, ?, ?, ?, ?, ?, ?)",
                                 {row.UserDtlNo, row.BeginDate, row.EndDate, line.TaxItemIndex, line.ItemCName,
                                  line.InvoiceMoneyFen, line.RetreatMoneyFen});
        rc < 0)
      return rc;
  }
  return tx.Commit();
}

int DeclareStore::ListSubAccountReports(std::vector<SubAccountReportRow>& rows) {
  rows.clear();
  db::Database& conn = m_dm.ADOConnect();
  db::RowSet set;
  if (const int rc = conn.Query("Select UserDTLNO, Begin_Date, End_Date, InvoiceNum, RetreatNum, InvalidNum, "
                                "InvoiceMoney, RetreatMoney, EleWrite From UserDtlRpt Order By rowid",
                                {}, set);
      rc < 0)
    return rc;
  for (size_t r = 0; r < set.RowCount(); ++r) {
    SubAccountReportRow row;
    row.UserDtlNo = db::AsText(set.At(r, size_t{0}));
    row.BeginDate = db::AsText(set.At(r, size_t{1})).substr(0, 10);
    row.EndDate = db::AsText(set.At(r, size_t{2})).substr(0, 10);
    // The three counts are texts in this row type, unlike the integers of PeriodReportRow, and are
    // passed on without parsing.
    row.InvoiceNum = db::AsText(set.At(r, size_t{3}));
    row.RetreatNum = db::AsText(set.At(r, size_t{4}));
    row.InvalidNum = db::AsText(set.At(r, size_t{5}));
    row.InvoiceMoneyFen = db::AsInt(set.At(r, size_t{6}));
    row.RetreatMoneyFen = db::AsInt(set.At(r, size_t{7}));
    row.EleWrite = db::AsText(set.At(r, size_t{8}));
    // The lines are found by the cut dates, so the saved ones must be plain ten-character days
    // here too. A failure leaves the earlier reports in `rows`.
    if (const int rc = ReadLines(conn,
                                 "Select TaxItemIndex, ItemCName, InvoiceMoney, RetreatMoney From UserDtlRptDtl "
                                 "Where UserDTLNO = ? And Begin_Date = ? And End_Date = ? Order By rowid",
                                 {row.UserDtlNo, row.BeginDate, row.EndDate}, row.lines);
        rc < 0)
      return rc;
    rows.push_back(std::move(row));
  }
  return static_cast<int>(rows.size());
}

}  // namespace desk
