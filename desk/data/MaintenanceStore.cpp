#include "data/MaintenanceStore.h"

#include <filesystem>
#include <fstream>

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
