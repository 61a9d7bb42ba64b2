// A restore's pull of later invoices over two small encrypted databases made
// from the bytes: the restored file (the archive's main database) and the
// card's backup database, their rows in the bytes' order. Whatever the rows
// and wherever they sit, the pull takes exactly the rows the archive lacks
// that were issued no earlier than its last invoice or belong to an invoice
// it holds, each with its lines, and nothing older; what it says came back
// is what the file holds.
//
// The first byte: bit 0 makes the restored file's Invoice table as an older
// program made it, without MYFS. Then three bytes a row:
//   byte 0: bit 0 in the archive, bit 1 in the backup database, bits 2-3 the
//           kind (0 normal, 1 red-letter, else void), bits 4-7 the number;
//   byte 1: the issue time, minutes after 2013-05-01 08:00;
//   byte 2: bit 0 the second roll code, bits 1-2 the number of lines.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "data/Database.h"
#include "data/MaintenanceStore.h"
#include "data/Schema.h"

namespace {

using desk::db::AsInt;
using desk::db::AsText;
using Key = std::tuple<std::string, std::string, int64_t>;

void Check(bool isHeld, const char* what) {
  if (isHeld) return;
  std::fprintf(stderr, "restore pull: %s\n", what);
  std::abort();
}

struct Stored {
  std::map<Key, std::string> issued;  // by key: the issue time
  std::map<Key, int64_t> lines;
};

Stored Read(desk::db::Database& db) {
  Stored s;
  desk::db::RowSet rows;
  db.Query("SELECT Inv_No, Invoice_NO, Invoice_Type, Invoice_Date FROM Invoice", {}, rows);
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    s.issued[{AsText(rows.At(r, size_t{0})), AsText(rows.At(r, size_t{1})), AsInt(rows.At(r, size_t{2}))}] =
        AsText(rows.At(r, size_t{3}));
  }
  db.Query("SELECT Inv_No, Invoice_NO, Invoice_Type, count(*) FROM Invoice_Dtl GROUP BY 1, 2, 3", {}, rows);
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    s.lines[{AsText(rows.At(r, size_t{0})), AsText(rows.At(r, size_t{1})), AsInt(rows.At(r, size_t{2}))}] =
        AsInt(rows.At(r, size_t{3}));
  }
  return s;
}

void Add(desk::db::Database& db, const std::string& code, const std::string& number, int64_t kind,
         const std::string& issued, int lines) {
  // A row the table refuses (its key taken) is left out, as a store would.
  desk::db::Transaction tx(db);
  if (db.Exec("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date) VALUES (?, ?, ?, ?)",
              {code, number, kind, issued}) < 0) {
    return;
  }
  for (int l = 0; l < lines; ++l) {
    if (db.Exec("INSERT INTO Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, Invoice_Date) "
                "VALUES (?, ?, ?, ?, ?)",
                {code, number, kind, int64_t{l}, issued.substr(0, 10)}) < 0) {
      return;
    }
  }
  tx.Commit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  static const std::filesystem::path dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path d =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("k7-pull-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  std::error_code ec;
  for (const char* name :
       {"restored.db", "restored.db-wal", "restored.db-shm", "backup.db", "backup.db-wal", "backup.db-shm"}) {
    std::filesystem::remove(dir / name, ec);
  }
  desk::db::Database restored;
  desk::db::Database backup;
  Check(restored.Open((dir / "restored.db").string(), "fuzz", true) == desk::db::kDbOk, "restored file opens");
  Check(backup.Open((dir / "backup.db").string(), "fuzz", true) == desk::db::kDbOk, "backup database opens");
  Check(desk::db::CreateOrUpgrade(restored, desk::db::MainTables()) == desk::db::kDbOk, "restored file made");
  Check(desk::db::CreateOrUpgrade(backup, desk::db::BackupTables()) == desk::db::kDbOk, "backup database made");
  if ((bytes[0] & 1) != 0) {
    desk::db::TableDef older = *desk::db::FindTable(desk::db::MainTables(), "Invoice");
    std::erase_if(older.columns, [](const desk::db::ColumnDef& c) { return c.name == "MYFS"; });
    Check(restored.Exec("DROP TABLE Invoice") >= 0 && restored.Exec(desk::db::CreateTableSql(older)) >= 0,
          "older table made");
  }
  for (size_t i = 1; i + 3 <= size; i += 3) {
    const uint8_t where = bytes[i], minutes = bytes[i + 1], more = bytes[i + 2];
    const std::string code = (more & 1) != 0 ? "144001135002" : "144001135001";
    char number[16];
    std::snprintf(number, sizeof number, "%08d", 500 + (where >> 4));
    const int64_t kind = ((where >> 2) & 3) == 0 ? 1 : ((where >> 2) & 3) == 1 ? 2 : 3;
    char issued[32];
    std::snprintf(issued, sizeof issued, "2013-05-01 %02d:%02d:00", 8 + minutes / 60, minutes % 60);
    const int lines = (more >> 1) & 3;
    if ((where & 1) != 0) Add(restored, code, number, kind, issued, lines);
    if ((where & 2) != 0) Add(backup, code, number, kind, issued, lines);
  }
  const Stored before = Read(restored);
  const Stored source = Read(backup);
  // The later rows, found here from the rule alone.
  std::string last;
  std::set<std::pair<std::string, std::string>> invoices;
  for (const auto& [key, issued] : before.issued) {
    last = std::max(last, issued);
    invoices.emplace(std::get<0>(key), std::get<1>(key));
  }
  std::set<Key> later;
  for (const auto& [key, issued] : source.issued) {
    if (before.issued.count(key) != 0) continue;
    if (issued >= last || invoices.count({std::get<0>(key), std::get<1>(key)}) != 0) later.insert(key);
  }
  // As the restore does: the file takes this program's tables, then the pull.
  Check(desk::db::CreateOrUpgrade(restored, desk::db::MainTables()) == desk::db::kDbOk, "restored file upgraded");
  const desk::LaterInvoicePull pull = desk::MaintenanceStore(restored).AddLaterInvoices(backup);
  Check(pull.status == desk::db::kDbOk && !pull.isInDoubt, "the pull ran");
  Check(pull.failed.empty(), "every later row went in");
  std::set<Key> added;
  for (const desk::InvoiceRowKey& k : pull.added) {
    Check(added.insert({k.invCode, k.invNo, k.kind}).second, "each row named once");
  }
  Check(added == later, "the rows brought back are the later ones");
  const Stored after = Read(restored);
  for (const auto& [key, issued] : after.issued) {
    const bool wasThere = before.issued.count(key) != 0;
    Check(wasThere || later.count(key) != 0, "nothing but the later rows is added");
    const auto& from = wasThere ? before : source;
    const auto found = from.lines.find(key);
    const auto kept = after.lines.find(key);
    Check((found == from.lines.end() ? 0 : found->second) == (kept == after.lines.end() ? 0 : kept->second),
          "each row has its lines");
  }
  Check(after.issued.size() == before.issued.size() + later.size(), "every later row is in the file");
  return 0;
}
