/*
 * Keeps the pending issue as one encoded record, since a save empties the table before inserting
 * its row.
 */
#include "issuing/PendingIssueStore.h"

namespace desk {

bool LoadPendingIssue(db::Database& conn, PendingIssue& pending) {
  if (!conn.IsOpen()) return false;
  db::RowSet rows;
  // An empty table and a failed query both give false.
  if (conn.Query("Select Record From PendingIssue", {}, rows) <= 0) return false;
  return DecodePendingIssue(db::AsText(rows.At(0, 0)), pending);
}

int SavePendingIssue(db::Database& conn, const PendingIssue& pending) {
  if (!conn.IsOpen()) return db::kDbNotOpen;
  // Delete and insert share this transaction, and Commit is reached just when neither returned a
  // negative code.
  db::Transaction tx(conn);
  int rc = conn.Exec("Delete From PendingIssue");
  if (rc >= 0) {
    rc = conn.Exec("Insert Into PendingIssue (Inv_No, Invoice_NO, Record) Values (?, ?, ?)",
                   {pending.InvCode, pending.InvNo, EncodePendingIssue(pending)});
  }
  if (rc < 0) return rc;
  return tx.Commit();
}

int ClearPendingIssue(db::Database& conn) {
  if (!conn.IsOpen()) return db::kDbNotOpen;
  const int rc = conn.Exec("Delete From PendingIssue");
  return rc < 0 ? rc : 0;
}

}  // namespace desk
