/*
 * Keeps one UserNameList row per payer name by deleting before inserting. Put is Modify without an
 * old name, so both share one transaction, while AddIfNew leaves a stored payer as it is.
 */
#include "data/PayerStore.h"

namespace desk {

int PayerStore::List(std::vector<PayerRow>& rows) {
  rows.clear();
  db::Dataset* table = m_dm.Table("UserNameList");
  if (table == nullptr) return db::kDbNotOpen;
  const int rc = table->Open({}, {}, "UserName");
  if (rc < 0) return rc;
  for (table->First(); !table->Eof(); table->Next()) {
    rows.push_back({db::AsText(table->Field("UserName")), db::AsText(table->Field("UserID"))});
  }
  return static_cast<int>(rows.size());
}

int PayerStore::Put(const std::string& name, const std::string& id) { return Modify({}, name, id); }

int PayerStore::Modify(const std::string& oldName, const std::string& name, const std::string& id) {
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  // Without an old name rc starts at 0 and the next delete runs at once. Renaming "A" to "B" while
  // both are stored removes the two rows and inserts one "B".
  int rc = oldName.empty() ? 0 : conn.Exec("Delete From UserNameList Where UserName = ?", {oldName});
  if (rc >= 0) rc = conn.Exec("Delete From UserNameList Where UserName = ?", {name});
  if (rc >= 0) rc = conn.Exec("Insert Into UserNameList (UserName, UserID) Values (?, ?)", {name, id});
  // Leaving without Commit keeps the deleted payers.
  if (rc < 0) return rc;
  return tx.Commit();
}

int PayerStore::AddIfNew(const std::string& name, const std::string& id) {
  db::Database& conn = m_dm.ADOConnect();
  db::RowSet known;
  const int rc = conn.Query("Select UserName From UserNameList Where UserName = ?", {name}, known);
  // A name found gives 0 added, and its stored UserID stays even if `id` differs.
  if (rc != 0) return rc < 0 ? rc : 0;
  return conn.Exec("Insert Into UserNameList (UserName, UserID) Values (?, ?)", {name, id});
}

int PayerStore::Remove(const std::string& name) {
  return m_dm.ADOConnect().Exec("Delete From UserNameList Where UserName = ?", {name});
}

}  // namespace desk
