/*
 * Reads and rewrites the stored invoices, their lines, the day records and the sales sums through
 * SQL on the data module's connections. Reading methods run a query, turn each row into a plain
 * struct and pass a negative database status straight back. Writing methods that need several
 * statements hold them in one transaction and commit last, so an early return leaves nothing
 * committed. Invoices are matched throughout by code, number and kind together. One invoice at a
 * time can be copied into the staging tables with StageInvoice; the staged-row methods then read
 * or alter that copy and leave the stored invoice alone.
 */
#include "data/RecordStore.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>
#include <utility>

#include "core/InvoiceKind.h"
#include "core/TradeTypeProfile.h"
#include "time/DateTime.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using base::text::Gbk;

// The fixed widths make text order equal time order, which the date comparisons in the SQL rely
// on. Hour 9 has to become "09", or it would sort after "10".
std::string IsoSeconds(TDateTime t) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  base::time::DecodeDate(t, y, mo, d);
  base::time::DecodeTime(t, h, mi, s);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return text;
}

using KeyTuple = std::tuple<std::string, std::string, int64_t>;

// The key an invoice read back is stored under, as the invoice store keys it.
bool KeyOfRecord(const TInvPrtData& r, KeyTuple& key) {
  // Fails when the number or the kind is not a whole number once blanks are trimmed; `key` is then
  // left as it was.
  long long number = 0, kind = 0;
  if (!base::text::ParseWholeNumber(base::text::TrimBlanks(r.InvNo), number) ||
      !base::text::ParseWholeNumber(base::text::TrimBlanks(r.InvKind), kind))
    return false;
  // Going through an integer and back drops the leading zeros the record came with, so "123" and
  // "000123" both end as "00000123" and meet the same stored row.
  key = {base::text::LastTwelve(r.InvCode), base::text::PadStr(std::to_string(number), "0", "L", 8), kind};
  return true;
}

// Where the invoice grids' columns and a list row meet the stored rows:
// lines of an invoice are found by its whole key.
// The columns the stub report prints, of the invoices and of their lines.
constexpr char kStubHeadColumns[] =
    "Select Inv_No, Invoice_NO, Invoice_Type, Invoice_Money, Invoice_Date, Check_Code, Customer, Old_Inv_No "
    "From Invoice";
// Product_NO and Item_Price are not selected, so LineRowAt leaves the product number empty and the
// price 0 in the stub's lines.
constexpr char kStubLineColumns[] =
    "Select d.Inv_No, d.Invoice_NO, d.Invoice_Type, d.Item_NO, d.ItemTaxIndex, d.ItemCName, d.Item_Num, "
    "d.Item_Money From Invoice_Dtl d";

// Ties a line to its invoice by all three key columns. A void row can share code and number with
// the normal row, so joining without the kind would count lines twice. Statements using it must
// name the line table `d`.
constexpr char kLineJoin[] =
    " Join Invoice i On d.Inv_No = i.Inv_No And d.Invoice_NO = i.Invoice_NO And d.Invoice_Type = i.Invoice_Type";

// Both sales queries have to select six columns in this order: number, name, invoice kind,
// quantity, amount, discount flag. They are read by position, so a reordered Select would fill the
// wrong members without an error. Returns the row count or a negative status.
int RunSales(db::Database& conn, const std::string& sql, const db::Params& params, std::vector<SalesRow>& out) {
  out.clear();
  db::RowSet rows;
  const int rc = conn.Query(sql, params, rows);
  if (rc < 0) return rc;
  out.reserve(rows.RowCount());
  for (size_t i = 0; i < rows.RowCount(); ++i) {
    out.push_back(SalesRow{.number = db::AsText(rows.At(i, size_t{0})),
                           .name = db::AsText(rows.At(i, size_t{1})),
                           .isRed = db::AsInt(rows.At(i, size_t{2})) == 2,
                           .quantity = db::AsDouble(rows.At(i, size_t{3})),
                           .moneyFen = db::AsInt(rows.At(i, size_t{4})),
                           .isDiscount = db::AsInt(rows.At(i, size_t{5})) != 0});
  }
  return static_cast<int>(out.size());
}

