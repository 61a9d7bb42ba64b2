#include "backup/BackupFlow.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "UpdateKit.h"
#include "backup/ZipArchive.h"
#include "time/DateTime.h"
#include "config/Settings.h"
#include "platform/UniqueFd.h"
#include "data/dmMain.h"
#include "data/MaintenanceStore.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace fs = std::filesystem;
using k7text::Gbk;

namespace {

// The backup database keeps this many days more than the main one.
constexpr int kBackupKeepsDays = 360;

std::string IsoDate(TDateTime date) {
  std::string text = k7cmd::DateText(date);
  for (char& c : text) {
    if (c == '/') c = '-';
  }
  return text;
}

bool SyncFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.Get() >= 0 && ::fsync(fd.Get()) == 0;
}

// The log files SQLite keeps beside a database in write-ahead mode; only for
// a work file of this flow, which no other connection uses.
void RemoveLogFiles(const std::string& file) {
  std::error_code ec;
  fs::remove(file + "-wal", ec);
  fs::remove(file + "-shm", ec);
}

bool HasPendingLog(const std::string& file) {
  std::error_code ec;
  return fs::exists(file + "-wal", ec) && fs::file_size(file + "-wal", ec) > 0;
}

// Takes `file`, open in `guard`, for this workstation alone before it is
// replaced: only the program that holds the data root's lock replaces a
// database, and only while no other connection has the file open, since such
// a connection would go on writing into the replaced file, where nothing
// reads its rows again, and its log must not be taken from it. False with
// the reason in `error`.
bool HoldForReplace(db::Database& guard, const std::string& dataRoot, const std::string& file, std::string& error) {
  pid_t holder = 0;
  if (!k7kit::IsDeskLockHeld(dataRoot, &holder) || holder != ::getpid()) {
    error = Gbk("本程序未持有数据目录的锁，数据库文件不能替换：") + file;
    return false;
  }
  const int rc = guard.HoldAlone();
  if (rc == db::kDbInUse) {
    error = Gbk("数据库正被另一个程序或连接使用，不能替换，请关闭其他开票程序后再试：") + file;
    return false;
  }
  if (rc != db::kDbOk) {
    error = Gbk("数据库无法独占使用：") + file + " " + guard.LastError().text;
    return false;
  }
  return true;
}

bool SyncDirOf(const std::string& file) {
  UniqueFd fd(::open(fs::path(file).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.Get() >= 0 && ::fsync(fd.Get()) == 0;
}

std::string ZipReason(ZipResult result, const std::string& detail) {
  switch (result) {
    case ZipResult::Ok:
      return {};
    case ZipResult::CannotOpen:
      return Gbk("备份文件无法打开或不是ZIP文件。") + (detail.empty() ? "" : "（" + detail + "）");
    case ZipResult::NoEntry:
      return Gbk("备份文件中没有数据库文件") + " " + kMainDbFile + Gbk("。");
    case ZipResult::NotEncrypted:
      return Gbk("备份文件未加密，不是本系统的备份文件。");
    case ZipResult::WrongPassword:
      return Gbk("备份文件的密码不正确。");
    case ZipResult::Damaged:
      return Gbk("备份文件已损坏。") + (detail.empty() ? "" : "（" + detail + "）");
    case ZipResult::TooLarge:
      return Gbk("备份文件中的数据库过大。");
    case ZipResult::WriteFailed:
      return Gbk("文件无法写入：") + detail;
  }
  return {};
}

}  // namespace

BackupFlow::BackupFlow(TDm_Tax& dm, BackupUi& ui, std::string cardBackupDir)
    : m_dm(dm), m_ui(ui), m_cardBackupDir(std::move(cardBackupDir)) {}

std::string BackupFlow::DefaultBaseName(TDateTime today) {
  int year = 0, month = 0, day = 0;
  k7cmd::DecodeDate(today, year, month, day);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d%02d%02d", year % 100, month, day);
  return std::string("Backup") + digits;
}

std::string BackupFlow::ArchivePath(const std::string& dir, const std::string& baseName) const {
  const std::string base = k7text::TrimSpaces(baseName);
  if (base.empty() || base == "." || base == ".." || base.find('/') != std::string::npos ||
      base.find('\0') != std::string::npos) {
    return {};
  }
  std::string folder = k7text::TrimSpaces(dir);
  // No folder chosen yet: the data root, where the program keeps its files.
  if (folder.empty()) folder = m_dm.StartDir();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder != "/") folder += '/';
  return folder + base + ".ZIP";
}

