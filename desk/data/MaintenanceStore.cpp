#include "data/MaintenanceStore.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "data/Schema.h"

namespace desk {

int MaintenanceStore::Checkpoint() {
  db::RowSet rows;
  const int rc = m_db.Query("PRAGMA wal_checkpoint(TRUNCATE)", {}, rows);
  if (rc < 0) return rc;
  // The first column is 1 when the checkpoint could not run to the end.
  if (rows.RowCount() > 0 && db::AsInt(rows.At(0, size_t{0})) != 0) return db::kDbError;
  return db::kDbOk;
}

int MaintenanceStore::DeleteInvoices(const std::string& fromIso, const std::string& beforeIso) {
  db::Transaction tx(m_db);
  if (!tx.IsActive()) return tx.Status() < 0 ? tx.Status() : db::kDbError;
  int rc = m_db.Exec(
      "DELETE FROM Invoice_Dtl WHERE EXISTS (SELECT 1 FROM Invoice i WHERE i.Inv_No = Invoice_Dtl.Inv_No "
      "AND i.Invoice_NO = Invoice_Dtl.Invoice_NO AND i.Invoice_Type = Invoice_Dtl.Invoice_Type "
      "AND i.Invoice_Date >= ? AND i.Invoice_Date < ?)",
      {fromIso, beforeIso});
  if (rc < 0) return rc;
  // A voided invoice has two rows, its normal and its void one: invoices
  // are counted by code and number.
  db::RowSet counted;
  rc = m_db.Query(
      "SELECT count(*) FROM (SELECT DISTINCT Inv_No, Invoice_NO FROM Invoice "
      "WHERE Invoice_Date >= ? AND Invoice_Date < ?)",
      {fromIso, beforeIso}, counted);
  if (rc < 0) return rc;
  const int invoices = static_cast<int>(db::AsInt(counted.At(0, size_t{0})));
  rc = m_db.Exec("DELETE FROM Invoice WHERE Invoice_Date >= ? AND Invoice_Date < ?", {fromIso, beforeIso});
  if (rc < 0) return rc;
  rc = tx.Commit();
  return rc == db::kDbOk ? invoices : rc;
}

int MaintenanceStore::DeleteDayRecords(const std::string& fromIso, const std::string& beforeIso) {
  db::Transaction tx(m_db);
  if (!tx.IsActive()) return tx.Status() < 0 ? tx.Status() : db::kDbError;
  db::RowSet counted;
  int rc =
      m_db.Query("SELECT count(DISTINCT substr(Inv_Date, 1, 10)) FROM day_record WHERE Inv_Date >= ? AND Inv_Date < ?",
                 {fromIso, beforeIso}, counted);
  if (rc < 0) return rc;
  const int days = static_cast<int>(db::AsInt(counted.At(0, size_t{0})));
  rc = m_db.Exec("DELETE FROM day_record WHERE Inv_Date >= ? AND Inv_Date < ?", {fromIso, beforeIso});
  if (rc < 0) return rc;
  rc = m_db.Exec("DELETE FROM day_record_dtl WHERE Inv_Date >= ? AND Inv_Date < ?", {fromIso, beforeIso});
  if (rc < 0) return rc;
  const int commit = tx.Commit();
  return commit == db::kDbOk ? days : commit;
}

int MaintenanceStore::AddLaterInvoices(db::Database& backup, std::vector<InvoiceRowKey>& added,
                                       std::vector<InvoiceRowKey>& failed, std::string& problem) {
  using Key = std::tuple<std::string, std::string, int64_t>;
  db::RowSet held;
  int rc = m_db.Query("SELECT Inv_No, Invoice_NO, Invoice_Type FROM Invoice", {}, held);
  if (rc < 0) {
    problem = m_db.LastError().text;
    return rc;
  }
  std::set<Key> here;
  for (size_t r = 0; r < held.RowCount(); ++r) {
    here.emplace(db::AsText(held.At(r, size_t{0})), db::AsText(held.At(r, size_t{1})),
                 db::AsInt(held.At(r, size_t{2})));
  }
  // The backup database appends every invoice as it is stored: what comes
  // after the last row this file holds too was stored after the archive.
  db::RowSet rows;
  rc = backup.Query("SELECT rowid, Inv_No, Invoice_NO, Invoice_Type FROM Invoice ORDER BY rowid", {}, rows);
  if (rc < 0) {
    problem = backup.LastError().text;
    return rc;
  }
  size_t first = 0;
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    const Key key{db::AsText(rows.At(r, size_t{1})), db::AsText(rows.At(r, size_t{2})),
                  db::AsInt(rows.At(r, size_t{3}))};
    if (here.count(key) != 0) first = r + 1;
  }
  // Only the columns this file's tables have are named.
  auto insert = [this](const db::TableDef& def, const db::RowSet& from, size_t row) {
    std::string names, marks;
    db::Params values;
    for (size_t c = 0; c < from.ColumnCount(); ++c) {
      if (def.Column(from.Columns()[c]) == nullptr) continue;
      names += (names.empty() ? "\"" : ", \"") + from.Columns()[c] + "\"";
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(from.At(row, c));
    }
    return m_db.Exec("INSERT INTO " + def.name + " (" + names + ") VALUES (" + marks + ")", values);
  };
  const db::TableDef& heads = *db::FindTable(db::MainTables(), "Invoice");
  const db::TableDef& lineDef = *db::FindTable(db::MainTables(), "Invoice_Dtl");
  db::Transaction tx(m_db);
  if (!tx.IsActive()) {
    problem = m_db.LastError().text;
    return tx.Status() < 0 ? tx.Status() : db::kDbError;
  }
  for (size_t r = first; r < rows.RowCount(); ++r) {
    const InvoiceRowKey key{db::AsText(rows.At(r, size_t{1})), db::AsText(rows.At(r, size_t{2})),
                            db::AsInt(rows.At(r, size_t{3}))};
    if (here.count({key.invCode, key.invNo, key.kind}) != 0) continue;
    // Only the rows that go in are read whole.
    db::RowSet head;
    db::RowSet lines;
    int step = backup.Query("SELECT * FROM Invoice WHERE rowid = ?", {rows.At(r, size_t{0})}, head);
    if (step == 0) step = db::kDbError;
    if (step > 0) {
      step = backup.Query(
          "SELECT * FROM Invoice_Dtl WHERE Inv_No = ? AND Invoice_NO = ? AND Invoice_Type = ? ORDER BY rowid",
          {key.invCode, key.invNo, key.kind}, lines);
    }
    db::DbError error = backup.LastError();
    if (step >= 0) {
      // The invoice with its lines, or nothing of it.
      db::Transaction one(m_db);
      step = one.IsActive() ? insert(heads, head, 0) : (one.Status() < 0 ? one.Status() : db::kDbError);
      for (size_t l = 0; step >= 0 && l < lines.RowCount(); ++l) step = insert(lineDef, lines, l);
      if (step >= 0) step = one.Commit();
      if (step < 0) error = m_db.LastError();
    }
    if (step < 0) {
      if (problem.empty()) problem = error.text;
      failed.push_back(key);
      continue;
    }
    here.insert({key.invCode, key.invNo, key.kind});
    added.push_back(key);
  }
  rc = tx.Commit();
  if (rc != db::kDbOk) {
    problem = m_db.LastError().text;
    failed.insert(failed.end(), added.begin(), added.end());
    added.clear();
    return rc;
  }
  return db::kDbOk;
}

