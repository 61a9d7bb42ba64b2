#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/OperatorUi.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Schema.h"

// The data module: owner of the main and the backup database connections,
// their tables, and the few routines every unit reaches the data through.
// It is a plain object built by the program block (or by a test in its own
// data root) and passed to whoever needs it.
namespace desk {

// The questions and warnings the data module's checks put to the operator
// are the operator kit's DataPrompts (core/OperatorUi.h).

// Where the workstation's main database lives below the data root.
constexpr char kMainDbDir[] = "DB";
constexpr char kMainDbFile[] = "Tax_DB.db";
// The name of a card's backup database in its folder.
constexpr char kBackupDbFile[] = "TAXBk.db";
// A card number names the folder of its backup database below the backups'
// folder: only its 16 hexadecimal digits may do so.
bool IsCardNo(const std::string& card);

// The four download addresses of the update check.
struct UpdateUrls {
  std::string UrlVerTxt;
  std::string UrlUsbApp;
  std::string UrlCodeRar;
  std::string UrlInstallRar;
};

// How the page-by-page check of the main database stands.
enum class MainCheck { Running, Passed, Failed };

class TDm_Tax {
 public:
  TDm_Tax(std::string dataRoot, DataPrompts& prompts);
  ~TDm_Tax();
  TDm_Tax(const TDm_Tax&) = delete;
  TDm_Tax& operator=(const TDm_Tax&) = delete;

  // Connects the main database (a new workstation gets a fresh one, created
  // from the table definitions; an older one gains what it lacks). A file
  // that is there must pass the engine's quick check: an empty, unreadable
  // or damaged one is refused, never made anew. kDbOk or a database status;
  // the text to show is then in ErrorText().
  int DataModuleCreate();
  // The program's start: the same, except that the page-by-page check of a
  // main database that is there runs on a connection of its own while the
  // program goes on to its login (only a database whose tables must be
  // brought up waits for it here). The file is opened and read with the
  // configured key before this answers. Until WaitForMainCheck() answers
  // Passed, nothing may be written to either database nor sent to the
  // collector.
  int StartDataModule();
  // Waits up to `waitMs` milliseconds (negative: until it ends) for the
  // check StartDataModule started. Passed: the tables are brought up to
  // their definitions (the first writes) and the work may begin. Failed:
  // the main database is closed, ErrorText() and IsMainDamaged() tell why
  // as after a failed DataModuleCreate, and the check's findings are in the
  // send log. After DataModuleCreate it answers at once.
  MainCheck WaitForMainCheck(int waitMs = -1);
  const std::string& ErrorText() const { return m_errorText; }
  // After a failed start: the main database file is there but damaged
  // (empty, unreadable with the configured key, or failing the check), so a
  // restore from a backup is the way on.
  bool IsMainDamaged() const { return m_isMainDamaged; }

  const std::string& StartDir() const { return m_startDir; }
  const std::string& IniPath() const { return m_iniPath; }
  const std::string& DbPath() const { return m_dbPath; }

  db::Database& ADOConnect() { return m_main; }
  db::Database& BkConnection() { return m_backup; }

  // Makes a card's backup database at `path` from its template definitions
  // when the file is missing (an existing one is never replaced) and
  // connects it. kDbOk or a database status.
  int ConnectBackupDb(const std::string& path);
  void CloseBackupDb();

  // Runs one statement on the main database; the number of rows changed or
  // a negative status. Every value is bound from `params`.
  int ExeSQL(std::string_view sql, const db::Params& params = {});
  // Opens a query on the main database into Run_Query; the row count or a
  // negative status. The rows stay until the next OpenSQL. Amount columns
  // come back as whole fen.
  int OpenSQL(std::string_view sql, const db::Params& params = {});
  int BkExeSQL(std::string_view sql, const db::Params& params = {});
  int BkOpenSQL(std::string_view sql, const db::Params& params = {});
  db::RowSet Run_Query;
  db::RowSet BKRun_Query;

  // The next free product number of `width` digits, as its decimal digits
  // without padding: one more than the largest all-digit number of that
  // width, or, when that would need more digits, the smallest number of the
  // width not in use. Empty when no number is free or the table cannot be
  // read. Never a number that exists.
  std::string NextProductNo(int width);

  // The pieces of `text` between `separator`s; a trailing separator makes
  // no empty last piece, an empty text an empty list.
  static void SplitToList(std::string_view text, std::string_view separator, std::vector<std::string>& list);

  // The update download addresses on the tax server at host:port; logs the
  // installer's address to the send log.
  UpdateUrls BuildUpdateUrls(const std::string& serverHost, const std::string& serverPort);

  // Tables of the main and the backup database by table name, opened on
  // first use. The tables with checks carry them.
  // nullptr for a name the database does not have.
  db::Dataset* Table(std::string_view tableName);
  db::Dataset* BkTable(std::string_view tableName);
  db::Dataset& TmpBatchInv() { return *Table("TmpBatchInv"); }
  db::Dataset& T_PrintItemInfo() { return *Table("PrintItemInfo"); }

  // Q_Invoice: invoices selected by the storage layer's `where` (a fixed
  // text; empty for all), with the calculated field Inv_Type.
  int OpenQ_Invoice(std::string_view where, const db::Params& params, db::RowSet& rows);
  // Q_Day_record: the day records summed by month (Inv_Month "yyyy-mm"),
  // with the calculated field Money; amounts in fen.
  int OpenQ_Day_record(db::RowSet& rows);

  // The calculated text of an invoice type: "正常票", "退票", "废票" (GBK);
  // empty for any other code.
  static std::string InvTypeText(int64_t invoiceType);

 private:
  struct CheckRun;

  void InstallChecks(db::Dataset& table);
  int OpenMain(bool isCheckApart);
  // The tables brought up to their definitions and the default print
  // layouts added: the start's writes, made once the check has passed.
  int FinishStart();
  // The engine's quick check of the open main database; its findings in
  // `findings` when it fails.
  int QuickCheck(std::vector<std::string>& findings);
  // The main database is refused for `findings` (the damage, one line or
  // the check's whole answer): the box's text says it in a line or two,
  // the send log keeps all of it, and the connection is closed.
  void RefuseDamaged(const std::vector<std::string>& findings);
  void RefuseUnopened(const db::DbError& error, const std::string& key);
  void StopCheck();

  std::string m_dataRoot;
  DataPrompts& m_prompts;
  std::string m_startDir;
  std::string m_iniPath;
  std::string m_dbPath;
  std::string m_errorText;
  bool m_isMainDamaged = false;
  MainCheck m_mainCheck = MainCheck::Failed;
  std::unique_ptr<CheckRun> m_check;
  db::Database m_main;
  db::Database m_backup;
  std::map<std::string, std::unique_ptr<db::Dataset>, std::less<>> m_tables;
  std::map<std::string, std::unique_ptr<db::Dataset>, std::less<>> m_bkTables;
  double m_rememberedDateMargin = 0;
};

}  // namespace desk