// A discount row is the one line stored with neither a tax item nor a
// product number: every line of goods was issued under a tax item.
constexpr char kIsDiscountRow[] = "(Coalesce(Trim(d.ItemTaxIndex), '') = '' And Coalesce(Trim(d.Product_NO), '') = '')";

// This machine's normal and red-letter invoices of the range; an invoice
// that also has a void row counts as void and sells nothing.
constexpr char kSalesWhere[] =
    " Where i.MAC_NO = ? And i.Invoice_Date >= ? And i.Invoice_Date < ? And i.Invoice_Type In (1, 2)"
    " And Not Exists (Select 1 From Invoice v Where v.Inv_No = i.Inv_No And v.Invoice_NO = i.Invoice_NO"
    " And v.Invoice_Type = 3)";

}  // namespace

// The result is the number of distinct trade types, 0 for an empty table; on a negative status
// `types` is already cleared.
int RecordStore::StoredTradeTypes(std::vector<int>& types) {
  types.clear();
  db::RowSet rows;
  const int rc = m_dm.ADOConnect().Query("Select Distinct Trade_Type From Invoice Order By Trade_Type", {}, rows);
  if (rc < 0) return rc;
  for (size_t i = 0; i < rows.RowCount(); ++i) types.push_back(static_cast<int>(db::AsInt(rows.At(i, size_t{0}))));
  return static_cast<int>(types.size());
}

namespace {

// Serves both full rows and the stub's short column list. A text column the set lacks gives an
// empty string, while kind and amount are read directly and must be in every query.
RecordInvoiceRow InvoiceRowAt(const db::RowSet& rows, size_t r) {
  const auto text = [&](const char* column) {
    return rows.ColumnIndex(column) >= 0 ? db::AsText(rows.At(r, column)) : std::string();
  };
  RecordInvoiceRow row;
  row.key = {text("Inv_No"), text("Invoice_NO"), static_cast<int>(db::AsInt(rows.At(r, "Invoice_Type")))};
  row.date = text("Invoice_Date");
  row.moneyFen = db::AsInt(rows.At(r, "Invoice_Money"));
  row.checkCode = text("Check_Code");
  row.customer = text("Customer");
  row.oldInvNo = text("Old_Inv_No");
  // The stub query does not select Trade_Type, so its rows end here and the remaining members keep
  // their defaults.
  if (rows.ColumnIndex("Trade_Type") < 0) return row;
  row.tradeType = static_cast<int>(db::AsInt(rows.At(r, "Trade_Type")));
  row.customerId = text("CustomerID");
  row.memo = text("Memo1");
  row.userName = text("UserName");
  row.fromAddr = text("FromAddr");
  row.toAddr = text("ToAddr");
  // A null freight leaves the member at its default, so an invoice without one is not given a
  // converted null.
  if (rows.ColumnIndex("YBF") >= 0 && !db::IsNull(rows.At(r, "YBF"))) row.freightFen = db::AsInt(rows.At(r, "YBF"));
  row.currency = text("BZ");
  row.contractNo = text("HTNo");
  row.contractDay = text("RQ");
  row.tradeMode = text("MYFS");
  // The array counts from 0 and the columns from 1: texts[0] takes String1 and texts[9] takes
  // String10.
  for (size_t i = 0; i < row.texts.size(); ++i) row.texts[i] = text(("String" + std::to_string(i + 1)).c_str());
  return row;
}

RecordLineRow LineRowAt(const db::RowSet& rows, size_t r) {
  const auto text = [&](const char* column) {
    return rows.ColumnIndex(column) >= 0 ? db::AsText(rows.At(r, column)) : std::string();
  };
  const auto number = [&](const char* column) {
    return rows.ColumnIndex(column) >= 0 ? db::AsDouble(rows.At(r, column)) : 0.0;
  };
  RecordLineRow row;
  row.key = {text("Inv_No"), text("Invoice_NO"), static_cast<int>(db::AsInt(rows.At(r, "Invoice_Type")))};
  row.itemNo = db::AsInt(rows.At(r, "Item_NO"));
  row.productNo = text("Product_NO");
  row.itemName = text("ItemCName");
  row.taxItemIndex = text("ItemTaxIndex");
  row.quantity = number("Item_Num");
  // The price is stored as a real number of yuan and has to be converted, 12.5 becoming 1250; the
  // line amount below is already whole fen and is read as it is.
  row.priceFen = rows.ColumnIndex("Item_Price") >= 0 ? db::RealYuanToFen(rows.At(r, "Item_Price")) : 0;
  row.moneyFen = db::AsInt(rows.At(r, "Item_Money"));
  return row;
}

// Takes both query results with their statuses, so the stub methods share one ending. The outputs
// are cleared first: after a failure of either query the caller sees two empty lists, not heads
// without lines.
int ReadHeadsAndLines(int rc, const db::RowSet& headSet, int lrc, const db::RowSet& lineSet,
                      std::vector<RecordInvoiceRow>& heads, std::vector<RecordLineRow>& lines) {
  heads.clear();
  lines.clear();
  if (rc < 0) return rc;
  if (lrc < 0) return lrc;
  for (size_t r = 0; r < headSet.RowCount(); ++r) heads.push_back(InvoiceRowAt(headSet, r));
  for (size_t r = 0; r < lineSet.RowCount(); ++r) lines.push_back(LineRowAt(lineSet, r));
  return rc;
}

}  // namespace

