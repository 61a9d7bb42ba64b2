#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include "K7K8Link.h"
#include "backup/BackupUi.h"
#include "data/MaintenanceStore.h"
// The data module.
namespace desk {
class TDm_Tax;
}

// Backup of the main database into an encrypted ZIP archive, its restore,
// the removal of old invoices and day records and the compaction of the
// main and the card's backup database: the logic behind the backup form.
namespace desk {

// The choices of the maintenance page, in their order.
enum class MaintenanceKind { InvoiceDetail = 0, DayRecords = 1, Compact = 2 };

// The largest database a restore takes out of an archive.
constexpr uint64_t kMaxRestoredDbBytes = uint64_t{4} << 30;

class BackupFlow {
 public:
  // `cardBackupDir` is the folder of the current card's backup database
  // (empty when none is known); it is used when the data module has no
  // backup connection open.
  BackupFlow(TDm_Tax& dm, BackupUi& ui, std::string cardBackupDir);

  // "Backup" and the date as yymmdd.
  static std::string DefaultBaseName(TDateTime today);
  // The archive of `baseName` in `dir`: one separator between them, the
  // trimmed base name, ".ZIP". Without a folder the archive goes to the
  // data root. Empty when the base name is empty or names a folder.
  std::string ArchivePath(const std::string& dir, const std::string& baseName) const;

  // [Backup] RestoreDir: the folder last chosen for backups. Paths here are
  // file-system paths (UTF-8); the settings file keeps them in GBK.
  std::string RestoreDir() const;
  bool SetRestoreDir(const std::string& dir);

  // Archives the main database. True once the archive is complete under its
  // name; every failure is shown.
  bool Backup(const std::string& dir, const std::string& baseName);
  // Asks, then puts the archive's database in place of the main one. True
  // when the database was replaced: the program then ends. Anything else
  // (also another connection open on the main database, or the data root's
  // lock not held by this program) leaves the main database as it was and
  // connected. A main database that does not open with the key (the start
  // refused it) is kept beside the restored one under a name of its own.
  // The invoices the card's backup database holds beyond the archive go into
  // the restored database with it; those that cannot are named.
  bool Restore(const std::string& archivePath);
  // The maintenance page's action for the chosen kind and dates. True when
  // the action ran to its end.
  bool DoDataMaintenance(MaintenanceKind kind, TDateTime beginDate, TDateTime endDate);
  // Rebuilds `file` (a database under `key`) through a copy in a folder of
  // its own beside it ("~K7Compact-…", ScratchDir.h) that must pass the
  // engine's integrity check before it replaces the file. Only the holder of
  // the data root's lock compacts, and only while no other connection has the
  // file open. False with the reason in `error`; the file is then unchanged.
  bool CompactDatabaseFile(const std::string& file, const std::string& key, std::string& error);

  // The main database file the backup takes and the restore replaces.
  const std::string& DbPath() const;

  // Connects the main database again when something left it closed; never
  // over a main database file that is gone (the engine would make it anew,
  // empty) nor after a restore that could not move back what it moved.
  void Reconnect();

  // What a restore killed after it replaced the main database left beside
  // it: its unlocked work folders and the zeroed journal of the file it
  // held. Only at the start, under the data root's lock, before the main
  // database is opened.
  static void RemoveRestoreLeftovers(const std::string& dbPath);

 private:
  // What a restore took from the card's backup database, and what not.
  struct LaterInvoices {
    std::string backupPath;
    std::vector<InvoiceRowKey> added;
    std::vector<InvoiceRowKey> failed;
    std::string problem;        // why the failed ones did not go in
    std::string unread;         // why the backup database was not read at all
    std::string lastInArchive;  // the archive's newest invoice, for the advice
    bool isInDoubt = false;     // the restored file could not be read back after a failure
  };

  std::string BackupDbPath() const;
  // The card's backup database a restore compares `restored` with; empty
  // with `isKnown` false when this workstation has none.
  std::string CardBackupDbFor(db::Database& restored, bool& isKnown) const;
  LaterInvoices TakeLaterInvoices(db::Database& restored, const std::string& key);
  void TellLaterInvoices(const LaterInvoices& later);
  bool DeleteInvoices(TDateTime beginDate, TDateTime endDate, const std::string& itemText);
  bool DeleteDayRecords(TDateTime beginDate, TDateTime endDate, const std::string& itemText);
  bool Compact();
  // Brings the main database's log into its file and closes the
  // connection; false with the reason when that failed (it is then open).
  bool CloseMainForFileWork(std::string& error);

  TDm_Tax& m_dm;
  BackupUi& m_ui;
  std::string m_cardBackupDir;
  // A restore moved main database files that it could not move back.
  bool m_isLeftApart = false;
};

}  // namespace desk
