#pragma once

#include <string>
#include <vector>

#include "data/Database.h"

// What the backup form does to a database file as a whole: bringing the
// write-ahead log back into the file before it is archived, checking a file
// before it takes the place of the main database, removing old invoices and
// day records by date, compacting a copy.
namespace desk {

class MaintenanceStore {
 public:
  explicit MaintenanceStore(db::Database& db) : m_db(db) {}

  // Writes every committed page of the log into the file and empties the
  // log, so that the file alone is the database. kDbOk; kDbError when a
  // reader or writer kept part of the log back.
  int Checkpoint();

  // Deletes the invoices dated from `fromIso` (included) to `beforeIso`
  // (excluded), ISO dates "yyyy-mm-dd", and the lines of exactly those
  // invoices (by code, number and type), in one transaction. The invoices
  // deleted, or a negative status with nothing deleted.
  int DeleteInvoices(const std::string& fromIso, const std::string& beforeIso);
  // The same for the day records and their item rows.
  int DeleteDayRecords(const std::string& fromIso, const std::string& beforeIso);

  // True when every table of `names` exists in the file.
  bool HasTables(const std::vector<std::string>& names);
  // Rebuilds the file in place. kDbOk or a negative status.
  int Vacuum();
  // kDbOk when the engine finds the file sound; otherwise kDbError and the
  // engine's first complaint in `problem`.
  int IntegrityCheck(std::string& problem);

 private:
  db::Database& m_db;
};

}  // namespace desk