int RecordStore::ListInvoices(int tabTradeType, std::vector<RecordInvoiceRow>& rows) {
  // A family's tab lists its own trade type; the general tab every other.
  const bool isFamily = HasOwnFamily(TradeTypeProfileOf(tabTradeType).family);
  std::string where = "Trade_Type = ?";
  db::Params params{static_cast<int64_t>(tabTradeType)};
  if (!isFamily) {
    where = "Trade_Type Not In (";
    // Drops the single parameter set above, since the list needs one parameter per excluded type.
    // It also makes the empty check below mark the first placeholder: three types give "Trade_Type
    // Not In (?, ?, ?)".
    params.clear();
    for (const int type : OwnFamilyTradeTypes()) {
      where += params.empty() ? "?" : ", ?";
      params.push_back(static_cast<int64_t>(type));
    }
    where += ")";
  }
  db::RowSet set;
  rows.clear();
  const int rc = m_dm.ADOConnect().Query(
      "Select * From Invoice Where " + where + " Order By Inv_No, Invoice_NO, Invoice_Type", params, set);
  if (rc < 0) return rc;
  for (size_t r = 0; r < set.RowCount(); ++r) rows.push_back(InvoiceRowAt(set, r));
  return rc;
}

// The whole key is needed, because a normal and a void record may share code and number. Rows come
// in item order, and `rows` is empty after a failure.
int RecordStore::ListLines(const InvoiceKey& key, std::vector<RecordLineRow>& rows) {
  db::RowSet set;
  rows.clear();
  const int rc = m_dm.ADOConnect().Query(
      "Select * From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ? And Invoice_Type = ? Order By Item_NO",
      {key.invCode, key.invNo, static_cast<int64_t>(key.kind)}, set);
  if (rc < 0) return rc;
  for (size_t r = 0; r < set.RowCount(); ++r) rows.push_back(LineRowAt(set, r));
  return rc;
}

