/*
 * Reads and replaces the buyers in UserNameList, and reads the single-column vehicle lists, all
 * through the main connection. A name may occur in several rows, so rowid settles which counts as
 * first, both in the lookup and when a telephone is carried over. Only ReplaceByName writes,
 * inside one transaction.
 */
#include "data/BuyerStore.h"

#include "text/TextRules.h"

namespace desk {

int BuyerStore::List(std::vector<BuyerRow>& rows) {
  rows.clear();
  db::RowSet found;
  const int rc = m_dm.ADOConnect().Query(
      "Select UserName, UserID, String1, String2 From UserNameList Order By UserName, rowid", {}, found);
  if (rc < 0) return rc;
  for (size_t row = 0; row < found.RowCount(); ++row) {
    rows.push_back({db::AsText(found.At(row, size_t{0})), db::AsText(found.At(row, size_t{1})),
                    db::AsText(found.At(row, size_t{2})), db::AsText(found.At(row, size_t{3}))});
  }
  return static_cast<int>(rows.size());
}

// The String2 of the given rows is ignored. If a name occurs twice in `rows`, the second pass
// replaces the row the first inserted, so the last one wins and the telephone is still carried
// along. When the transaction cannot start `failedIndex` is 0; when the commit fails it is the
// last row.
int BuyerStore::ReplaceByName(const std::vector<BuyerRow>& rows, size_t& failedIndex) {
  failedIndex = 0;
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  for (size_t i = 0; i < rows.size(); ++i) {
    failedIndex = i;
    const BuyerRow& row = rows[i];
    db::RowSet kept;
    // Has to run before the delete, which removes the telephone. Among several rows of the name
    // the earliest non-Null one is taken.
    int rc = conn.Query("Select String2 From UserNameList Where UserName = ? And String2 Is Not Null Order By rowid",
                        {row.UserName}, kept);
    const db::Value telephone = rc > 0 ? kept.At(0, size_t{0}) : db::Value{};
    if (rc >= 0) rc = conn.Exec("Delete From UserNameList Where UserName = ?", {row.UserName});
    if (rc >= 0) {
      rc = conn.Exec("Insert Into UserNameList (UserName, UserID, String1, String2) Values (?, ?, ?, ?)",
                     {row.UserName, row.UserID, row.String1, telephone});
    }
    if (rc < 0) return rc;
  }
  return tx.Commit();
}

// `row` is written only when a buyer is found.
int BuyerStore::FindByName(const std::string& name, BuyerRow& row) {
  db::RowSet found;
  const int rc = m_dm.ADOConnect().Query(
      "Select UserName, UserID, String1, String2 From UserNameList Where UserName = ? Order By rowid", {name}, found);
  if (rc <= 0) return rc;
  row = BuyerRow{db::AsText(found.At(0, size_t{0})), db::AsText(found.At(0, size_t{1})),
                 db::AsText(found.At(0, size_t{2})), db::AsText(found.At(0, size_t{3}))};
  return 1;
}

int BuyerStore::ListValues(VehicleList list, std::vector<std::string>& values) {
  values.clear();
  // A table name cannot be bound as a parameter, so each list has its own fixed statement. The
  // list CDXX reads the column CDName, and the last branch serves CGS.
  const char* sql = list == VehicleList::CPXH   ? "Select CPXH From CPXH Order By rowid"
                    : list == VehicleList::CLLX ? "Select CLLX From CLLX Order By rowid"
                    : list == VehicleList::CDXX ? "Select CDName From CDXX Order By rowid"
                                                : "Select CGS From CGS Order By rowid";
  db::RowSet found;
  const int rc = m_dm.ADOConnect().Query(sql, {}, found);
  if (rc < 0) return rc;
  for (size_t row = 0; row < found.RowCount(); ++row)
    values.push_back(base::text::TrimBlanks(db::AsText(found.At(row, size_t{0}))));
  return static_cast<int>(values.size());
}

}  // namespace desk
