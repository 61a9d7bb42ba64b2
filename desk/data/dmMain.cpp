#include "data/dmMain.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/InvoiceKind.h"
#include "log/SendLog.h"
#include "text/HexText.h"
#include "config/Settings.h"
#include "data/PrintLayouts.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::config::kUserFileName;
using base::config::Settings;
using base::log::SendLog;
namespace settings = base::config::settings;

namespace desk {

bool IsCardNo(const std::string& card) {
  return card.size() == 16 && std::all_of(card.begin(), card.end(), base::text::IsHexDigit);
}

namespace {

// Decimal text plus one; "" when the digits are not a number.
std::string IncrementDigits(std::string digits) {
  if (!base::text::IsAllDigits(digits)) return {};
  size_t i = digits.size();
  while (i > 0) {
    --i;
    if (digits[i] != '9') {
      ++digits[i];
      break;
    }
    digits[i] = '0';
    if (i == 0) digits.insert(digits.begin(), '1');
  }
  size_t nz = digits.find_first_not_of('0');
  return nz == std::string::npos ? "0" : digits.substr(nz);
}

std::string PadLeftZeros(const std::string& digits, size_t width) {
  return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

// The tables whose rows the operator deletes one by one from the master-data
// forms: each deletion is asked for once more here.
constexpr const char* kConfirmDeleteTables[] = {"UserNameList", "UserRemarkList", "CDXX", "CLLX", "CPXH", "CGS",
                                                "JYDW"};

constexpr char kDateFieldName[] = "Invoice_Date";

// The page-by-page check of `conn`: the engine's findings, one a row, and
// the query's own status.
int RunQuickCheck(db::Database& conn, std::vector<std::string>& findings) {
  db::RowSet rows;
  const int rc = conn.Query("PRAGMA quick_check", {}, rows);
  findings.clear();
  for (size_t r = 0; r < rows.RowCount(); ++r) findings.push_back(db::AsText(rows.At(r, size_t{0})));
  return rc;
}

// The check found nothing: its one finding is "ok".
bool CheckPassed(const std::vector<std::string>& findings) { return findings.size() == 1 && findings[0] == "ok"; }

}  // namespace

TDm_Tax::TDm_Tax(std::string dataRoot, DataPrompts& prompts) : m_dataRoot(std::move(dataRoot)), m_prompts(prompts) {
  if (m_dataRoot.empty() || m_dataRoot.back() != '/') m_dataRoot += '/';
  m_startDir = m_dataRoot;
  m_iniPath = m_dataRoot + kUserFileName;
  m_dbPath = m_dataRoot + kMainDbDir + "/" + kMainDbFile;
}

// The check of the main database on a thread and a connection of its own;
// the findings wait here until the program's thread takes them.
struct TDm_Tax::CheckRun {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable done;
  bool isDone = false;
  bool isStopping = false;
  db::Database* running = nullptr;  // while the check's statement may run
  int status = db::kDbOk;
  db::DbError error;
  std::vector<std::string> findings;
};

TDm_Tax::~TDm_Tax() {
  StopCheck();
  m_tables.clear();
  m_bkTables.clear();
}

int TDm_Tax::DataModuleCreate() {
  m_errorText.clear();
  m_isMainDamaged = false;
  // [Login] Connect chooses between two drivers to the same main database
  // elsewhere; this platform has one engine, so every value opens it.
  return OpenMain(false);
}

int TDm_Tax::StartDataModule() {
  m_errorText.clear();
  m_isMainDamaged = false;
  return OpenMain(true);
}

int TDm_Tax::OpenMain(bool isCheckApart) {
  StopCheck();
  m_mainCheck = MainCheck::Failed;
  std::error_code ec;
  std::filesystem::create_directories(m_dataRoot + kMainDbDir, ec);
  const std::string key = Settings(m_dataRoot).Read(settings::kDatabasePassword);
  // Only a missing file makes a new database. A file that is there but
  // empty or unreadable held the invoices: made anew, they would be gone
  // without a word.
  std::string damage;
  const std::filesystem::file_status status = std::filesystem::status(m_dbPath, ec);
  const bool isThere = std::filesystem::exists(status);
  if (isThere && !std::filesystem::is_regular_file(status)) {
    damage = base::text::Gbk("数据库文件不是普通文件。");
  } else if (isThere && std::filesystem::file_size(m_dbPath, ec) == 0) {
    damage = base::text::Gbk("数据库文件的长度为零。");
  } else if (isThere && ::access(m_dbPath.c_str(), R_OK) != 0) {
    damage = base::text::Gbk("数据库文件无法读取。");
  }
  if (!damage.empty()) {
    RefuseDamaged({damage});
    return db::kDbCannotOpen;
  }
  int rc = m_main.Open(m_dbPath, key, !isThere);
  if (rc != db::kDbOk && isThere && m_main.LastError().isDamaged && rc != db::kDbWrongKey) {
    RefuseDamaged({m_main.LastError().text});
    return rc;
  }
  if (rc == db::kDbWrongKey && isThere && !key.empty()) {
    // A first page that does not decrypt: the file was damaged at its head
    // or is not this workstation's; either way a backup is the way on.
    RefuseDamaged({base::text::Gbk("数据库文件无法用本系统的密钥读取（文件已损坏，或不是本系统的数据库）：") +
                   m_main.LastError().text});
    return rc;
  }
  if (rc != db::kDbOk) {
    RefuseUnopened(m_main.LastError(), key);
    return rc;
  }
  if (isThere && isCheckApart) {
    m_check = std::make_unique<CheckRun>();
    m_mainCheck = MainCheck::Running;
    CheckRun& run = *m_check;
    m_check->thread = std::thread([&run, path = m_dbPath, key] {
      db::Database conn;
      int rc = conn.Open(path, key, false);
      std::vector<std::string> findings;
      if (rc == db::kDbOk) {
        std::lock_guard<std::mutex> lock(run.mutex);
        if (run.isStopping) rc = db::kDbAborted;
        run.running = &conn;
      }
      if (rc == db::kDbOk) rc = RunQuickCheck(conn, findings);
      std::lock_guard<std::mutex> lock(run.mutex);
      run.running = nullptr;
      run.status = rc;
      run.error = conn.LastError();
      run.findings = std::move(findings);
      conn.Close();
      run.isDone = true;
      run.done.notify_all();
    });
    // Tables that lack what the definitions promise are brought up before
    // anyone reads them, and that is a write: it waits for the check.
    // A table list that cannot be read is told by the check's verdict.
    const int needs = db::NeedsUpgrade(m_main, db::MainTables());
    if (needs == 0) return db::kDbOk;
    return WaitForMainCheck(-1) == MainCheck::Passed ? db::kDbOk : db::kDbError;
  }
  if (isThere) {
    // The pages and their trees are checked before anything is issued: a
    // sale the collector has issued must find a store that can keep it.
    std::vector<std::string> findings;
    if (QuickCheck(findings) != db::kDbOk) {
      if (m_main.LastError().isDiskFull) {
        RefuseUnopened(m_main.LastError(), key);
      } else {
        RefuseDamaged(findings);
      }
      return db::kDbError;
    }
  }
  rc = FinishStart();
  if (rc == db::kDbOk) m_mainCheck = MainCheck::Passed;
  return rc;
}

int TDm_Tax::FinishStart() {
  int rc = db::CreateOrUpgrade(m_main, db::MainTables());
  if (rc == db::kDbOk) rc = db::AddDefaultPrintLayouts(m_main);
  if (rc != db::kDbOk) {
    RefuseUnopened(m_main.LastError(), Settings(m_dataRoot).Read(settings::kDatabasePassword));
  }
  return rc;
}

MainCheck TDm_Tax::WaitForMainCheck(int waitMs) {
  if (!m_check) return m_mainCheck;
  {
    std::unique_lock<std::mutex> lock(m_check->mutex);
    const auto isDone = [this] { return m_check->isDone; };
    if (waitMs < 0) {
      m_check->done.wait(lock, isDone);
    } else if (!m_check->done.wait_for(lock, std::chrono::milliseconds(waitMs), isDone)) {
      return MainCheck::Running;
    }
  }
  m_check->thread.join();
  const std::unique_ptr<CheckRun> run = std::move(m_check);
  const bool isOk = run->status >= 0 && CheckPassed(run->findings);
  if (isOk) {
    // A login cancelled while the check ran closed the connection: there
    // is then nothing left to bring up.
    m_mainCheck = !m_main.IsOpen() || FinishStart() == db::kDbOk ? MainCheck::Passed : MainCheck::Failed;
    return m_mainCheck;
  }
  m_mainCheck = MainCheck::Failed;
  if (run->status < 0 && (run->error.isDiskFull || run->status == db::kDbAborted)) {
    RefuseUnopened(run->error, Settings(m_dataRoot).Read(settings::kDatabasePassword));
  } else if (run->status < 0) {
    RefuseDamaged({run->error.text});
  } else {
    RefuseDamaged(run->findings);
  }
  return m_mainCheck;
}

void TDm_Tax::StopCheck() {
  if (!m_check) return;
  {
    std::lock_guard<std::mutex> lock(m_check->mutex);
    m_check->isStopping = true;
    if (m_check->running) m_check->running->Interrupt();
  }
  m_check->thread.join();
  m_check.reset();
  m_mainCheck = MainCheck::Failed;
}

namespace {

// The engine's findings one a line, without its headings ("*** in database
// main ***"): the check answers a row per finding or one row of many lines.
std::vector<std::string> FindingLines(const std::vector<std::string>& findings) {
  std::vector<std::string> lines;
  for (const std::string& finding : findings) {
    size_t from = 0;
    while (from <= finding.size()) {
      size_t to = finding.find('\n', from);
      if (to == std::string::npos) to = finding.size();
      std::string line = base::text::TrimSpaces(finding.substr(from, to - from));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line.rfind("*** ", 0) != 0) lines.push_back(std::move(line));
      from = to + 1;
    }
  }
  return lines;
}

// A finding as the box shows it: no longer than a line of the box.
constexpr size_t kFindingBytes = 120;

// The head of a GBK text within `limit` bytes, no double-byte character split.
std::string FindingHead(const std::string& gbk, size_t limit) {
  size_t i = 0;
  while (i < gbk.size()) {
    const auto byte = static_cast<unsigned char>(gbk[i]);
    const size_t width = (byte >= 0x81 && byte <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  return gbk.substr(0, i);
}

}  // namespace

void TDm_Tax::RefuseDamaged(const std::vector<std::string>& findings) {
  std::vector<std::string> lines = FindingLines(findings);
  if (lines.empty()) lines.push_back(base::text::Gbk("数据库检查未通过。"));
  std::string first = FindingHead(lines.front(), kFindingBytes);
  std::string damage;
  if (lines.size() == 1) {
    damage = first;
  } else {
    damage =
        base::text::Gbk("数据库检查发现") + std::to_string(lines.size()) + base::text::Gbk("处损坏，第一处：") + first;
  }
  if (lines.size() > 1 || first.size() < lines.front().size()) {
    // The whole answer is for whoever repairs the machine, not for the box.
    std::string all = base::text::Gbk("主数据库检查未通过：") + m_dbPath;
    for (const std::string& line : lines) all += "\r" + line;
    SendLog(m_dataRoot).Write(all);
    damage += base::text::Gbk("（检查结果全文见 ") + base::log::kSendLogFileName + base::text::Gbk("）");
  }
  m_isMainDamaged = true;
  m_mainCheck = MainCheck::Failed;
  m_errorText = base::text::Gbk("主数据库已损坏：") + m_dbPath + "\r\n" + damage + "\r\n" +
                base::text::Gbk(
                    "为免开具的发票无法保存，系统不能继续运行。请用最近的备份文件恢复数据库"
                    "（“数据维护”中备份的Backup*.ZIP）。");
  m_main.Close();
}

void TDm_Tax::RefuseUnopened(const db::DbError& error, const std::string& key) {
  m_mainCheck = MainCheck::Failed;
  m_errorText = base::text::Gbk("主数据库无法打开：") + m_dbPath + "\r\n" + error.text;
  if (key.empty()) m_errorText += base::text::Gbk("\r\n请在程序配置文件 K7Desk.ini 的 [Database] 中填写 Password。");
  m_main.Close();
}

int TDm_Tax::QuickCheck(std::vector<std::string>& findings) {
  const int rc = RunQuickCheck(m_main, findings);
  if (rc < 0) {
    findings = {m_main.LastError().text};
    return rc;
  }
  return CheckPassed(findings) ? db::kDbOk : db::kDbError;
}

int TDm_Tax::ConnectBackupDb(const std::string& path) {
  CloseBackupDb();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const std::string key = Settings(m_dataRoot).Read(settings::kDatabasePassword);
  int rc = m_backup.Open(path, key, true);
  if (rc == db::kDbOk) rc = db::CreateOrUpgrade(m_backup, db::BackupTables());
  if (rc != db::kDbOk) {
    m_errorText = m_backup.LastError().text;
    m_backup.Close();
  }
  return rc;
}

void TDm_Tax::CloseBackupDb() {
  m_bkTables.clear();
  BKRun_Query.Clear();
  m_backup.Close();
}

int TDm_Tax::ExeSQL(std::string_view sql, const db::Params& params) { return m_main.Exec(sql, params); }

int TDm_Tax::OpenSQL(std::string_view sql, const db::Params& params) { return m_main.Query(sql, params, Run_Query); }

int TDm_Tax::BkExeSQL(std::string_view sql, const db::Params& params) { return m_backup.Exec(sql, params); }

int TDm_Tax::BkOpenSQL(std::string_view sql, const db::Params& params) {
  return m_backup.Query(sql, params, BKRun_Query);
}

std::string TDm_Tax::NextProductNo(int width) {
  if (width <= 0) return {};
  // Numbers with other characters than digits can never be the next number
  // of a digit series, so they are left out instead of spoiling the maximum.
  constexpr char kDigitNumbers[] =
      "SELECT Product_NO FROM Product_Item WHERE length(Product_NO) = ? AND Product_NO NOT GLOB '*[^0-9]*' "
      "ORDER BY Product_NO DESC";
  db::RowSet rows;
  if (m_main.Query(kDigitNumbers, {int64_t{width}}, rows) < 0) return {};
  if (rows.RowCount() == 0) return "1";
  // Equal widths make text order number order, so the first row is the largest.
  std::string next = IncrementDigits(db::AsText(rows.At(0, size_t{0})));
  if (!next.empty() && next.size() <= static_cast<size_t>(width)) return next;
  // The series is full at its top: take the lowest free number instead.
  std::vector<std::string> used;
  used.reserve(rows.RowCount());
  for (size_t r = 0; r < rows.RowCount(); ++r) used.push_back(db::AsText(rows.At(r, size_t{0})));
  std::sort(used.begin(), used.end());
  std::string candidate = "1";
  while (candidate.size() <= static_cast<size_t>(width)) {
    if (!std::binary_search(used.begin(), used.end(), PadLeftZeros(candidate, static_cast<size_t>(width)))) {
      return candidate;
    }
    candidate = IncrementDigits(candidate);
  }
  return {};
}

void TDm_Tax::SplitToList(std::string_view text, std::string_view separator, std::vector<std::string>& list) {
  list.clear();
  if (separator.empty()) {
    if (!text.empty()) list.emplace_back(text);
    return;
  }
  while (!text.empty()) {
    size_t p = text.find(separator);
    if (p == std::string_view::npos) {
      list.emplace_back(text);
      return;
    }
    list.emplace_back(text.substr(0, p));
    text.remove_prefix(p + separator.size());
  }
}

UpdateUrls TDm_Tax::BuildUpdateUrls(const std::string& serverHost, const std::string& serverPort) {
  const std::string base = "http://" + serverHost + ":" + serverPort;
  UpdateUrls urls{base + "/inv/downfile?file=rqlver.txt", base + "/inv/downfile?file=rqlusb_tax_app.bin",
                  base + "/inv/downfile?file=rqlcode.rar", base + "/inv/downfile?file=rqlinstall.rar"};
  SendLog(m_dataRoot).Write(base::text::Gbk("DownloadFilePath：") + urls.UrlInstallRar);
  return urls;
}

db::Dataset* TDm_Tax::Table(std::string_view tableName) {
  const db::TableDef* def = db::FindTable(db::MainTables(), tableName);
  if (!def) return nullptr;
  auto it = m_tables.find(def->name);
  if (it != m_tables.end()) return it->second.get();
  auto table = std::make_unique<db::Dataset>(m_main, *def);
  InstallChecks(*table);
  return m_tables.emplace(def->name, std::move(table)).first->second.get();
}

db::Dataset* TDm_Tax::BkTable(std::string_view tableName) {
  const db::TableDef* def = db::FindTable(db::BackupTables(), tableName);
  if (!def) return nullptr;
  auto it = m_bkTables.find(def->name);
  if (it != m_bkTables.end()) return it->second.get();
  return m_bkTables.emplace(def->name, std::make_unique<db::Dataset>(m_backup, *def)).first->second.get();
}

void TDm_Tax::InstallChecks(db::Dataset& table) {
  const std::string& name = table.Table().name;
  for (const char* confirmed : kConfirmDeleteTables) {
    if (name == confirmed) {
      table.BeforeDelete = [this](db::Dataset&) {
        return m_prompts.AskOkCancel(base::text::Gbk("确认删除当前记录吗？"), base::text::Gbk("确认"));
      };
    }
  }
  if (name == "TmpBatchInv") {
    // The number a new batch row shows. Should the table not answer, the row
    // is refused rather than given a number another row may hold.
    table.AfterInsert = [this](db::Dataset& ds) {
      db::RowSet rows;
      int rc = m_main.Query("SELECT max(ListNO) AS MaxNO FROM TmpBatchInv", {}, rows);
      if (rc < 0) return rc;
      return ds.SetField("ListNO", db::AsInt(rows.At(0, size_t{0})) + 1);
    };
    // An issued row is part of an invoice in the collector: it stays as issued.
    table.BeforeEdit = [](db::Dataset& ds) { return !db::AsBool(ds.Field("Isprint")); };
    table.BeforePost = [this](db::Dataset& ds) {
      struct Required {
        bool isMissing;
        const char* text;
      };
      const Required checks[] = {
          {base::text::TrimSpaces(db::AsText(ds.Field("Customer"))).empty(), "顾客名称必须输入！"},
          {base::text::TrimSpaces(db::AsText(ds.Field("ItemName1"))).empty(), "项目名称必须输入！"},
          {!(db::AsDouble(ds.Field("Price1")) > 0), "单价1必须输入！"},
          {!(db::AsDouble(ds.Field("Number1")) > 0), "数量1必须输入！"},
      };
      for (const auto& check : checks) {
        if (check.isMissing) {
          m_prompts.Warn(base::text::Gbk(check.text), base::text::Gbk("温馨提示"));
          return false;
        }
      }
      if (ds.GetState() == db::Dataset::State::Insert) {
        // Another new row may have been posted with the number this one was
        // shown; take the next free one then.
        db::RowSet rows;
        if (m_main.Query("SELECT count(*) FROM TmpBatchInv WHERE ListNO = ?", {ds.Field("ListNO")}, rows) < 0) {
          return false;
        }
        if (db::IsNull(ds.Field("ListNO")) || db::AsInt(rows.At(0, size_t{0})) > 0) {
          if (m_main.Query("SELECT max(ListNO) FROM TmpBatchInv", {}, rows) < 0) return false;
          ds.SetField("ListNO", db::AsInt(rows.At(0, size_t{0})) + 1);
        }
      }
      return true;
    };
  }
  if (name == "PrintItemInfo") {
    // Moving the date on the page layout means the printed date no longer
    // sits where the preprinted form expects it: the print setup is told.
    table.BeforeEdit = [this](db::Dataset& ds) {
      m_rememberedDateMargin =
          db::AsText(ds.Field("FieldName")) == kDateFieldName ? db::AsDouble(ds.Field("LeftMargin")) : 0.0;
      return true;
    };
    table.AfterInsert = [this](db::Dataset&) {
      m_rememberedDateMargin = 0.0;
      return db::kDbOk;
    };
    table.BeforePost = [this](db::Dataset& ds) {
      if (db::AsText(ds.Field("FieldName")) == kDateFieldName &&
          db::AsDouble(ds.Field("LeftMargin")) != m_rememberedDateMargin) {
        Settings(m_dataRoot).Write(settings::kChangedPD, 1);
      }
      return true;
    };
  }
}

std::string TDm_Tax::InvTypeText(int64_t invoiceType) {
  const std::optional<InvoiceKind> kind = InvoiceKindOf(invoiceType);
  return kind ? InvoiceKindName(*kind) : std::string();
}

int TDm_Tax::OpenQ_Invoice(std::string_view where, const db::Params& params, db::RowSet& rows) {
  std::string sql = "SELECT * FROM Invoice";
  if (!where.empty()) sql += " WHERE " + std::string(where);
  int rc = m_main.Query(sql, params, rows);
  if (rc < 0) return rc;
  std::vector<db::Value> types;
  types.reserve(rows.RowCount());
  for (size_t r = 0; r < rows.RowCount(); ++r) types.emplace_back(InvTypeText(db::AsInt(rows.At(r, "Invoice_Type"))));
  rows.AddColumn("Inv_Type", std::move(types));
  return rc;
}

int TDm_Tax::OpenQ_Day_record(db::RowSet& rows) {
  constexpr char kMonthly[] =
      "SELECT m.Inv_Month, m.Inv_Nums, m.Red_Nums, m.Err_nums, "
      "coalesce(d.Inv_Moneys, 0) AS Inv_Moneys, coalesce(d.Red_Moneys, 0) AS Red_Moneys "
      "FROM (SELECT substr(Inv_Date, 1, 7) AS Inv_Month, sum(InvoiceNum) AS Inv_Nums, "
      "sum(CAST(RetreatNum AS INTEGER)) AS Red_Nums, sum(CAST(InvalidNum AS INTEGER)) AS Err_nums "
      "FROM day_record GROUP BY Inv_Month) m "
      "LEFT JOIN (SELECT substr(Inv_Date, 1, 7) AS Inv_Month, sum(InvoiceMoney) AS Inv_Moneys, "
      "sum(RetreatMoney) AS Red_Moneys FROM day_record_dtl GROUP BY Inv_Month) d ON d.Inv_Month = m.Inv_Month "
      "ORDER BY m.Inv_Month";
  int rc = m_main.Query(kMonthly, {}, rows);
  if (rc < 0) return rc;
  std::vector<db::Value> money;
  money.reserve(rows.RowCount());
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    money.emplace_back(db::AsInt(rows.At(r, "Inv_Moneys")) + db::AsInt(rows.At(r, "Red_Moneys")));
  }
  rows.AddColumn("Money", std::move(money));
  return rc;
}

}  // namespace desk