// Runs the same replacement on the main database and then on the backup, each in its own
// transaction. The main one is already committed when the backup starts, so a backup failure is
// reported while the main database keeps the new rows. An empty list returns 0 at once, as there
// is no window to work out.
int RecordStore::ReplaceDateWindow(TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar* bar,
                                   std::string& errorText) {
  errorText.clear();
  if (list.Items.empty()) return 0;
  int rc = ReplaceWindowIn(false, list, issuer, bar, errorText);
  if (rc != 0) return rc;
  // No progress bar on this pass; the caller's bar follows the main database alone.
  rc = ReplaceWindowIn(true, list, issuer, nullptr, errorText);
  if (rc != 0) errorText = Gbk("备份数据库: ") + errorText;
  return rc;
}

// Drops stored invoices of the window that the list no longer has, then saves the list, all before
// one commit. `list` must not be empty, because the earliest and latest items are dereferenced;
// ReplaceDateWindow sees to that.
int RecordStore::ReplaceWindowIn(bool isBackup, TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar* bar,
                                 std::string& errorText) {
  db::Database& conn = isBackup ? m_dm.BkConnection() : m_dm.ADOConnect();
  if (!conn.IsOpen()) {
    errorText = Gbk("备份数据库未连接");
    return isBackup ? kStoreNoBackup : db::kDbNotOpen;
  }
  // The collector answers in its own order; the window is what it covers.
  const auto [earliest, latest] =
      std::minmax_element(list.Items.begin(), list.Items.end(),
                          [](const TInvPrtData& a, const TInvPrtData& b) { return a.InvDateTime < b.InvDateTime; });
  const std::string from = IsoSeconds(earliest->InvDateTime);
  const std::string to = IsoSeconds(latest->InvDateTime);
  std::set<KeyTuple> read;
  // The collector answers a voided invoice with its void record alone; the
  // invoice's normal row, stored when it was issued, keeps its lines and
  // amount beside the void row.
  std::set<std::pair<std::string, std::string>> voided;
  for (const TInvPrtData& r : list.Items) {
    KeyTuple key;
    if (!KeyOfRecord(r, key)) continue;
    // Together the two sets decide which stored rows stay. With (A, 00000007, void) read, a stored
    // normal row of A/00000007 is missing from `read` but found in `voided`, and so survives.
    read.insert(key);
    if (std::get<2>(key) == StoredKind(InvoiceKind::Void)) voided.insert({std::get<0>(key), std::get<1>(key)});
  }

  db::Transaction tx(conn);
  // An inactive transaction whose status still says ok is turned into an error, so the caller
  // cannot take it for success.
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  db::RowSet stored;
  // Both ends are inclusive, unlike the day ranges elsewhere, since they are the times of actual
  // invoices in the list.
  int rc =
      conn.Query("Select Inv_No, Invoice_NO, Invoice_Type From Invoice Where Invoice_Date >= ? And Invoice_Date <= ?",
                 {from, to}, stored);
  if (rc < 0) {
    errorText = conn.LastError().text;
    return rc;
  }
  for (size_t i = 0; i < stored.RowCount(); ++i) {
    const KeyTuple key{db::AsText(stored.At(i, size_t{0})), db::AsText(stored.At(i, size_t{1})),
                       db::AsInt(stored.At(i, size_t{2}))};
    if (read.count(key)) continue;  // updated in place below, typed values kept
    if (voided.count({std::get<0>(key), std::get<1>(key)})) continue;
    const db::Params params = {std::get<0>(key), std::get<1>(key), std::get<2>(key)};
    // The lines go before the invoice they belong to. Both tables use the same three key columns,
    // so one parameter list serves both statements.
    for (const char* table : {"Invoice_Dtl", "Invoice"}) {
      rc = conn.Exec(std::string("Delete From ") + table + " Where Inv_No = ? And Invoice_NO = ? And Invoice_Type = ?",
                     params);
      if (rc < 0) {
        errorText = std::get<0>(key) + "/" + std::get<1>(key) + " " + conn.LastError().text;
        return rc;
      }
    }
  }
  InvoiceStore store(m_dm);
  // Saving happens inside the open transaction: if the store reports anything but 0, the method
  // returns before the commit that the deletes above also wait for.
  rc = isBackup ? store.SaveFromInvDataBk(list, issuer) : store.SaveFromInvData(list, issuer, bar);
  if (rc != 0) {
    errorText = store.LastErrorText();
    return rc;
  }
  rc = tx.Commit();
  if (rc != db::kDbOk) errorText = conn.LastError().text;
  return rc;
}

