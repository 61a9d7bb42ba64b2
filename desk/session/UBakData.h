#pragma once

#include <string>

#include "data/CardBackupStore.h"
#include "data/dmMain.h"
#include "session/CommonSession.h"
#include "session/SessionUi.h"

// Unit UBakData: the copy of the collector's machine-information block kept
// per fiscal card in a backup database outside the program's files, so that
// a replaced collector (or one that lost its data) gets its block and its
// open rolls back; and the creation and connection of that backup database,
// which the invoice store writes every invoice into as well.
namespace desk {

// The directory that holds one backup folder per card: [BackUp] BackupDir
// of the settings in `dataRoot`; else kDefaultBackupDirName under the data
// root when that folder exists already; else kDefaultBackupDirName in
// $XDG_DATA_HOME (~/.local/share when unset), outside the program's own
// files.
std::string BackupRootDir(const std::string& dataRoot);
// The empty backup database every card's copy is made from, in `dataRoot`.
std::string BackupTemplatePath(const std::string& dataRoot);

class UBakData {
 public:
  // `dataRoot` holds the settings and the backup template.
  UBakData(TDm_Tax& dm, SessionUi& ui, CollectorSession& session, std::string dataRoot);

  // At every login and when the main window closes: refreshes the card's
  // backup row from an initialised collector, restores the block and the open
  // rolls to an uninitialised one, or offers to initialise a new machine.
  // True when backed up, restored or initialised. Progress and failure texts
  // go to `status` when given.
  bool BackupMacInfo(StatusText* status);
  // Initialises the connected collector as a new machine; the outcome is
  // NewMachineRegistered.
  void InitNewMachine(StatusText* status);
  // True when the card's backup database exists or was made from the
  // template. Sets BackupDir.
  bool CreateBackupDb(const std::string& cardNo);
  // True when the data module's backup connection is open on the card's
  // backup database.
  bool ConnectBackupDb(const std::string& cardNo);
  // The roll set-up and the verification a restored machine still owes.
  void CheckRestoredMachine(const std::string& machineNo);
  // The backup invoices of the machine still to verify; they and the lines of
  // the first stay in BkInvoices()/BkInvoiceLines() for the verification form.
  int CountBackupInvoices(const std::string& machineNo);

  const db::RowSet& BkInvoices() const { return m_bkInvoices; }
  const db::RowSet& BkInvoiceLines() const { return m_bkInvoiceLines; }

 private:
  void SetStatus(StatusText* status, const std::string& textGbk);
  bool UpdateFlag(CardFlag flag, bool value);
  bool ReadFlag(CardFlag flag);

  TDm_Tax& m_dm;
  SessionUi& m_ui;
  CollectorSession& m_session;
  // The session values of the collector session above.
  SessionState& m_state;
  std::string m_dataRoot;
  std::string m_cardNo;  // the card whose backup row is current
  db::RowSet m_bkInvoices;
  db::RowSet m_bkInvoiceLines;
  db::RowSet m_row;
};

}  // namespace desk
