#pragma once

#include <string>

#include "data/Database.h"

// The PendingIssue table: at most one row, the invoice whose issue the
// collector has not yet confirmed or denied, as the issue sequence encodes it
// (issue/PendingIssueStore.h reads and writes it through this table).
namespace desk {

class PendingIssueTable {
 public:
  explicit PendingIssueTable(db::Database& conn) : m_conn(conn) {}

  // The pending record's text; false when none is pending or the table
  // cannot be read.
  bool Find(std::string& record);
  // The code and number of the invoice pending; false when none is pending
  // or the table cannot be read.
  bool FindInvoice(std::string& invCode, std::string& invNo);
  // Replaces whatever was pending, as one transaction; the pending record of
  // the same code and number is updated in place. kDbOk or a status.
  int Put(const std::string& invCode, const std::string& invNo, const std::string& record);
  // kDbOk or a status.
  int Clear();
  // The pending records (0 or 1), or a negative status.
  int Count();

 private:
  db::Database& m_conn;
};

// True while an issue waits to be settled, or when that cannot be told: then
// nothing else may write to the collector (void, take a roll into use, batch).
bool IssueInDoubt(db::Database& conn);

}  // namespace desk