std::string BackupFlow::RestoreDir() const {
  return k7text::GbkToUtf8(Settings(m_dm.StartDir()).Read(settings::kRestoreDir));
}

bool BackupFlow::SetRestoreDir(const std::string& dir) {
  return Settings(m_dm.StartDir()).Write(settings::kRestoreDir, k7text::Utf8ToGbk(dir));
}

std::string BackupFlow::BackupDbPath() const {
  if (!m_dm.BkConnection().Path().empty()) return m_dm.BkConnection().Path();
  if (m_cardBackupDir.empty()) return {};
  return (fs::path(m_cardBackupDir) / kBackupDbFile).string();
}

std::string BackupFlow::GetTempDbName(const std::string& dir) {
  std::string folder = dir.empty() ? std::string(".") : dir;
  if (folder.back() != '/') folder += '/';
  std::string pattern = folder + "~SMXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    std::random_device random;
    return folder + "~SM" + std::to_string(random());
  }
  ::close(fd);
  // The name is what is wanted, not the empty file.
  ::unlink(name.data());
  return std::string(name.data());
}

const std::string& BackupFlow::DbPath() const { return m_dm.DbPath(); }

void BackupFlow::Reconnect() {
  if (m_dm.ADOConnect().IsOpen()) return;
  if (m_dm.DataModuleCreate() != db::kDbOk) m_ui.Warn(m_dm.ErrorText(), Gbk("温馨提示"));
}

bool BackupFlow::CloseMainForFileWork(std::string& error) {
  db::Database& main = m_dm.ADOConnect();
  if (!main.IsOpen()) {
    // A connection already gone wrote its log back when it closed.
    if (HasPendingLog(m_dm.DbPath())) {
      error = Gbk("主数据库的日志尚未写回数据库文件。");
      return false;
    }
    return true;
  }
  if (main.Depth() > 0) {
    error = Gbk("主数据库正在写入，请稍后再试。");
    return false;
  }
  if (MaintenanceStore(main).Checkpoint() != db::kDbOk) {
    error = Gbk("主数据库的日志无法写回数据库文件：") + main.LastError().text;
    return false;
  }
  main.Close();
  if (HasPendingLog(m_dm.DbPath())) {
    error = Gbk("主数据库的日志尚未写回数据库文件。");
    Reconnect();
    return false;
  }
  return true;
}

