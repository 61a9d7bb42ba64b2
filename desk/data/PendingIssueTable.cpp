#include "data/PendingIssueTable.h"

namespace desk {

bool PendingIssueTable::Find(std::string& record) {
  if (!m_conn.IsOpen()) return false;
  db::RowSet rows;
  if (m_conn.Query("Select Record From PendingIssue", {}, rows) <= 0) return false;
  record = db::AsText(rows.At(0, 0));
  return true;
}

bool PendingIssueTable::FindInvoice(std::string& invCode, std::string& invNo) {
  if (!m_conn.IsOpen()) return false;
  db::RowSet rows;
  if (m_conn.Query("Select Inv_No, Invoice_NO From PendingIssue", {}, rows) <= 0) return false;
  invCode = db::AsText(rows.At(0, 0));
  invNo = db::AsText(rows.At(0, 1));
  return true;
}

int PendingIssueTable::Put(const std::string& invCode, const std::string& invNo, const std::string& record) {
  if (!m_conn.IsOpen()) return db::kDbNotOpen;
  // The record of the same invoice is changed in place (its printed mark,
  // its number as the collector gave it): whatever refuses a delete (a
  // trigger, a log that cannot grow for the freed pages) does not refuse
  // that. Only a row that was changed counts; any other is replaced.
  const int updated =
      m_conn.Exec("Update PendingIssue Set Record = ? Where Inv_No = ? And Invoice_NO = ?", {record, invCode, invNo});
  if (updated < 0) return updated;
  if (updated == 1) return db::kDbOk;
  db::Transaction tx(m_conn);
  int rc = m_conn.Exec("Delete From PendingIssue");
  if (rc >= 0)
    rc =
        m_conn.Exec("Insert Into PendingIssue (Inv_No, Invoice_NO, Record) Values (?, ?, ?)", {invCode, invNo, record});
  if (rc < 0) return rc;
  return tx.Commit();
}

int PendingIssueTable::Count() {
  if (!m_conn.IsOpen()) return db::kDbNotOpen;
  db::RowSet rows;
  const int rc = m_conn.Query("Select Count(*) From PendingIssue", {}, rows);
  if (rc < 0) return rc;
  return rc > 0 ? static_cast<int>(db::AsInt(rows.At(0, 0))) : 0;
}

bool IssueInDoubt(db::Database& conn) { return PendingIssueTable(conn).Count() != 0; }

int PendingIssueTable::Clear() {
  if (!m_conn.IsOpen()) return db::kDbNotOpen;
  const int rc = m_conn.Exec("Delete From PendingIssue");
  return rc < 0 ? rc : db::kDbOk;
}

}  // namespace desk