bool MaintenanceStore::HasMainTables() { return HasTables({"Invoice", "Invoice_Dtl", "sys_UserInfo", "Operator"}); }

bool MaintenanceStore::HasTables(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    db::RowSet rows;
    if (m_db.Query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", {name},
                   rows) < 0 ||
        db::AsInt(rows.At(0, size_t{0})) == 0) {
      return false;
    }
  }
  return true;
}

int MaintenanceStore::Vacuum() {
  const int rc = m_db.Exec("VACUUM");
  return rc < 0 ? rc : db::kDbOk;
}

int MaintenanceStore::IntegrityCheck(std::string& problem) {
  db::RowSet rows;
  const int rc = m_db.Query("PRAGMA integrity_check", {}, rows);
  if (rc < 0) {
    problem = m_db.LastError().text;
    return rc;
  }
  const std::string first = rows.RowCount() > 0 ? db::AsText(rows.At(0, size_t{0})) : std::string();
  if (first == "ok") return db::kDbOk;
  problem = first;
  return db::kDbError;
}

bool FirstPageOpensWithKey(const std::string& firstPage, const std::string& key, const std::string& scratchFile) {
  {
    std::ofstream out(scratchFile, std::ios::binary | std::ios::trunc);
    out.write(firstPage.data(), static_cast<std::streamsize>(firstPage.size()));
    // A page that cannot be put down is left to the whole file's checks.
    if (!out.flush()) return true;
  }
  int rc = db::kDbOk;
  {
    // The rest of the file is missing: under the right key the engine finds
    // the page and then the file too short for it, under another key (or
    // for bytes that are no database) it finds no database at all.
    db::Database probe;
    rc = probe.Open(scratchFile, key, false);
  }
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(scratchFile + suffix, ec);
  return rc != db::kDbWrongKey;
}

bool RemoveEndedJournal(const std::string& dbFile) {
  const std::string journal = dbFile + "-journal";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(journal, ec))) return false;
  // The header the engine writes when it ends a transaction and keeps the
  // file: its first 28 bytes are zeros.
  constexpr size_t kHeaderBytes = 28;
  char header[kHeaderBytes] = {};
  std::ifstream in(journal, std::ios::binary);
  in.read(header, kHeaderBytes);
  const size_t got = static_cast<size_t>(in.gcount());
  const size_t size = static_cast<size_t>(std::filesystem::file_size(journal, ec));
  if (ec || (size != 0 && got < kHeaderBytes)) return false;
  for (size_t i = 0; i < got; ++i) {
    if (header[i] != 0) return false;
  }
  in.close();
  return std::filesystem::remove(journal, ec) && !ec;
}

void CloseRecordTables(TDm_Tax& dm) {
  for (const char* table : {"Invoice", "Invoice_Dtl", "day_record", "day_record_dtl", "sys_UserInfo"}) {
    if (db::Dataset* data = dm.Table(table)) data->Close();
  }
}

void RefreshInvoiceTables(TDm_Tax& dm) {
  for (const char* table : {"Invoice", "Invoice_Dtl"}) {
    if (db::Dataset* data = dm.Table(table); data && data->IsOpen()) data->Refresh();
  }
}

void CloseDayRecordTables(TDm_Tax& dm) {
  for (const char* table : {"day_record", "day_record_dtl"}) {
    if (db::Dataset* data = dm.Table(table)) data->Close();
  }
}

}  // namespace desk