bool BackupFlow::Backup(const std::string& dir, const std::string& baseName) {
  const std::string archive = ArchivePath(dir, baseName);
  const std::string failed = Gbk("数据备份失败：");
  if (archive.empty()) {
    m_ui.Warn(Gbk("请为备份目标文件指定文件名！"), Gbk("温馨提示"));
    return false;
  }
  std::error_code ec;
  const fs::path folder = fs::path(archive).parent_path();
  if (!fs::is_directory(folder, ec)) {
    m_ui.Warn(failed + Gbk("备份路径不存在：") + folder.string(), Gbk("温馨提示"));
    return false;
  }
  std::string error;
  if (!CloseMainForFileWork(error)) {
    m_ui.Warn(failed + error, Gbk("温馨提示"));
    return false;
  }
  // The archive takes its name only when it is whole: an older archive of
  // the same name stays until then.
  const std::string temp = (folder / ("~" + fs::path(archive).filename().string() + ".tmp")).string();
  const std::string password = Settings(m_dm.StartDir()).Read(settings::kArchivePassword);
  m_ui.Progress(0);
  ZipResult result = WriteEncryptedZip(temp, kMainDbFile, m_dm.DbPath(), password,
                                       [this](double fraction) { m_ui.Progress(static_cast<int>(fraction * 100)); },
                                       error);
  // What the archive holds is read back before it counts as a backup.
  const std::string check = GetTempDbName(folder.string());
  if (result == ZipResult::Ok) {
    result = ExtractEncryptedEntry(temp, kMainDbFile, password, check, kMaxRestoredDbBytes, error);
    if (result == ZipResult::Ok && fs::file_size(check, ec) != fs::file_size(m_dm.DbPath(), ec)) {
      result = ZipResult::Damaged;
    }
    fs::remove(check, ec);
  }
  if (result == ZipResult::Ok && !SyncFile(temp)) {
    result = ZipResult::WriteFailed;
    error = temp;
  }
  if (result == ZipResult::Ok) {
    fs::rename(temp, archive, ec);
    if (ec) {
      result = ZipResult::WriteFailed;
      error = archive;
    }
  }
  Reconnect();
  if (result != ZipResult::Ok) {
    fs::remove(temp, ec);
    m_ui.Warn(failed + ZipReason(result, error), Gbk("温馨提示"));
    return false;
  }
  m_ui.Progress(100);
  m_ui.Inform(Gbk("数据备份已经完成。"), Gbk("温馨提示"));
  return true;
}

bool BackupFlow::Restore(const std::string& archivePath) {
  if (k7text::TrimSpaces(archivePath).empty()) return false;
  if (!m_ui.Confirm(Gbk("是否真的执行数据库恢复操作？"), Gbk("温馨提示"))) return false;
  const std::string failed = Gbk("数据恢复失败：");
  const std::string unchanged = Gbk("\r数据库未作任何改动。");
  const std::string dbPath = m_dm.DbPath();
  const std::string key = Settings(m_dm.StartDir()).Read(settings::kDatabasePassword);
  const std::string password = Settings(m_dm.StartDir()).Read(settings::kArchivePassword);
  const std::string temp = GetTempDbName(fs::path(dbPath).parent_path().string());
  std::error_code ec;
  auto refuse = [&](const std::string& reason) {
    fs::remove(temp, ec);
    RemoveLogFiles(temp);
    Reconnect();
    m_ui.Warn(failed + reason + unchanged, Gbk("温馨提示"));
    return false;
  };

  std::string error;
  m_ui.Progress(0);
  const ZipResult result = ExtractEncryptedEntry(archivePath, kMainDbFile, password, temp, kMaxRestoredDbBytes, error);
  if (result != ZipResult::Ok) return refuse(ZipReason(result, error));
  m_ui.Progress(50);
  {
    // The file must be a database of this workstation under its key, and
    // sound, before it may take the main database's place.
    db::Database restored;
    const int rc = restored.Open(temp, key, false);
    if (rc == db::kDbWrongKey) return refuse(Gbk("备份文件中的数据库无法用本系统的密钥打开。"));
    if (rc != db::kDbOk) return refuse(Gbk("备份文件中的数据库无法打开：") + restored.LastError().text);
    MaintenanceStore store(restored);
    if (!store.HasMainTables()) return refuse(Gbk("备份文件中的数据库不是本系统的开票数据库。"));
    std::string problem;
    if (store.IntegrityCheck(problem) != db::kDbOk) return refuse(Gbk("备份文件中的数据库已损坏：") + problem);
    if (store.Checkpoint() != db::kDbOk) return refuse(Gbk("备份文件中的数据库无法写回：") + restored.LastError().text);
    restored.Close();
  }
  RemoveLogFiles(temp);
  if (!SyncFile(temp)) return refuse(Gbk("文件无法写入：") + temp);

  // Every table of the data module goes with the connection.
  CloseRecordTables(m_dm);
  if (!CloseMainForFileWork(error)) return refuse(error);
  {
    // Held alone, the replaced file has brought its log home and keeps none
    // that could be played into the restored one.
    db::Database guard;
    if (guard.Open(dbPath, key, false) != db::kDbOk) {
      return refuse(Gbk("主数据库无法打开：") + dbPath + " " + guard.LastError().text);
    }
    if (!HoldForReplace(guard, m_dm.StartDir(), dbPath, error)) return refuse(error);
    fs::rename(temp, dbPath, ec);
    if (ec) return refuse(Gbk("数据库文件无法替换：") + dbPath);
    SyncDirOf(dbPath);
  }
  m_ui.Progress(100);
  m_ui.Inform(Gbk("数据恢复已经完成。\r系统将自动关闭，请重新登录！"), Gbk("温馨提示"));
  m_ui.EndProgram();
  return true;
}