// Makes the staging tables hold this one invoice and nothing else. Returns 1 when it was found and
// 0 when not; in the second case the commit still runs and the staging tables are left empty.
int RecordStore::StageInvoice(const InvoiceKey& key) {
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc = conn.Exec("Delete From TempInvoice_Dtl");
  if (rc >= 0) rc = conn.Exec("Delete From TempInvoice");
  if (rc < 0) return rc;
  // The staging tables are built from the same column list as the stored
  // ones, so the columns are copied by name.
  db::RowSet probe;
  // The condition is never true, so the query brings no rows, only the column names needed for the
  // copy.
  rc = conn.Query("Select * From Invoice Where 0 = 1", {}, probe);
  if (rc < 0) return rc;
  db::RowSet probeLines;
  rc = conn.Query("Select * From Invoice_Dtl Where 0 = 1", {}, probeLines);
  if (rc < 0) return rc;
  // Naming the columns on both sides of the Insert keeps each value under its own name even if the
  // two tables order their columns differently.
  auto columnList = [](const db::RowSet& set) {
    std::string list;
    for (const auto& c : set.Columns()) list += (list.empty() ? "" : ", ") + c;
    return list;
  };
  const std::string head = columnList(probe);
  const std::string lines = columnList(probeLines);
  const db::Params params = {key.invCode, key.invNo, static_cast<int64_t>(key.kind)};
  rc = conn.Exec("Insert Into TempInvoice (" + head + ") Select " + head +
                     " From Invoice Where Inv_No = ? And Invoice_NO = ? And Invoice_Type = ?",
                 params);
  if (rc < 0) return rc;
  // Kept aside because `rc` is reused for the lines and the commit; the number of invoice rows
  // copied decides the result.
  const int staged = rc;
  rc = conn.Exec("Insert Into TempInvoice_Dtl (" + lines + ") Select " + lines +
                     " From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ? And Invoice_Type = ? Order By Item_NO",
                 params);
  if (rc < 0) return rc;
  rc = tx.Commit();
  if (rc != db::kDbOk) return rc;
  return staged > 0 ? 1 : 0;
}

int RecordStore::ReadStagedHead(StagedRecordHead& head) {
  head = {};
  db::RowSet headSet, lineSet;
  const int rc = InvoiceStore(m_dm).ReadTempInvoice(headSet, lineSet);
  // Anything but 1 is handed on unchanged, with `head` already reset, so values from an earlier
  // call cannot linger.
  if (rc != 1) return rc;
  head.tradeType = static_cast<int>(db::AsInt(headSet.At(0, "Trade_Type")));
  head.lineCount = static_cast<int>(lineSet.RowCount());
  // The code is taken from the first staged line, so it stays empty for an invoice without lines.
  if (lineSet.RowCount() > 0) head.invCode = db::AsText(lineSet.At(0, "Inv_No"));
  return 1;
}

// The column numbers fall within the range SetStagedTexts accepts. The name is split over two
// columns, String21 and String22.
int RecordStore::SetStagedUsedCarSeller(const UsedCarSellerTexts& seller) {
  return SetStagedTexts({{"String21", seller.nameFirst},
                         {"String22", seller.nameSecond},
                         {"String5", seller.tel},
                         {"String6", seller.account},
                         {"String7", seller.bank},
                         {"String8", seller.addr}});
}

