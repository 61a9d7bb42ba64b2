#include "data/MaintenanceStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>
#include <utility>

#include "data/Schema.h"
#include "text/Gbk.h"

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

LaterInvoicePull MaintenanceStore::AddLaterInvoices(db::Database& backup) {
  using Key = std::tuple<std::string, std::string, int64_t>;
  LaterInvoicePull pull;
  db::RowSet held;
  int rc = m_db.Query("SELECT Inv_No, Invoice_NO, Invoice_Type, Invoice_Date FROM Invoice", {}, held);
  if (rc < 0) {
    pull.problem = m_db.LastError().text;
    pull.status = rc;
    return pull;
  }
  // An invoice is its code and number, with each row of it (normal or
  // red-letter, and a void one beside it); its issue time is the collector's.
  std::set<Key> here;
  std::set<std::pair<std::string, std::string>> invoicesHere;
  std::string lastIssued;
  for (size_t r = 0; r < held.RowCount(); ++r) {
    const std::string code = db::AsText(held.At(r, size_t{0}));
    const std::string number = db::AsText(held.At(r, size_t{1}));
    here.emplace(code, number, db::AsInt(held.At(r, size_t{2})));
    invoicesHere.emplace(code, number);
    lastIssued = std::max(lastIssued, db::AsText(held.At(r, size_t{3})));
  }
  // The backup database's rows by issue time, not by where they sit: a
  // backup database made anew and filled by a read holds them in any order.
  db::RowSet rows;
  rc = backup.Query("SELECT Inv_No, Invoice_NO, Invoice_Type, Invoice_Date FROM Invoice ORDER BY Invoice_Date, rowid",
                    {}, rows);
  if (rc < 0) {
    pull.problem = backup.LastError().text;
    pull.status = rc;
    return pull;
  }
  std::vector<InvoiceRowKey> later;
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    InvoiceRowKey key{db::AsText(rows.At(r, size_t{0})), db::AsText(rows.At(r, size_t{1})),
                      db::AsInt(rows.At(r, size_t{2}))};
    if (!here.emplace(key.invCode, key.invNo, key.kind).second) continue;
    const bool isIssuedSince = db::AsText(rows.At(r, size_t{3})) >= lastIssued;
    if (!isIssuedSince && invoicesHere.count({key.invCode, key.invNo}) == 0) continue;
    later.push_back(std::move(key));
  }
  if (later.empty()) return pull;
  bool isCommitted = false;
  {
    db::Transaction tx(m_db);
    bool isWholeLost = !tx.IsActive();
    if (isWholeLost) pull.problem = m_db.LastError().text;
    for (size_t i = 0; i < later.size() && !isWholeLost; ++i) {
      const InvoiceRowKey& key = later[i];
      db::Database* failedIn = &m_db;
      db::DbError error;
      {
        // The row with its lines, or nothing of it.
        db::Transaction one(m_db);
        int step = one.IsActive() ? CopyInvoiceRow(backup, m_db, db::MainTables(), key, failedIn)
                                  : (one.Status() < 0 ? one.Status() : db::kDbError);
        if (step > 0) step = one.Commit();
        if (step == 0 && !one.IsActive()) {
          pull.added.push_back(key);
          continue;
        }
        error = step == 0 ? db::DbError{db::kDbNoRow, base::text::Gbk("备份数据库中已没有这张发票")}
                          : failedIn->LastError();
      }
      if (pull.problem.empty()) pull.problem = error.text;
      pull.failed.push_back(key);
      // The engine may have rolled the whole pull back by itself: a later
      // row's savepoint would then be a transaction of its own. A full disk
      // ends the pull as well; none of it stays.
      isWholeLost = (failedIn == &m_db && error.isDiskFull) || !m_db.IsInTransaction();
    }
    if (!isWholeLost) {
      rc = tx.Commit();
      isCommitted = rc == db::kDbOk;
      if (!isCommitted && pull.problem.empty()) pull.problem = m_db.LastError().text;
    }
  }
  if (isCommitted && pull.failed.empty()) return pull;
  // A failure leaves the answer to the file: what it holds came back.
  pull.added.clear();
  pull.failed.clear();
  for (const InvoiceRowKey& key : later) {
    rc = HoldsInvoiceRow(m_db, key);
    if (rc < 0) {
      pull.isInDoubt = true;
      pull.problem = m_db.LastError().text;
      pull.added.clear();
      pull.failed = later;
      return pull;
    }
    (rc > 0 ? pull.added : pull.failed).push_back(key);
  }
  return pull;
}

std::vector<std::string> MaintenanceStore::CardNumbers() {
  db::RowSet rows;
  std::vector<std::string> cards;
  if (m_db.Query("SELECT TaxCardNO FROM sys_UserInfo", {}, rows) < 0) return cards;
  for (size_t r = 0; r < rows.RowCount(); ++r) cards.push_back(db::AsText(rows.At(r, size_t{0})));
  return cards;
}

bool MaintenanceStore::LastInvoice(InvoiceRowKey& key, std::string& issued) {
  db::RowSet last;
  if (m_db.Query("SELECT Inv_No, Invoice_NO, Invoice_Type, Invoice_Date FROM Invoice "
                 "ORDER BY Invoice_Date DESC, rowid DESC LIMIT 1",
                 {}, last) <= 0) {
    return false;
  }
  key = {db::AsText(last.At(0, size_t{0})), db::AsText(last.At(0, size_t{1})), db::AsInt(last.At(0, size_t{2}))};
  issued = db::AsText(last.At(0, size_t{3}));
  return true;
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
