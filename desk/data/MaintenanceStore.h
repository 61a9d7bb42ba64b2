#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Database.h"
#include "data/InvoiceRowCopy.h"
#include "data/dmMain.h"

// What the backup form does to a database file as a whole: bringing the
// write-ahead log back into the file before it is archived, checking a file
// before it takes the place of the main database, removing old invoices and
// day records by date, compacting a copy.
namespace desk {

// What a restore's pull of later invoices left in the file it pulled into.
struct LaterInvoicePull {
  // Negative when the backup database's rows could not be read: nothing
  // was added then.
  int status = db::kDbOk;
  // The file could not be read back after a failed addition: what it holds
  // of the later invoices is unknown, and it is no file to restore.
  bool isInDoubt = false;
  // The later invoices in issue order: those the file holds now, and those
  // it does not, with the engine's first complaint about them in `problem`.
  std::vector<InvoiceRowKey> added;
  std::vector<InvoiceRowKey> failed;
  std::string problem;
};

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
  // deleted (by code and number: a voided one counts once), or a negative
  // status with nothing deleted.
  int DeleteInvoices(const std::string& fromIso, const std::string& beforeIso);
  // The same for the day records and their item rows; the days deleted.
  int DeleteDayRecords(const std::string& fromIso, const std::string& beforeIso);

  // Takes into this file (a main database about to be restored, brought to
  // this program's tables) the invoices of a card's backup database
  // `backup` issued since the archive was made, each row with its lines: the
  // rows this file lacks (by code, number and kind) issued no earlier than
  // its last invoice, and those of an invoice it holds (a void made since).
  // Older rows this file lacks stay out, since the maintenance deletes them
  // from the main database only. Each row goes in with its lines or not at
  // all; a full disk, or an error after which the engine dropped the
  // transaction, ends the pull with none of them in. After any failure the
  // file is read back, so that `added` and `failed` say what it holds.
  LaterInvoicePull AddLaterInvoices(db::Database& backup);
  // The card numbers (TaxCardNO) of the taxpayer rows, as stored; empty
  // when none can be read.
  std::vector<std::string> CardNumbers();
  // The invoice of this file issued last, with its issue time as stored;
  // false when it holds none or the table cannot be read.
  bool LastInvoice(InvoiceRowKey& key, std::string& issued);

  // True when every table of `names` exists in the file.
  bool HasTables(const std::vector<std::string>& names);
  // True when the file has the tables without which it is no main database
  // of this workstation.
  bool HasMainTables();
  // Rebuilds the file in place. kDbOk or a negative status.
  int Vacuum();
  // kDbOk when the engine finds the file sound; otherwise kDbError and the
  // engine's first complaint in `problem`.
  int IntegrityCheck(std::string& problem);

 private:
  db::Database& m_db;
};

// Every database file of ours is made of pages of this size.
constexpr size_t kDbPageBytes = 4096;

// Whether `firstPage`, the first bytes of a database file, decrypt under
// `key` as a database's first page: written alone into `scratchFile` (a file
// of the caller's scratch folder, removed again with its logs). False only
// when the key does not open them, so that another key's file or one that is
// no database at all is known from its first page; what passes still needs
// the whole file's checks.
bool FirstPageOpensWithKey(const std::string& firstPage, const std::string& key, const std::string& scratchFile);

// Removes the rollback journal beside `dbFile` ("<file>-journal") when it
// holds no transaction: empty, or its header zeroed as the engine leaves it
// at the end of each transaction of a connection that holds the file alone
// (such a connection deletes it when it closes; one killed before leaves it
// for good). A journal with a header is never touched: the engine plays it
// back. Only while no connection can have the file open (the start, under
// the data root's lock). True when one was removed.
bool RemoveEndedJournal(const std::string& dbFile);

// The data module's open data sets over the tables the file work above
// changes. Before the main database file is replaced: every one of the
// invoices, their lines, the day records, their item rows and the taxpayer.
void CloseRecordTables(TDm_Tax& dm);
// After invoices were deleted: the open invoice and line data sets read
// their tables again.
void RefreshInvoiceTables(TDm_Tax& dm);
// After day records were deleted: the day record data sets are closed.
void CloseDayRecordTables(TDm_Tax& dm);

}  // namespace desk