// Sets the columns one statement at a time in a single transaction, so a refused name or value
// commits none of them. The updates have no Where clause and rely on the staging table holding one
// invoice.
int RecordStore::SetStagedTexts(const std::vector<std::pair<std::string, std::string>>& columnValues) {
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int changed = 0;
  for (const auto& [column, value] : columnValues) {
    // Column names go into the statement text: only the staged text columns.
    long long n = 0;
    // The prefix test comes first, so substr(6) is reached only on a name long enough for it.
    // Rebuilding the name from the parsed number rejects other spellings: "String05" parses to 5
    // but is not "String5".
    if (column.rfind("String", 0) != 0 || !base::text::ParseWholeNumber(column.substr(6), n) || n < 1 || n > 28 ||
        column != "String" + std::to_string(n))
      return db::kDbUnknownField;
    const int rc = conn.Exec("Update TempInvoice Set " + column + " = ?", {value});
    if (rc < 0) return rc;
    // Holds the row count of the latest update, not a sum over the columns; an empty list ends
    // with 0.
    changed = rc;
  }
  const int rc = tx.Commit();
  return rc != db::kDbOk ? rc : changed;
}

// Adds a line that carries only text, with amount 0 so that totals do not change. The caller
// chooses `itemNo`. Success is returned as 0, not as the number of rows inserted.
int RecordStore::AddStagedTextLine(const InvoiceKey& key, int itemNo, const std::string& textGbk, bool isInProductNo) {
  // The column name goes into the statement text, so it is picked from two literals; the text
  // itself is bound as a parameter.
  const char* column = isInProductNo ? "Product_NO" : "ItemCName";
  const int rc = m_dm.ADOConnect().Exec(
      std::string("Insert Into TempInvoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, Item_Money, ") + column +
          ") Values (?, ?, ?, ?, 0, ?)",
      {key.invCode, key.invNo, static_cast<int64_t>(key.kind), static_cast<int64_t>(itemNo), textGbk});
  return rc < 0 ? rc : 0;
}

// Both bounds are inclusive and compared as text. That follows number order only at equal length,
// so they should be padded like the stored numbers: "00000009" sorts before "00000010", but "9"
// sorts after it.
int RecordStore::StubByNumbers(const std::string& fromNo, const std::string& toNo,
                               std::vector<RecordInvoiceRow>& headRows, std::vector<RecordLineRow>& lineRows) {
  db::Database& conn = m_dm.ADOConnect();
  db::RowSet heads, lines;
  const int rc = conn.Query(std::string(kStubHeadColumns) +
                                " Where Invoice_NO >= ? And Invoice_NO <= ? Order By Invoice_NO, Inv_No, Invoice_Type",
                            {fromNo, toNo}, heads);
  // The line query is skipped when the heads fail; the shared ending still clears both outputs and
  // returns the status.
  if (rc < 0) return ReadHeadsAndLines(rc, heads, 0, lines, headRows, lineRows);
  const int lrc = conn.Query(std::string(kStubLineColumns) + kLineJoin +
                                 " Where i.Invoice_NO >= ? And i.Invoice_NO <= ?"
                                 " Order By d.Inv_No, d.Invoice_NO, d.Invoice_Type, d.Item_NO",
                             {fromNo, toNo}, lines);
  return ReadHeadsAndLines(rc, heads, lrc, lines, headRows, lineRows);
}

// The upper day is excluded. To cover a single day, pass that day and the next one; an invoice
// issued at 23:59:59 still sorts below the next day's text.
int RecordStore::StubByDates(const std::string& fromDay, const std::string& toDayExclusive,
                             std::vector<RecordInvoiceRow>& headRows, std::vector<RecordLineRow>& lineRows) {
  db::Database& conn = m_dm.ADOConnect();
  db::RowSet heads, lines;
  const int rc = conn.Query(
      std::string(kStubHeadColumns) + " Where Invoice_Date >= ? And Invoice_Date < ? Order By Invoice_Date, Invoice_NO",
      {fromDay, toDayExclusive}, heads);
  if (rc < 0) return ReadHeadsAndLines(rc, heads, 0, lines, headRows, lineRows);
  const int lrc = conn.Query(std::string(kStubLineColumns) + kLineJoin +
                                 " Where i.Invoice_Date >= ? And i.Invoice_Date < ?"
                                 " Order By d.Inv_No, d.Invoice_NO, d.Invoice_Type, d.Item_NO",
                             {fromDay, toDayExclusive}, lines);
  return ReadHeadsAndLines(rc, heads, lrc, lines, headRows, lineRows);
}

