/*
 * Turns the pending invoice into one text and back around a single-record table: saving encodes it
 * beside its roll code and number.
 */
#include "issue/PendingIssueStore.h"

#include "data/PendingIssueTable.h"

namespace desk {

bool LoadPendingIssue(db::Database& conn, PendingIssue& pending) {
  std::string record;
  // A record that is found but cannot be decoded also gives false.
  return PendingIssueTable(conn).Find(record) && DecodePendingIssue(record, pending);
}

int SavePendingIssue(db::Database& conn, const PendingIssue& pending) {
  return PendingIssueTable(conn).Put(pending.InvCode, pending.InvNo, EncodePendingIssue(pending));
}

int ClearPendingIssue(db::Database& conn) { return PendingIssueTable(conn).Clear(); }

bool IssuePending(db::Database& conn) { return IssueInDoubt(conn); }

}  // namespace desk
