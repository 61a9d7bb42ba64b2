#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Database.h"
#include "data/Schema.h"

// One invoice row copied with its lines from one database into another, as
// stored: the backup's catch-up from the main database and a restore's pull
// of later invoices from the card's backup database both copy through it.
namespace desk {

// One invoice row by its key: code (Inv_No, as stored), number and kind.
struct InvoiceRowKey {
  std::string invCode;
  std::string invNo;
  int64_t kind = 0;
};

// Copies the `Invoice` row of `key` and its `Invoice_Dtl` lines from `from`
// into `to`, the values as they are stored, naming the source's columns that
// `toTables` (the definitions `to`'s tables were made or upgraded from)
// have. The caller holds the transaction around it. 1 when the row was
// copied, 0 when `from` holds no such row, or the failing status with
// `failedIn` set to the database whose LastError() says why.
int CopyInvoiceRow(db::Database& from, db::Database& to, const std::vector<db::TableDef>& toTables,
                   const InvoiceRowKey& key, db::Database*& failedIn);

// Whether `db` holds the `Invoice` row of `key`: 1 or 0, or the failing
// status (LastError() says why).
int HoldsInvoiceRow(db::Database& db, const InvoiceRowKey& key);

}  // namespace desk