// The discount flag is both selected and grouped on, so a discount never merges with goods of the
// same name and no product number. Kind is grouped too, which keeps red-letter sums in rows of
// their own.
int RecordStore::SalesByProduct(const std::string& macNo, const std::string& fromDay, const std::string& toDayExclusive,
                                std::vector<SalesRow>& rows) {
  return RunSales(
      m_dm.ADOConnect(),
      std::string("Select d.Product_NO, d.ItemCName, d.Invoice_Type, Sum(d.Item_Num), Sum(d.Item_Money), ") +
          kIsDiscountRow + " From Invoice_Dtl d" + kLineJoin + kSalesWhere +
          " Group By d.Product_NO, d.ItemCName, d.Invoice_Type, " + kIsDiscountRow +
          " Order By d.Product_NO, d.ItemCName, d.Invoice_Type",
      {macNo, fromDay, toDayExclusive}, rows);
}

// Departments come from the product's present catalogue row, not from the invoice. Both joins are
// inner, so a line whose product or department is not found, discount rows included, is absent
// from these sums. The constant 0 fills the sixth column RunSales expects.
int RecordStore::SalesByDepartment(const std::string& macNo, const std::string& fromDay,
                                   const std::string& toDayExclusive, std::vector<SalesRow>& rows) {
  return RunSales(
      m_dm.ADOConnect(),
      std::string("Select dep.Dept_NO, dep.Dept_Name, d.Invoice_Type, Sum(d.Item_Num), Sum(d.Item_Money), 0 "
                  "From Invoice_Dtl d") +
          kLineJoin +
          " Join Product_Item p On p.Product_NO = d.Product_NO"
          " Join DepartMent dep On dep.Dept_NO = p.Dept_NO" +
          kSalesWhere +
          " Group By dep.Dept_NO, dep.Dept_Name, d.Invoice_Type"
          " Order By dep.Dept_NO, dep.Dept_Name, d.Invoice_Type",
      {macNo, fromDay, toDayExclusive}, rows);
}

int RecordStore::ListRollTotals(db::RowSet& rows) {
  return m_dm.ADOConnect().Query("Select * From Invoice_Total Order By Begin_Date Desc, Invoice_No, Inv_Begin_NO", {},
                                 rows);
}

// Replaces each given day with its items, all days in one transaction; days not in the list stay
// untouched. If a day is given twice, the later entry removes the earlier one's rows and wins.
int RecordStore::ReplaceDays(const std::vector<DayRecordRow>& days) {
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  for (const DayRecordRow& day : days) {
    // A day is stored without its time; the bounds catch any stored form of it.
    const db::Params bounds = {day.day, day.day + " 99"};
    // For a day D the range runs from "D" up to "D 99". It takes in the bare day as well as "D
    // 23:59:59", while the next day sorts above it.
    int rc = conn.Exec("Delete From day_record_dtl Where Inv_Date >= ? And Inv_Date < ?", bounds);
    if (rc >= 0) rc = conn.Exec("Delete From day_record Where Inv_Date >= ? And Inv_Date < ?", bounds);
    if (rc >= 0)
      rc = conn.Exec(
          "Insert Into day_record (Inv_Date, InvoiceNum, RetreatNum, InvalidNum, EleWrite) "
          "Values (?, ?, ?, ?, ?)",
          {day.day, day.invoiceNum, day.retreatNum, day.invalidNum, day.eleWrite});
    // The loop condition also tests `rc`, so items are skipped once a delete or the insert of the
    // day has failed, and the first failing item ends it.
    for (size_t i = 0; rc >= 0 && i < day.items.size(); ++i) {
      const auto& item = day.items[i];
      rc = conn.Exec(
          "Insert Into day_record_dtl (Inv_Date, TaxItemIndex, ItemCName, InvoiceMoney, RetreatMoney) "
          "Values (?, ?, ?, ?, ?)",
          {day.day, item.taxItemIndex, item.itemName, item.invoiceMoneyFen, item.retreatMoneyFen});
    }
    if (rc < 0) return rc;
  }
  return tx.Commit();
}

