/*
 * Keeps the prepared invoices of TmpBatchInv on the main connection of the data module. One column
 * list serves the selects and the insert, and the helpers convert a row to parameters and back
 * purely by position, so list, writer and reader have to change together. Replace loads a whole
 * new batch in one transaction, after which rows are edited, marked and counted one statement at a
 * time. The Isprint column splits the rows: edits and marking touch unissued ones alone, and a
 * Null there counts as unissued.
 */
#include "data/BatchInvStore.h"

#include <string>

namespace desk {
namespace {

// RowParams and RowAt follow this order by position, not by name. A column moved here without the
// same move in both would put values in the wrong fields without an error.
constexpr char kBatchColumns[] =
    "ListNO, TradeName, Customer, UserName, payee, Memo1, zhekou1, Isprint, Canprint, "
    "ItemName1, Price1, Number1, Unit1, ItemName2, Price2, Number2, Unit2, "
    "ItemName3, Price3, Number3, Unit3, ItemName4, Price4, Number4, Unit4, "
    "ItemName5, Price5, Number5, Unit5, ItemName6, Price6, Number6, Unit6";
// Nine single columns and four for each line: 9 + 4 * 6 = 33, the number of names listed above.
// The names are written out for six lines, so a change of kBatchLines needs the list changed too.
constexpr size_t kColumnCount = 9 + 4 * kBatchLines;

// An absent number is stored as Null and not as 0, so an empty price stays distinct from a price
// of zero. The overload below turns it back.
db::Value Number(const std::optional<double>& value) { return value ? db::Value(*value) : db::Value(db::Null{}); }

std::optional<double> Number(const db::Value& value) {
  if (db::IsNull(value)) return std::nullopt;
  return db::AsDouble(value);
}

// The field values in the column order above, after the number and the marks.
void PutFields(const BatchRow& row, db::Params& p) {
  p.emplace_back(row.TradeName);
  p.emplace_back(row.Customer);
  p.emplace_back(row.UserName);
  p.emplace_back(row.Payee);
  p.emplace_back(row.Memo1);
  p.push_back(Number(row.Zhekou1));
}

// Blank lines are written too: the array has a fixed size, so this adds 6 * 4 = 24 values whatever
// the invoice holds, and the placeholders always match.
void PutLines(const BatchRow& row, db::Params& p) {
  for (const BatchLineRow& line : row.Lines) {
    p.emplace_back(line.ItemName);
    p.push_back(Number(line.Price));
    p.push_back(Number(line.Number));
    p.emplace_back(line.Unit);
  }
}

// Parameters of the insert: 1 number, 6 fields, 2 marks and 24 line values make the 33 columns.
// The marks sit between fields and lines, which is why the two Put helpers are separate and Update
// can leave the marks out.
db::Params RowParams(const BatchRow& row) {
  db::Params p;
  p.reserve(kColumnCount);
  p.emplace_back(row.ListNO);
  PutFields(row, p);
  p.emplace_back(int64_t{row.Isprint ? 1 : 0});
  p.emplace_back(int64_t{row.Canprint ? 1 : 0});
  PutLines(row, p);
  return p;
}

// The counter moves on with each read, one read per statement, so the order of these statements is
// the column order. A read added or dropped shifts everything after it.
BatchRow RowAt(const db::RowSet& rows, size_t r) {
  BatchRow row;
  size_t c = 0;
  row.ListNO = db::AsInt(rows.At(r, c++));
  row.TradeName = db::AsText(rows.At(r, c++));
  row.Customer = db::AsText(rows.At(r, c++));
  row.UserName = db::AsText(rows.At(r, c++));
  row.Payee = db::AsText(rows.At(r, c++));
  row.Memo1 = db::AsText(rows.At(r, c++));
  row.Zhekou1 = Number(rows.At(r, c++));
  row.Isprint = db::AsBool(rows.At(r, c++));
  row.Canprint = db::AsBool(rows.At(r, c++));
  for (BatchLineRow& line : row.Lines) {
    line.ItemName = db::AsText(rows.At(r, c++));
    line.Price = Number(rows.At(r, c++));
    line.Number = Number(rows.At(r, c++));
    line.Unit = db::AsText(rows.At(r, c++));
  }
  return row;
}

}  // namespace

// The field number is the position in the import, which differs from the place in the grid: the
// operator column stands tenth here but is import field 2, and Unit5 (25) comes before Number5
// (24). The list is built on the first call and the returned reference stays valid.
const std::vector<BatchGridColumn>& BatchGridColumns() {
  static const std::vector<BatchGridColumn> columns = {
      {"是否打印", "Canprint", kBatchGridCanprint},
      {"打印状态", "Isprint", kBatchGridIsprint},
      {"顺序号", "ListNO", kBatchGridListNo},
      {"行业类别", "TradeName", 0},
      {"付款单位", "Customer", 1},
      {"经营项目1", "ItemName1", 5},
      {"单价1", "Price1", 6},
      {"数量1", "Number1", 7},
      {"单位1", "Unit1", 8},
      {"操作员", "UserName", 2},
      {"收款员", "payee", 3},
      {"经营项目2", "ItemName2", 10},
      {"单价2", "Price2", 11},
      {"数量2", "Number2", 12},
      {"", "Unit2", 13},
      {"经营项目3", "ItemName3", 14},
      {"单价3", "Price3", 15},
      {"数量3", "Number3", 16},
      {"", "Unit3", 17},
      {"备注", "Memo1", 4},
      {"", "zhekou1", 9},
      {"项目4", "ItemName4", 18},
      {"单价4", "Price4", 19},
      {"数量4", "Number4", 20},
      {"单位4", "Unit4", 21},
      {"项目5", "ItemName5", 22},
      {"单价5", "Price5", 23},
      {"单位5", "Unit5", 25},
      {"数量5", "Number5", 24},
      {"项目6", "ItemName6", 26},
      {"单价6", "Price6", 27},
      {"数量6", "Number6", 28},
      {"单位6", "Unit6", 29},
  };
  return columns;
}

int BatchInvStore::List(std::vector<BatchRow>& rows) {
  rows.clear();
  db::RowSet found;
  const int rc =
      m_dm.ADOConnect().Query(std::string("Select ") + kBatchColumns + " From TmpBatchInv Order By ListNO", {}, found);
  if (rc < 0) return rc;
  for (size_t r = 0; r < found.RowCount(); ++r) rows.push_back(RowAt(found, r));
  return static_cast<int>(rows.size());
}

// No row and a failed query both end in false, and in both cases `row` keeps what it held.
bool BatchInvStore::Find(int64_t listNo, BatchRow& row) {
  db::RowSet found;
  const int rc = m_dm.ADOConnect().Query(std::string("Select ") + kBatchColumns + " From TmpBatchInv Where ListNO = ?",
                                         {listNo}, found);
  if (rc <= 0) return false;
  row = RowAt(found, 0);
  return true;
}

int BatchInvStore::Replace(const std::vector<BatchRow>& rows) {
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  // A transaction that did not start but reports kDbOk must not look like success to the caller,
  // so it becomes kDbError.
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc = conn.Exec("Delete From TmpBatchInv");
  std::string insert = std::string("Insert Into TmpBatchInv (") + kBatchColumns + ") Values (?";
  // The first placeholder is already in the text, hence the start at 1.
  for (size_t i = 1; i < kColumnCount; ++i) insert += ", ?";
  insert += ")";
  // The status in the loop condition stops at the first failure, including that of the delete.
  // With no rows given, the table is simply emptied and committed.
  for (size_t i = 0; rc >= 0 && i < rows.size(); ++i) rc = conn.Exec(insert, RowParams(rows[i]));
  if (rc < 0) return rc;
  return tx.Commit();
}

// The parameters go in the order of the placeholders: 6 fields, 24 line values and the number
// last, as the 31st.
int BatchInvStore::Update(const BatchRow& row) {
  // The marks are the run's: an edit saves the fields only.
  std::string sql =
      "Update TmpBatchInv Set TradeName = ?, Customer = ?, UserName = ?, payee = ?, Memo1 = ?, zhekou1 = ?";
  for (size_t n = 1; n <= kBatchLines; ++n) {
    const std::string i = std::to_string(n);
    sql += ", ItemName" + i + " = ?, Price" + i + " = ?, Number" + i + " = ?, Unit" + i + " = ?";
  }
  // An issued row does not match, so the call changes nothing and answers 0 instead of altering an
  // invoice already made out.
  sql += " Where ListNO = ? And (Isprint Is Null Or Isprint = 0)";
  db::Params p;
  PutFields(row, p);
  PutLines(row, p);
  p.emplace_back(row.ListNO);
  return m_dm.ADOConnect().Exec(sql, p);
}

// Goes by the number alone, so an issued row is removed as well.
int BatchInvStore::Remove(int64_t listNo) {
  return m_dm.ADOConnect().Exec("Delete From TmpBatchInv Where ListNO = ?", {listNo});
}

int BatchInvStore::CountUnissued() {
  db::RowSet found;
  const int rc =
      m_dm.ADOConnect().Query("Select Count(*) From TmpBatchInv Where Isprint Is Null Or Isprint = 0", {}, found);
  // A count yields one row even for an empty table, so after a good status row 0 can be read.
  if (rc < 0) return rc;
  return static_cast<int>(db::AsInt(found.At(0, size_t{0})));
}

// A Null in Canprint makes the comparison Null, so such a row is not counted as marked.
int BatchInvStore::CountMarked() {
  db::RowSet found;
  const int rc = m_dm.ADOConnect().Query(
      "Select Count(*) From TmpBatchInv Where (Isprint Is Null Or Isprint = 0) And Canprint <> 0", {}, found);
  if (rc < 0) return rc;
  return static_cast<int>(db::AsInt(found.At(0, size_t{0})));
}

// Canprint is left as it is; the issued row drops out of CountMarked through its Isprint.
int BatchInvStore::MarkIssued(int64_t listNo) {
  return m_dm.ADOConnect().Exec("Update TmpBatchInv Set Isprint = 1 Where ListNO = ?", {listNo});
}

int BatchInvStore::SetCanprint(int64_t listNo, bool isMarked) {
  return m_dm.ADOConnect().Exec(
      "Update TmpBatchInv Set Canprint = ? Where ListNO = ? And (Isprint Is Null Or Isprint = 0)",
      {int64_t{isMarked ? 1 : 0}, listNo});
}

int BatchInvStore::SetCanprintAll(bool isMarked) {
  return m_dm.ADOConnect().Exec("Update TmpBatchInv Set Canprint = ? Where Isprint Is Null Or Isprint = 0",
                                {int64_t{isMarked ? 1 : 0}});
}

}  // namespace desk