bool BackupFlow::DoDataMaintenance(MaintenanceKind kind, TDateTime beginDate, TDateTime endDate) {
  // The dates are checked for every choice, compaction too.
  if (k7cmd::DateText(endDate) < k7cmd::DateText(beginDate)) {
    m_ui.Warn(Gbk("结束日期不能小于开始日期！"), Gbk("温馨提示"));
    return false;
  }
  switch (kind) {
    case MaintenanceKind::InvoiceDetail:
      return DeleteInvoices(beginDate, endDate, Gbk("明细交易数据"));
    case MaintenanceKind::DayRecords:
      return DeleteDayRecords(beginDate, endDate, Gbk("日交易数据"));
    case MaintenanceKind::Compact:
      return Compact();
  }
  return false;
}

namespace {

std::string DeleteQuestion(TDateTime beginDate, TDateTime endDate, const std::string& itemText) {
  return Gbk("您确认进行将从<") + k7cmd::DateText(beginDate) + Gbk(">到<") + k7cmd::DateText(endDate) + Gbk(">的<") +
         itemText + Gbk(">数据删除么？？？\r数据删除后将无法恢复！！！");
}

std::string DeletedText(TDateTime beginDate, TDateTime endDate, const std::string& itemText) {
  return Gbk("从<") + k7cmd::DateText(beginDate) + Gbk(">到<") + k7cmd::DateText(endDate) + Gbk(">的<") + itemText +
         Gbk(">数据删除成功！");
}

}  // namespace

bool BackupFlow::DeleteInvoices(TDateTime beginDate, TDateTime endDate, const std::string& itemText) {
  if (!m_ui.Confirm(DeleteQuestion(beginDate, endDate, itemText), Gbk("确认"))) return false;
  db::Database& main = m_dm.ADOConnect();
  const std::string from = IsoDate(beginDate);
  if (MaintenanceStore(main).DeleteInvoices(from, IsoDate(endDate + 1)) < 0) {
    m_ui.Warn(Gbk("主数据库的数据删除失败：") + main.LastError().text, Gbk("温馨提示"));
    return false;
  }
  // The backup database keeps a year more than the main one.
  const TDateTime backupBefore = endDate - kBackupKeepsDays;
  db::Database& backup = m_dm.BkConnection();
  if (backupBefore > beginDate && backup.IsOpen() &&
      MaintenanceStore(backup).DeleteInvoices(from, IsoDate(backupBefore)) < 0) {
    m_ui.Warn(Gbk("主数据库的数据已删除，备份数据库的数据删除失败：") + backup.LastError().text, Gbk("温馨提示"));
    return false;
  }
  RefreshInvoiceTables(m_dm);
  m_ui.Inform(DeletedText(beginDate, endDate, itemText), Gbk("温馨提示"));
  return true;
}