std::string RecordStore::TaxItemName(const std::string& taxItemIndex) {
  db::RowSet rows;
  // A failed query and an unknown index both give an empty name; the caller cannot tell them
  // apart.
  if (m_dm.ADOConnect().Query("Select ItemCName From Tax_Item Where TaxItemIndex = ?", {taxItemIndex}, rows) <= 0)
    return {};
  return db::AsText(rows.At(0, size_t{0}));
}

// `where` and `params` are used for both tables, so the condition may name only columns that both
// have, such as Inv_Date. It is appended directly to the table name and must start with a blank,
// or be empty. `order` applies to the days alone; their items are sorted by tax item index.
int RecordStore::ReadDays(const std::string& where, const db::Params& params, const char* order,
                          std::vector<DayRecordRow>& days) {
  days.clear();
  db::Database& conn = m_dm.ADOConnect();
  db::RowSet heads;
  int rc = conn.Query("Select Inv_Date, InvoiceNum, RetreatNum, InvalidNum, EleWrite From day_record" + where +
                          " Order By Inv_Date " + order,
                      params, heads);
  if (rc < 0) return rc;
  db::RowSet items;
  rc = conn.Query(
      "Select substr(Inv_Date, 1, 10), TaxItemIndex, ItemCName, InvoiceMoney, RetreatMoney From "
      "day_record_dtl" +
          where + " Order By Inv_Date, TaxItemIndex",
      params, items);
  if (rc < 0) return rc;
  for (size_t i = 0; i < heads.RowCount(); ++i) {
    DayRecordRow day;
    // Cuts off any time of day, so the value can equal the ten characters the item query selects;
    // without the cut, a day stored with a time would get no items.
    day.day = db::AsText(heads.At(i, size_t{0})).substr(0, 10);
    day.invoiceNum = db::AsInt(heads.At(i, size_t{1}));
    day.retreatNum = db::AsText(heads.At(i, size_t{2}));
    day.invalidNum = db::AsText(heads.At(i, size_t{3}));
    day.eleWrite = db::AsText(heads.At(i, size_t{4}));
    // Goes through the full item list for every day, so the work grows with days times items.
    for (size_t j = 0; j < items.RowCount(); ++j) {
      if (db::AsText(items.At(j, size_t{0})) != day.day) continue;
      day.items.push_back({db::AsText(items.At(j, size_t{1})), db::AsText(items.At(j, size_t{2})),
                           db::AsInt(items.At(j, size_t{3})), db::AsInt(items.At(j, size_t{4}))});
    }
    days.push_back(std::move(day));
  }
  return static_cast<int>(days.size());
}

// An empty condition takes in every stored day, the newest first.
int RecordStore::ListDays(std::vector<DayRecordRow>& days) { return ReadDays("", {}, "Desc", days); }

// Includes `fromDay` and stops before `toDayExclusive`, oldest day first, the reverse of ListDays.
int RecordStore::DaysInRange(const std::string& fromDay, const std::string& toDayExclusive,
                             std::vector<DayRecordRow>& days) {
  return ReadDays(" Where Inv_Date >= ? And Inv_Date < ?", {fromDay, toDayExclusive}, "Asc", days);
}

}  // namespace desk
