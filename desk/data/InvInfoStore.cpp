/*
 * Reads and writes period records in either of two databases, and keeps a scratch list in the main
 * one. One column list serves the queries and inserts on InvInfo, and rows pass through a pair of
 * converters that depend on its order. Writes run inside a transaction that counts only once
 * Commit succeeds; an early return leaves it uncommitted. Statuses below zero travel up unchanged,
 * while counts are turned into kDbOk where the caller wants no number.
 */
#include "data/InvInfoStore.h"

namespace desk {

namespace {

// The order is binding: ParamsOf supplies values and RowOf reads cells by position in this list. A
// new column needs a place in all three and one more mark in Insert.
constexpr char kInvInfoColumns[] =
    "Begin_Date, End_Date, AllInvInfo, InvoiceNum, RetreatNum, InvalidNum, InvoiceMoney, RetreatMoney, TuiInfo, "
    "FeiInfo, InvInfo";

db::Params ParamsOf(const InvInfoRow& r) {
  return {r.Begin_Date,      r.End_Date,        r.AllInvInfo, r.InvoiceNum, r.RetreatNum, r.InvalidNum,
          r.InvoiceMoneyFen, r.RetreatMoneyFen, r.TuiInfo,    r.FeiInfo,    r.InvInfo};
}

// Dates are cut to ten characters, so a stored "2024-01-31 00:00:00" comes back as "2024-01-31"; a
// shorter or empty text passes unchanged.
InvInfoRow RowOf(const db::RowSet& found, size_t i) {
  InvInfoRow r;
  r.Begin_Date = db::AsText(found.At(i, size_t{0})).substr(0, 10);
  r.End_Date = db::AsText(found.At(i, size_t{1})).substr(0, 10);
  r.AllInvInfo = db::AsText(found.At(i, size_t{2}));
  r.InvoiceNum = db::AsInt(found.At(i, size_t{3}));
  r.RetreatNum = db::AsInt(found.At(i, size_t{4}));
  r.InvalidNum = db::AsInt(found.At(i, size_t{5}));
  r.InvoiceMoneyFen = db::AsInt(found.At(i, size_t{6}));
  r.RetreatMoneyFen = db::AsInt(found.At(i, size_t{7}));
  r.TuiInfo = db::AsText(found.At(i, size_t{8}));
  r.FeiInfo = db::AsText(found.At(i, size_t{9}));
  r.InvInfo = db::AsText(found.At(i, size_t{10}));
  return r;
}

int ListFrom(db::Database& db, std::vector<InvInfoRow>& rows) {
  // Cleared before the query, so a failed read cannot leave the caller with rows of an earlier
  // call.
  rows.clear();
  db::RowSet found;
  const int rc = db.Query(std::string("Select ") + kInvInfoColumns + " From InvInfo Order By rowid", {}, found);
  if (rc < 0) return rc;
  for (size_t i = 0; i < found.RowCount(); ++i) rows.push_back(RowOf(found, i));
  return static_cast<int>(rows.size());
}

int Insert(db::Database& db, const InvInfoRow& row) {
  const int rc =
      db.Exec(std::string("Insert Into InvInfo (") + kInvInfoColumns + ") Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              ParamsOf(row));
  return rc < 0 ? rc : db::kDbOk;
}

}  // namespace

int InvInfoStore::List(bool isBackup, std::vector<InvInfoRow>& rows) { return ListFrom(Db(isBackup), rows); }

// Stored dates are compared by their first ten characters, so the arguments must be plain dates
// without a time. Should several records match, the highest rowid wins. `row` is left untouched
// when the answer is false.
bool InvInfoStore::Find(bool isBackup, const std::string& beginDate, const std::string& endDate,
                        const std::string& allInvInfo, InvInfoRow& row) {
  db::RowSet found;
  const int rc = Db(isBackup).Query(std::string("Select ") + kInvInfoColumns +
                                        " From InvInfo Where substr(Begin_Date, 1, 10) = ? And "
                                        "substr(End_Date, 1, 10) = ? And AllInvInfo = ? Order By rowid Desc",
                                    {beginDate, endDate, allInvInfo}, found);
  if (rc <= 0) return false;
  row = RowOf(found, 0);
  return true;
}

// Delete and insert share one transaction, so a failed insert does not cost the old record. The
// dates in `row` must be ten characters long: with a time attached the delete would match nothing
// and the old record would stay beside the new one.
int InvInfoStore::Replace(bool isBackup, const InvInfoRow& row) {
  db::Database& db = Db(isBackup);
  db::Transaction tx(db);
  if (!tx.IsActive()) return tx.Status();
  int rc = db.Exec(
      "Delete From InvInfo Where substr(Begin_Date, 1, 10) = ? And substr(End_Date, 1, 10) = ? And AllInvInfo = ?",
      {row.Begin_Date, row.End_Date, row.AllInvInfo});
  if (rc < 0) return rc;
  rc = Insert(db, row);
  if (rc != db::kDbOk) return rc;
  return tx.Commit();
}

// Appends without looking at what `to` already holds; Sync calls it only for an empty target. The
// source is read in full before the transaction on the target opens, and its rowid order becomes
// the insertion order there.
int InvInfoStore::CopyAll(db::Database& from, db::Database& to) {
  std::vector<InvInfoRow> rows;
  int rc = ListFrom(from, rows);
  if (rc < 0) return rc;
  db::Transaction tx(to);
  if (!tx.IsActive()) return tx.Status();
  for (const InvInfoRow& row : rows) {
    rc = Insert(to, row);
    if (rc != db::kDbOk) return rc;
  }
  rc = tx.Commit();
  return rc == db::kDbOk ? static_cast<int>(rows.size()) : rc;
}

// Both reads must succeed before anything is copied, otherwise an unreadable table would pass for
// an empty one. When both tables hold records, or neither does, the answer is 0 and differences
// between them stay as they are.
int InvInfoStore::Sync() {
  std::vector<InvInfoRow> mainRows, backupRows;
  int rc = List(false, mainRows);
  if (rc < 0) return rc;
  rc = List(true, backupRows);
  if (rc < 0) return rc;
  if (!mainRows.empty() && backupRows.empty()) return CopyAll(m_dm.ADOConnect(), m_dm.BkConnection());
  if (mainRows.empty() && !backupRows.empty()) return CopyAll(m_dm.BkConnection(), m_dm.ADOConnect());
  return 0;
}

int InvInfoStore::ReplaceTmp(const std::vector<TmpInvInfoRow>& rows, std::vector<TmpInvInfoRow>& byNumber) {
  // `rows` and `byNumber` must be different vectors, since this would empty the input before it is
  // written.
  byNumber.clear();
  db::Database& db = m_dm.ADOConnect();
  {
    // The inner block ends the transaction's lifetime before the list is read back, so the query
    // below sees the committed rows.
    db::Transaction tx(db);
    if (!tx.IsActive()) return tx.Status();
    int rc = db.Exec("Delete From TmpInvInfo");
    if (rc < 0) return rc;
    for (const TmpInvInfoRow& r : rows) {
      rc =
          db.Exec("Insert Into TmpInvInfo (Inv_Seq, Inv_EndDate, Inv_Info, Inv_Type, Inv_Money) Values (?, ?, ?, ?, ?)",
                  {r.Inv_Seq, r.Inv_EndDate, r.Inv_Info, static_cast<int64_t>(r.Inv_Type), r.Inv_MoneyFen});
      if (rc < 0) return rc;
    }
    rc = tx.Commit();
    if (rc != db::kDbOk) return rc;
  }
  db::RowSet found;
  // Inv_Info sorts as text, which matches numeric order only while the numbers have equal length:
  // "00000009" comes before "00000010", but "9" would come after "10". Inv_Seq settles equal
  // numbers.
  const int rc =
      db.Query("Select Inv_Seq, Inv_EndDate, Inv_Info, Inv_Type, Inv_Money From TmpInvInfo Order By Inv_Info, Inv_Seq",
               {}, found);
  if (rc < 0) return rc;
  for (size_t i = 0; i < found.RowCount(); ++i) {
    byNumber.push_back({db::AsInt(found.At(i, size_t{0})), db::AsText(found.At(i, size_t{1})),
                        db::AsText(found.At(i, size_t{2})), static_cast<int>(db::AsInt(found.At(i, size_t{3}))),
                        db::AsInt(found.At(i, size_t{4}))});
  }
  return db::kDbOk;
}

}  // namespace desk