bool BackupFlow::DeleteDayRecords(TDateTime beginDate, TDateTime endDate, const std::string& itemText) {
  if (!m_ui.Confirm(DeleteQuestion(beginDate, endDate, itemText), Gbk("确认"))) return false;
  db::Database& main = m_dm.ADOConnect();
  if (MaintenanceStore(main).DeleteDayRecords(IsoDate(beginDate), IsoDate(endDate + 1)) < 0) {
    m_ui.Warn(Gbk("日交易数据删除失败：") + main.LastError().text, Gbk("温馨提示"));
    return false;
  }
  CloseDayRecordTables(m_dm);
  m_ui.Inform(DeletedText(beginDate, endDate, itemText), Gbk("温馨提示"));
  return true;
}

bool BackupFlow::Compact() {
  if (!m_ui.Confirm(Gbk("您确认进行将现在将数据库进行压缩修复么？\r必须确认您是登陆系统后立刻运行该模块，否则可能压缩失败！"),
                    Gbk("确认"))) {
    return false;
  }
  const std::string key = Settings(m_dm.StartDir()).Read(settings::kDatabasePassword);
  const std::string backupPath = BackupDbPath();
  const bool wasBackupOpen = m_dm.BkConnection().IsOpen();
  std::string error;
  bool isDone = CloseMainForFileWork(error);
  if (isDone) {
    if (wasBackupOpen) m_dm.CloseBackupDb();
    isDone = CompactDatabaseFile(m_dm.DbPath(), key, error);
    std::error_code ec;
    // A card that has no backup database yet has nothing to compact.
    if (isDone && !backupPath.empty() && fs::exists(backupPath, ec)) {
      isDone = CompactDatabaseFile(backupPath, key, error);
    }
  }
  Reconnect();
  if (wasBackupOpen && !m_dm.BkConnection().IsOpen() && m_dm.ConnectBackupDb(backupPath) != db::kDbOk) {
    m_ui.Warn(Gbk("备份数据库无法重新连接：") + m_dm.ErrorText(), Gbk("温馨提示"));
  }
  m_ui.Progress(0);
  if (!isDone) {
    m_ui.Warn(error, Gbk("温馨提示"));
    m_ui.Warn(Gbk("数据压缩并修复失败！"), Gbk("温馨提示"));
    return false;
  }
  m_ui.Warn(Gbk("数据压缩并修复成功！"), Gbk("温馨提示"));
  return true;
}

bool BackupFlow::CompactDatabaseFile(const std::string& file, const std::string& key, std::string& error) {
  std::error_code ec;
  const std::string temp = GetTempDbName(fs::path(file).parent_path().string());
  auto fail = [&](const std::string& reason) {
    error = reason;
    fs::remove(temp, ec);
    RemoveLogFiles(temp);
    return false;
  };
  // The file is held for this workstation alone from the copy to its
  // replacement, so that no other connection commits in between what the
  // copy would not have.
  db::Database source;
  if (source.Open(file, key, false) != db::kDbOk) return fail(Gbk("数据库无法打开：") + file + " " + source.LastError().text);
  if (!HoldForReplace(source, m_dm.StartDir(), file, error)) return fail(error);
  if (source.ExportTo(temp, key) != db::kDbOk) return fail(Gbk("数据库压缩失败：") + source.LastError().text);
  m_ui.Progress(50);
  {
    db::Database copy;
    if (copy.Open(temp, key, false) != db::kDbOk) return fail(Gbk("数据库副本无法打开：") + copy.LastError().text);
    MaintenanceStore store(copy);
    m_ui.Progress(70);
    std::string problem;
    if (store.IntegrityCheck(problem) != db::kDbOk) return fail(Gbk("数据库检查未通过：") + problem);
    if (store.Checkpoint() != db::kDbOk) return fail(Gbk("数据库的日志无法写回：") + copy.LastError().text);
  }
  RemoveLogFiles(temp);
  if (!SyncFile(temp)) return fail(Gbk("文件无法写入：") + temp);
  fs::rename(temp, file, ec);
  if (ec) return fail(Gbk("数据库文件无法替换：") + file);
  SyncDirOf(file);
  m_ui.Progress(100);
  return true;
}

}  // namespace desk
