#include "backup/BackupFlow.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include "backup/ScratchDir.h"
#include "UpdateKit.h"
#include "backup/ZipArchive.h"
#include "time/DateTime.h"
#include "config/Settings.h"
#include "platform/UniqueFd.h"
#include "data/dmMain.h"
#include "data/MaintenanceStore.h"
#include "data/PendingIssueTable.h"
#include "data/Schema.h"
#include "log/SendLog.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::config::kProgramConfigFileName;
using base::config::Settings;
using base::platform::UniqueFd;
namespace settings = base::config::settings;

namespace desk {

namespace fs = std::filesystem;
using base::text::Gbk;

namespace {

// The backup database keeps this many days more than the main one.
constexpr int kBackupKeepsDays = 360;
// What a restore leaves free on the database's disk for the program's
// own writes.
constexpr uint64_t kRestoreDiskMarginBytes = uint64_t{64} << 20;

std::string IsoDate(TDateTime date) {
  std::string text = base::time::DateText(date);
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

std::string Mb(uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

// What a restore may take out of an archive: the largest database, or what
// the database's disk has free beyond a margin when that is less.
struct RestoreLimit {
  uint64_t bytes = kMaxRestoredDbBytes;
  bool isDiskSpace = false;
};

RestoreLimit RestoreLimitFor(const std::string& dir) {
  RestoreLimit limit;
  struct statvfs disk {};
  if (::statvfs(dir.c_str(), &disk) != 0) return limit;
  const uint64_t freeBytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
  const uint64_t usable = freeBytes > kRestoreDiskMarginBytes ? freeBytes - kRestoreDiskMarginBytes : 0;
  if (usable < limit.bytes) limit = {usable, true};
  return limit;
}

// Takes `file`, open in `guard`, for this workstation alone before it is
// replaced: only the program that holds the data root's lock replaces a
// database, and only while no other connection has the file open, since such
// a connection would go on writing into the replaced file, where nothing
// reads its rows again, and its log must not be taken from it. False with
// the reason in `error`.
bool HoldForReplace(db::Database& guard, const std::string& dataRoot, const std::string& file, std::string& error) {
  pid_t holder = 0;
  if (!base::kit::IsDeskLockHeld(dataRoot, &holder) || holder != ::getpid()) {
    error = Gbk("本程序未持有数据目录的锁，数据库文件不能替换：") + Gbk(file);
    return false;
  }
  const int rc = guard.HoldAlone();
  if (rc == db::kDbInUse) {
    error = Gbk("数据库正被另一个程序或连接使用，不能替换，请关闭其他开票程序后再试：") + Gbk(file);
    return false;
  }
  if (rc != db::kDbOk) {
    error = Gbk("数据库无法独占使用：") + Gbk(file) + " " + guard.LastError().text;
    return false;
  }
  return true;
}

bool SyncDirOf(const std::string& file) {
  UniqueFd fd(::open(fs::path(file).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.Get() >= 0 && ::fsync(fd.Get()) == 0;
}

// The name a main database that does not open with the key keeps beside the
// restored one: "<file>.replaced-yyyymmdd-hhmmss", its log files after it as
// the engine names them, so that the three can be put back together.
std::string AsideName(const std::string& file) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = file + ".replaced-" + stamp;
  std::string name = base;
  for (int n = 1;; ++n) {
    std::error_code ec;
    bool isTaken = false;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      isTaken = isTaken || fs::exists(fs::symlink_status(name + suffix, ec));
    }
    if (!isTaken) return name;
    name = base + "-" + std::to_string(n);
  }
}

// Why the main database and its log files could not be set aside and
// replaced, and which of them could not be moved back to their names.
struct AsideFailure {
  std::string failedFile;  // the file whose move failed
  bool isDiskFull = false;
  // Each file moved that did not go back: where it is now, and its name.
  std::vector<std::pair<std::string, std::string>> stranded;
};

bool IsDiskFull(const std::error_code& ec) {
  return ec == std::errc::no_space_on_device || ec.value() == EDQUOT || ec == std::errc::file_too_large;
}

// Moves `file` with its log files to `aside` and then `replacement` to
// `file`. The logs go first: one left behind would be played into the
// restored file at its first opening. A regular file keeps its name until
// the replacement takes it, so that no moment leaves the data root without
// a main database, which the next start would make anew and empty. A move
// that fails takes back every move before it, the file's first, so that a
// failure leaves the files as they were; what cannot go back is named in
// `failure`.
bool SetAsideAndReplace(const std::string& file, const std::string& aside, const std::string& replacement,
                        AsideFailure& failure) {
  struct Move {
    std::string from, to;
    bool isLinked;  // `to` is a second name of `from`
  };
  std::vector<Move> done;
  const auto fail = [&](const std::string& failedFile, const std::error_code& cause) {
    failure.failedFile = failedFile;
    failure.isDiskFull = IsDiskFull(cause);
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      std::error_code ec;
      if (it->isLinked) {
        // The file kept its name; a second one left over costs nothing.
        fs::remove(it->to, ec);
        continue;
      }
      fs::rename(it->to, it->from, ec);
      if (ec) failure.stranded.emplace_back(it->to, it->from);
    }
    SyncDirOf(file);
    return false;
  };
  std::error_code ec;
  for (const char* suffix : {"-wal", "-shm"}) {
    if (!fs::exists(fs::symlink_status(file + suffix, ec))) continue;
    fs::rename(file + suffix, aside + suffix, ec);
    if (ec) return fail(file + suffix, ec);
    done.push_back({file + suffix, aside + suffix, false});
  }
  const fs::file_status status = fs::symlink_status(file, ec);
  if (fs::exists(status)) {
    if (fs::is_regular_file(status) && ::link(file.c_str(), aside.c_str()) == 0) {
      done.push_back({file, aside, true});
    } else {
      fs::rename(file, aside, ec);
      if (ec) return fail(file, ec);
      done.push_back({file, aside, false});
    }
  }
  fs::rename(replacement, file, ec);
  if (ec) return fail(file, ec);
  return true;
}

// The advice for invoices the main database lacks after a restore: the
// collector keeps every invoice it issued.
std::string ReadFromCollectorAdvice() {
  return Gbk("请重新登录后打开“明细数据”，用“读取数据[&C]”从采集器读回这些发票。");
}

// Why a restore may not replace `main` while an invoice is in doubt: its
// record is the one keeper of that invoice, and the restored file would not
// hold it. Empty when none is pending.
std::string InDoubtRefusal(db::Database& main) {
  PendingIssueTable pending(main);
  const int count = pending.Count();
  if (count == 0) return {};
  std::string invCode, invNo;
  if (count < 0 || !pending.FindInvoice(invCode, invNo)) {
    return Gbk("待确认的开票记录无法读取，不能确认上次开具的发票是否已开具：") + main.LastError().text;
  }
  return Gbk("上次开具的发票（发票代码 ") + base::text::TrimBlanks(invCode) + Gbk(" 号码 ") +
         base::text::TrimBlanks(invNo) + Gbk("）尚未确认是否已开具，请先在开票界面按预览确认后再恢复数据。");
}

// The box over a main database kept aside: it may hold an invoice the
// collector issued that no database stored, whose record goes with it.
std::string AsideText(const std::string& aside, const std::string& invCode, const std::string& invNo) {
  std::string text = Gbk("原主数据库文件已另存为 ") + Gbk(aside) + Gbk("，以便日后检查。\r");
  if (!invNo.empty()) {
    text += Gbk("其中有一张尚未确认是否已开具的发票：发票代码 ") + base::text::TrimBlanks(invCode) + Gbk(" 号码 ") +
            base::text::TrimBlanks(invNo) + Gbk("。");
  } else {
    text += Gbk("其中可能有一张尚未确认是否已开具的发票（采集器已开具而数据库未能保存）。");
  }
  return text + Gbk("请重新登录后打开“明细数据”，用“读取数据[&C]”从采集器读回本机开具的发票。");
}

// Why the main database could not be replaced, a full disk named as such.
std::string ReplaceFailedText(const std::string& file, bool isDiskFull) {
  return (isDiskFull ? Gbk("磁盘空间不足，数据库文件无法替换：") : Gbk("数据库文件无法替换：")) + Gbk(file);
}

// What to do when files a failed restore moved could not go back.
std::string LeftApartAdvice() {
  return Gbk("请先将这些文件改回原名，再启动开票系统（缺少主数据库时，启动会新建一个空的数据库）。");
}

// One invoice row of a list in a box.
std::string InvoiceLine(const InvoiceRowKey& key) {
  return Gbk("  发票代码 ") + key.invCode + Gbk(" 号码 ") + key.invNo + Gbk("（") + TDm_Tax::InvTypeText(key.kind) +
         Gbk("）");
}

// The rows of `keys` one a line; a long list is cut in the box and kept
// whole in the send log.
constexpr size_t kListedInvoices = 10;

std::string InvoiceLines(const std::vector<InvoiceRowKey>& keys) {
  std::string lines;
  for (size_t i = 0; i < keys.size() && i < kListedInvoices; ++i) lines += "\r" + InvoiceLine(keys[i]);
  if (keys.size() > kListedInvoices) lines += Gbk("\r  ……（全部发票见 ") + base::log::kSendLogFileName + Gbk("）");
  return lines;
}

// Why an archive could not be written or read, in the operator's words.
// `detail` is the file or entry the archive layer names (a file-system
// path, UTF-8); no text of the archive library reaches the operator.
std::string ZipReason(ZipResult result, const std::string& detail, uint64_t declaredBytes = 0,
                      const RestoreLimit& limit = {}) {
  const std::string named = Gbk(detail);
  switch (result) {
    case ZipResult::Ok:
      return {};
    case ZipResult::CannotOpen:
      return Gbk("备份文件无法打开，或不是ZIP压缩文件。");
    case ZipResult::NoEntry:
      return Gbk("备份文件中没有数据库文件 ") + kMainDbFile + Gbk("。");
    case ZipResult::NotEncrypted:
      return Gbk("备份文件未加密，不是本系统的备份文件。");
    case ZipResult::WrongPassword:
      return Gbk("备份文件的密码不正确。");
    case ZipResult::Damaged:
      return Gbk("备份文件已损坏（数据校验未通过）。");
    case ZipResult::LongerThanDeclared:
      return Gbk("备份文件已损坏：其中的 ") + named + Gbk(" 解压后超过了它标明的大小（") +
             std::to_string(declaredBytes) + Gbk(" 字节），已停止解压。");
    case ZipResult::TooLarge:
      return Gbk("备份文件中的 ") + named + Gbk(" 有 ") + Mb(declaredBytes) + Gbk("，超过了") +
             (limit.isDiskSpace ? Gbk("数据库所在磁盘的可用空间（留出 ") + Mb(kRestoreDiskMarginBytes) +
                                      Gbk(" 余量后为 ") + Mb(limit.bytes) + Gbk("）")
                                : Gbk("可恢复的最大数据库（") + Mb(limit.bytes) + Gbk("）")) +
             Gbk("。");
    case ZipResult::Unsupported:
      return Gbk("备份文件使用了本系统不支持的压缩或加密方式。");
    case ZipResult::WriteFailed:
      return Gbk("文件无法写入：") + named;
    case ZipResult::DiskFull:
      return Gbk("磁盘空间不足，文件无法写入：") + named;
    case ZipResult::Refused:
      return Gbk("备份文件中的数据库无法用本系统的密钥打开。");
  }
  return {};
}

}  // namespace

BackupFlow::BackupFlow(TDm_Tax& dm, BackupUi& ui, std::string cardBackupDir)
    : m_dm(dm), m_ui(ui), m_cardBackupDir(std::move(cardBackupDir)) {}

std::string BackupFlow::DefaultBaseName(TDateTime today) {
  int year = 0, month = 0, day = 0;
  base::time::DecodeDate(today, year, month, day);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d%02d%02d", year % 100, month, day);
  return std::string("Backup") + digits;
}

std::string BackupFlow::ArchivePath(const std::string& dir, const std::string& baseName) const {
  const std::string base = base::text::TrimSpaces(baseName);
  if (base.empty() || base == "." || base == ".." || base.find('/') != std::string::npos ||
      base.find('\0') != std::string::npos) {
    return {};
  }
  std::string folder = base::text::TrimSpaces(dir);
  // No folder chosen yet: the data root, where the program keeps its files.
  if (folder.empty()) folder = m_dm.StartDir();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder != "/") folder += '/';
  return folder + base + ".ZIP";
}

std::string BackupFlow::RestoreDir() const {
  return base::text::GbkToUtf8(Settings(m_dm.StartDir()).Read(settings::kRestoreDir));
}

bool BackupFlow::SetRestoreDir(const std::string& dir) {
  return Settings(m_dm.StartDir()).Write(settings::kRestoreDir, base::text::Utf8ToGbk(dir));
}

std::string BackupFlow::BackupDbPath() const {
  if (!m_dm.BkConnection().Path().empty()) return m_dm.BkConnection().Path();
  if (m_cardBackupDir.empty()) return {};
  return (fs::path(m_cardBackupDir) / kBackupDbFile).string();
}

const std::string& BackupFlow::DbPath() const { return m_dm.DbPath(); }

void BackupFlow::Reconnect() {
  if (m_dm.ADOConnect().IsOpen()) return;
  if (m_isLeftApart) {
    m_ui.Warn(Gbk("主数据库文件未能改回原名，数据库未重新连接。\r") + LeftApartAdvice(), Gbk("温馨提示"));
    return;
  }
  // A main database gone from its place is not made anew here: the new one
  // would be empty, and the invoices would seem lost.
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(m_dm.DbPath(), ec))) {
    m_ui.Warn(Gbk("主数据库文件不存在：") + Gbk(m_dm.DbPath()) + Gbk("\r数据库未重新连接，未新建空数据库。"),
              Gbk("温馨提示"));
    return;
  }
  if (m_dm.DataModuleCreate() != db::kDbOk) m_ui.Warn(m_dm.ErrorText(), Gbk("温馨提示"));
}

void BackupFlow::RemoveRestoreLeftovers(const std::string& dbPath) {
  ScratchDir::RemoveLeftovers(fs::path(dbPath).parent_path().string(), ScratchKind::Restore);
  RemoveEndedJournal(dbPath);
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
    error = Gbk("主数据库的日志无法写回数据库文件。");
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
  // An archive without a password would hand the invoices to anyone who
  // finds it.
  const std::string password = Settings(m_dm.StartDir()).Read(settings::kArchivePassword);
  if (password.empty()) {
    m_ui.Warn(failed + Gbk("设置文件 ") + kProgramConfigFileName + Gbk(" 中的 [") + settings::kArchivePassword.section +
                  "] " + settings::kArchivePassword.key + Gbk(" 为空，备份文件必须加密，请先设置备份密码。"),
              Gbk("温馨提示"));
    return false;
  }
  if (fs::exists(archive, ec) &&
      !m_ui.Ask(Gbk("备份文件 ") + Gbk(archive) + Gbk(" 已经存在，是否用本次备份替换它？"), Gbk("确认"))) {
    return false;
  }
  // What an interrupted backup left in this folder goes first.
  ScratchDir::RemoveLeftovers(folder.string(), ScratchKind::Backup);
  ScratchDir::RemoveLeftovers(folder.string(), ScratchKind::ReadBack);
  ScratchDir scratch(folder.string(), ScratchKind::Backup);
  if (!scratch.IsMade()) {
    m_ui.Warn(failed + ZipReason(ZipResult::WriteFailed, folder.string()), Gbk("温馨提示"));
    return false;
  }
  std::string error;
  if (!CloseMainForFileWork(error)) {
    m_ui.Warn(failed + error, Gbk("温馨提示"));
    return false;
  }
  // The archive takes its name only when it is whole: an older archive of
  // the same name stays until then.
  const std::string temp = scratch.File(fs::path(archive).filename().string());
  m_ui.Progress(0);
  ZipResult result = WriteEncryptedZip(
      temp, kMainDbFile, m_dm.DbPath(), password,
      [this](double fraction) { m_ui.Progress(static_cast<int>(fraction * 100)); }, error);
  // What the archive holds is read back before it counts as a backup.
  uint64_t declaredBytes = 0;
  if (result == ZipResult::Ok) {
    ScratchDir readBack(folder.string(), ScratchKind::ReadBack);
    const std::string check = readBack.File(kMainDbFile);
    if (!readBack.IsMade()) {
      result = ZipResult::WriteFailed;
      error = folder.string();
    } else {
      result = ExtractEncryptedEntry(temp, kMainDbFile, password, check, kMaxRestoredDbBytes, error, &declaredBytes);
    }
    if (result == ZipResult::Ok && fs::file_size(check, ec) != fs::file_size(m_dm.DbPath(), ec)) {
      result = ZipResult::Damaged;
    }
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
  scratch.Remove();
  if (result != ZipResult::Ok) {
    m_ui.Warn(failed + ZipReason(result, error, declaredBytes), Gbk("温馨提示"));
    return false;
  }
  m_ui.Progress(100);
  m_ui.Inform(Gbk("数据备份已经完成。"), Gbk("温馨提示"));
  return true;
}

bool BackupFlow::Restore(const std::string& archivePath) {
  if (base::text::TrimSpaces(archivePath).empty()) return false;
  // As voiding and a batch run, a restore waits until the invoice in doubt
  // is settled (asked again of the file once it is held alone).
  if (m_dm.ADOConnect().IsOpen()) {
    if (const std::string inDoubt = InDoubtRefusal(m_dm.ADOConnect()); !inDoubt.empty()) {
      m_ui.Warn(inDoubt, Gbk("温馨提示"));
      return false;
    }
  }
  if (!m_ui.Ask(Gbk("是否真的执行数据库恢复操作？"), Gbk("温馨提示"))) return false;
  const std::string failed = Gbk("数据恢复失败：");
  const std::string unchanged = Gbk("\r数据库未作任何改动。");
  const std::string dbPath = m_dm.DbPath();
  const std::string key = Settings(m_dm.StartDir()).Read(settings::kDatabasePassword);
  const std::string password = Settings(m_dm.StartDir()).Read(settings::kArchivePassword);
  const std::string dbDir = fs::path(dbPath).parent_path().string();
  // What an interrupted restore left beside the database goes first.
  ScratchDir::RemoveLeftovers(dbDir, ScratchKind::Restore);
  ScratchDir scratch(dbDir, ScratchKind::Restore);
  const std::string temp = scratch.File(kMainDbFile);
  std::error_code ec;
  auto refuse = [&](const std::string& reason) {
    scratch.Remove();
    Reconnect();
    m_ui.Warn(failed + reason + unchanged, Gbk("温馨提示"));
    return false;
  };
  // A failure halfway that could not move back all it moved: the files are
  // named, and nothing connects the database again, since the reconnect
  // would open the file without its logs or make a new empty one.
  auto leftApart = [&](const AsideFailure& failure) {
    scratch.Remove();
    m_isLeftApart = true;
    std::string moved;
    for (const auto& [now, name] : failure.stranded) moved += "\r  " + Gbk(now) + Gbk(" → ") + Gbk(name);
    m_ui.Warn(failed + ReplaceFailedText(failure.failedFile, failure.isDiskFull) +
                  Gbk("\r以下文件已改名，未能改回原名：") + moved + Gbk("\r") + LeftApartAdvice(),
              Gbk("温馨提示"));
    return false;
  };

  std::string error;
  if (!scratch.IsMade()) return refuse(ZipReason(ZipResult::WriteFailed, dbDir));
  m_ui.Progress(0);
  // The archive's database may take no more than the disk can hold.
  const RestoreLimit limit = RestoreLimitFor(fs::path(dbPath).parent_path().string());
  uint64_t declaredBytes = 0;
  // The database's first page is decrypted with the key before the rest is
  // inflated: another workstation's archive, or one holding no database,
  // costs the archive's reading, not its size on the disk.
  EntryLook look;
  look.bytes = kDbPageBytes;
  const std::string pageFile = scratch.File("FirstPage.db");
  look.accepts = [&](const std::string& firstPage) { return FirstPageOpensWithKey(firstPage, key, pageFile); };
  const ZipResult result =
      ExtractEncryptedEntry(archivePath, kMainDbFile, password, temp, limit.bytes, error, &declaredBytes, look);
  if (result != ZipResult::Ok) return refuse(ZipReason(result, error, declaredBytes, limit));
  m_ui.Progress(50);
  LaterInvoices later;
  {
    // The file must be a database of this workstation under its key, and
    // sound, before it may take the main database's place.
    db::Database restored;
    // A disk without room is named as such, not as a fault of the archive.
    const auto refuseFile = [&](const std::string& reason) {
      return refuse(restored.LastError().isDiskFull ? restored.LastError().text : reason);
    };
    const int rc = restored.Open(temp, key, false);
    if (rc == db::kDbWrongKey) return refuse(Gbk("备份文件中的数据库无法用本系统的密钥打开。"));
    if (rc != db::kDbOk) return refuseFile(Gbk("备份文件中的数据库无法打开。"));
    MaintenanceStore store(restored);
    if (!store.HasMainTables()) return refuseFile(Gbk("备份文件中的数据库不是本系统的开票数据库。"));
    std::string problem;
    if (store.IntegrityCheck(problem) != db::kDbOk)
      return refuseFile(Gbk("备份文件中的数据库已损坏（完整性检查未通过）。"));
    // An archive of an older program lacks the columns added since: the
    // file takes this program's tables (in one transaction) before anything
    // is added to it.
    if (db::CreateOrUpgrade(restored, db::MainTables()) != db::kDbOk) {
      return refuseFile(Gbk("备份文件中的数据库无法转换为本程序的数据表：") + restored.LastError().text);
    }
    // The record of an invoice in doubt the archive holds was settled by the
    // database it is restored over (which holds none: the restore waits for
    // it) or goes aside with it: settled again, it would print an invoice a
    // second time.
    if (PendingIssueTable(restored).Clear() != db::kDbOk) {
      return refuseFile(Gbk("备份文件中的数据库无法写入：") + restored.LastError().text);
    }
    later = TakeLaterInvoices(restored, key);
    if (later.isInDoubt) {
      return refuse(Gbk("备份文件之后开具的发票补入时出错，恢复的数据库无法读回：") + later.problem);
    }
    if (store.Checkpoint() != db::kDbOk) return refuseFile(Gbk("备份文件中的数据库无法写回数据库文件。"));
    restored.Close();
  }
  RemoveLogFiles(temp);
  if (!SyncFile(temp)) return refuse(Gbk("文件无法写入：") + Gbk(temp));

  // Every table of the data module goes with the connection.
  CloseRecordTables(m_dm);
  const bool wasOpen = m_dm.ADOConnect().IsOpen();
  if (wasOpen && !CloseMainForFileWork(error)) return refuse(error);
  pid_t holder = 0;
  if (!base::kit::IsDeskLockHeld(m_dm.StartDir(), &holder) || holder != ::getpid()) {
    return refuse(Gbk("本程序未持有数据目录的锁，数据库文件不能替换：") + Gbk(dbPath));
  }
  std::string aside;
  // The invoice in doubt of a main database that goes aside, when its
  // record can be read.
  std::string asideInvCode, asideInvNo;
  {
    // Held alone, the replaced file has brought its log home and keeps none
    // that could be played into the restored one. A file that does not open
    // with the key (the start refused it: damaged, or not this workstation's)
    // cannot be held so; no connection of this workstation can be open on
    // it, and it is kept aside with its log files for whoever repairs it.
    db::Database guard;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(dbPath, ec);
    if (wasOpen) {
      if (guard.Open(dbPath, key, false) != db::kDbOk) {
        return refuse(Gbk("主数据库无法打开：") + Gbk(dbPath) + " " + guard.LastError().text);
      }
      if (!HoldForReplace(guard, m_dm.StartDir(), dbPath, error)) return refuse(error);
      if (const std::string inDoubt = InDoubtRefusal(guard); !inDoubt.empty()) {
        guard.Close();
        return refuse(inDoubt);
      }
    } else if (fs::is_regular_file(status)) {
      // Read only when it is a file: a pipe in its place would hold the
      // restore for ever.
      const int opened = guard.Open(dbPath, key, false);
      const int held = opened == db::kDbOk ? guard.HoldAlone() : opened;
      if (held == db::kDbInUse) {
        return refuse(Gbk("数据库正被另一个程序或连接使用，不能替换，请关闭其他开票程序后再试：") + Gbk(dbPath));
      }
      if (held != db::kDbOk) guard.Close();
      if (held != db::kDbOk || m_dm.IsMainDamaged()) {
        aside = AsideName(dbPath);
        if (held == db::kDbOk) PendingIssueTable(guard).FindInvoice(asideInvCode, asideInvNo);
      } else if (const std::string inDoubt = InDoubtRefusal(guard); !inDoubt.empty()) {
        guard.Close();
        return refuse(inDoubt);
      }
    } else if (fs::exists(status)) {
      aside = AsideName(dbPath);
    }
    AsideFailure failure;
    if (!aside.empty()) {
      if (!SetAsideAndReplace(dbPath, aside, temp, failure)) {
        guard.Close();
        return failure.stranded.empty() ? refuse(ReplaceFailedText(failure.failedFile, failure.isDiskFull))
                                        : leftApart(failure);
      }
    } else {
      fs::rename(temp, dbPath, ec);
      if (ec) return refuse(ReplaceFailedText(dbPath, IsDiskFull(ec)));
    }
    SyncDirOf(dbPath);
  }
  scratch.Remove();
  m_ui.Progress(100);
  if (!aside.empty()) m_ui.Inform(AsideText(aside, asideInvCode, asideInvNo), Gbk("温馨提示"));
  TellLaterInvoices(later);
  m_ui.Inform(Gbk("数据恢复已经完成。\r系统将自动关闭，请重新登录！"), Gbk("温馨提示"));
  m_ui.EndProgram();
  return true;
}

std::string BackupFlow::CardBackupDbFor(db::Database& restored, bool& isKnown) const {
  isKnown = true;
  if (std::string path = BackupDbPath(); !path.empty()) return path;
  // At the start no card has been read yet: the card of the archive's
  // taxpayer, else the one card whose backup database the backup folder
  // holds.
  const std::string root = base::kit::BackupRootDir(m_dm.StartDir());
  for (const std::string& stored : MaintenanceStore(restored).CardNumbers()) {
    const std::string card = base::text::TrimBlanks(stored);
    if (IsCardNo(card)) return (fs::path(root) / card / kBackupDbFile).string();
  }
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsCardNo(name) && fs::exists(it->path() / kBackupDbFile, ec)) {
      found.push_back((it->path() / kBackupDbFile).string());
    }
  }
  isKnown = !found.empty();
  return found.size() == 1 ? found.front() : std::string();
}

BackupFlow::LaterInvoices BackupFlow::TakeLaterInvoices(db::Database& restored, const std::string& key) {
  LaterInvoices later;
  bool isKnown = false;
  later.backupPath = CardBackupDbFor(restored, isKnown);
  // A workstation with no card's backup database has issued nothing.
  if (!isKnown) return later;
  MaintenanceStore store(restored);
  InvoiceRowKey last;
  std::string issued;
  if (store.LastInvoice(last, issued)) {
    later.lastInArchive = Gbk("备份文件中最后一张发票：发票代码 ") + last.invCode + Gbk(" 号码 ") + last.invNo +
                          Gbk("，开票时间 ") + issued;
  }
  if (later.backupPath.empty()) {
    later.unread = Gbk("本机有多张税控卡的备份数据库，不能确定哪一个属于本机。");
    return later;
  }
  db::Database own;
  db::Database* backup = &m_dm.BkConnection();
  if (!backup->IsOpen() || backup->Path() != later.backupPath) {
    std::error_code ec;
    if (!fs::is_regular_file(later.backupPath, ec)) {
      later.unread = Gbk("备份数据库 ") + Gbk(later.backupPath) + Gbk(" 不存在。");
      return later;
    }
    if (own.Open(later.backupPath, key, false) != db::kDbOk) {
      later.unread = Gbk("备份数据库 ") + Gbk(later.backupPath) + Gbk(" 无法打开：") + own.LastError().text;
      return later;
    }
    backup = &own;
  }
  LaterInvoicePull pull = store.AddLaterInvoices(*backup);
  if (pull.status != db::kDbOk) {
    later.unread = Gbk("备份数据库 ") + Gbk(later.backupPath) + Gbk(" 的发票无法读取或补入：") + pull.problem;
    return later;
  }
  later.added = std::move(pull.added);
  later.failed = std::move(pull.failed);
  later.isInDoubt = pull.isInDoubt;
  if (!later.failed.empty()) later.problem = pull.problem;
  return later;
}

void BackupFlow::TellLaterInvoices(const LaterInvoices& later) {
  const auto logWhole = [this](const std::string& head, const std::vector<InvoiceRowKey>& keys) {
    if (keys.size() <= kListedInvoices) return;
    std::string all = head;
    for (const InvoiceRowKey& k : keys) all += "\r" + InvoiceLine(k);
    base::log::SendLog(m_dm.StartDir()).Write(all);
  };
  if (!later.added.empty()) {
    const std::string head = Gbk("备份文件之后开具的 ") + std::to_string(later.added.size()) +
                             Gbk(" 张发票已从备份数据库 ") + Gbk(later.backupPath) + Gbk(" 补回主数据库：");
    logWhole(head, later.added);
    m_ui.Inform(head + InvoiceLines(later.added), Gbk("温馨提示"));
  }
  if (!later.failed.empty()) {
    const std::string head = Gbk("以下 ") + std::to_string(later.failed.size()) + Gbk(" 张发票在备份数据库 ") +
                             Gbk(later.backupPath) + Gbk(" 中有，但未能补回主数据库（") + later.problem + Gbk("）：");
    logWhole(head, later.failed);
    m_ui.Warn(head + InvoiceLines(later.failed) + "\r" + ReadFromCollectorAdvice(), Gbk("温馨提示"));
  }
  if (!later.unread.empty()) {
    m_ui.Warn(later.unread + Gbk("\r备份文件之后开具的发票未能补回主数据库") +
                  (later.lastInArchive.empty() ? std::string() : Gbk("（") + later.lastInArchive + Gbk("）")) +
                  Gbk("。\r") + ReadFromCollectorAdvice(),
              Gbk("温馨提示"));
  }
}

bool BackupFlow::DoDataMaintenance(MaintenanceKind kind, TDateTime beginDate, TDateTime endDate) {
  // The dates are checked for every choice, compaction too.
  if (base::time::DateText(endDate) < base::time::DateText(beginDate)) {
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
  return Gbk("您确认进行将从<") + base::time::DateText(beginDate) + Gbk(">到<") + base::time::DateText(endDate) +
         Gbk(">的<") + itemText + Gbk(">数据删除么？？？\r数据删除后将无法恢复！！！");
}

std::string DeletedText(TDateTime beginDate, TDateTime endDate, const std::string& itemText) {
  return Gbk("从<") + base::time::DateText(beginDate) + Gbk(">到<") + base::time::DateText(endDate) + Gbk(">的<") +
         itemText + Gbk(">数据删除成功！");
}

std::string NothingDeletedText(TDateTime beginDate, TDateTime endDate, const std::string& itemText) {
  return Gbk("从<") + base::time::DateText(beginDate) + Gbk(">到<") + base::time::DateText(endDate) + Gbk(">没有<") +
         itemText + Gbk(">数据，未删除任何数据。");
}

}  // namespace

bool BackupFlow::DeleteInvoices(TDateTime beginDate, TDateTime endDate, const std::string& itemText) {
  if (!m_ui.AskToDelete(DeleteQuestion(beginDate, endDate, itemText), Gbk("确认"))) return false;
  db::Database& main = m_dm.ADOConnect();
  const std::string from = IsoDate(beginDate);
  const int mainCount = MaintenanceStore(main).DeleteInvoices(from, IsoDate(endDate + 1));
  if (mainCount < 0) {
    m_ui.Warn(Gbk("主数据库的数据删除失败：") + main.LastError().text, Gbk("温馨提示"));
    return false;
  }
  RefreshInvoiceTables(m_dm);
  const std::string mainSaid = Gbk("主数据库删除发票 ") + std::to_string(mainCount) + Gbk(" 张");
  // The backup database keeps a year more than the main one: nothing of it
  // is due when that year reaches back to the begin date.
  const TDateTime backupBefore = endDate - kBackupKeepsDays;
  int backupCount = 0;
  if (backupBefore > beginDate) {
    db::Database own;
    db::Database* backup = &m_dm.BkConnection();
    const std::string backupPath = BackupDbPath();
    if (!backup->IsOpen()) {
      std::error_code ec;
      const std::string key = Settings(m_dm.StartDir()).Read(settings::kDatabasePassword);
      backup =
          !backupPath.empty() && fs::is_regular_file(backupPath, ec) && own.Open(backupPath, key, false) == db::kDbOk
              ? &own
              : nullptr;
    }
    if (!backup) {
      m_ui.Warn(mainSaid + Gbk("；备份数据库") + (backupPath.empty() ? std::string() : " " + Gbk(backupPath)) +
                    Gbk(" 无法打开，其中的发票未删除。"),
                Gbk("温馨提示"));
      return false;
    }
    backupCount = MaintenanceStore(*backup).DeleteInvoices(from, IsoDate(backupBefore));
    if (backupCount < 0) {
      m_ui.Warn(
          mainSaid + Gbk("；备份数据库 ") + Gbk(backup->Path()) + Gbk(" 的数据删除失败：") + backup->LastError().text,
          Gbk("温馨提示"));
      return false;
    }
  }
  if (mainCount == 0 && backupCount == 0) {
    m_ui.Inform(NothingDeletedText(beginDate, endDate, itemText), Gbk("温馨提示"));
    return true;
  }
  m_ui.Inform(DeletedText(beginDate, endDate, itemText) + "\r" + mainSaid + Gbk("，备份数据库删除发票 ") +
                  std::to_string(backupCount) + Gbk(" 张。"),
              Gbk("温馨提示"));
  return true;
}

bool BackupFlow::DeleteDayRecords(TDateTime beginDate, TDateTime endDate, const std::string& itemText) {
  if (!m_ui.AskToDelete(DeleteQuestion(beginDate, endDate, itemText), Gbk("确认"))) return false;
  db::Database& main = m_dm.ADOConnect();
  const int days = MaintenanceStore(main).DeleteDayRecords(IsoDate(beginDate), IsoDate(endDate + 1));
  if (days < 0) {
    m_ui.Warn(Gbk("日交易数据删除失败：") + main.LastError().text, Gbk("温馨提示"));
    return false;
  }
  CloseDayRecordTables(m_dm);
  if (days == 0) {
    m_ui.Inform(NothingDeletedText(beginDate, endDate, itemText), Gbk("温馨提示"));
    return true;
  }
  m_ui.Inform(DeletedText(beginDate, endDate, itemText) + "\r" + Gbk("主数据库删除 ") + std::to_string(days) +
                  Gbk(" 天的日交易数据。"),
              Gbk("温馨提示"));
  return true;
}

bool BackupFlow::Compact() {
  if (!m_ui.Ask(
          Gbk("您确认进行将现在将数据库进行压缩修复么？\r必须确认您是登陆系统后立刻运行该模块，否则可能压缩失败！"),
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
  const std::string dir = fs::path(file).parent_path().string();
  // What an interrupted compaction left beside the file goes first.
  ScratchDir::RemoveLeftovers(dir, ScratchKind::Compact);
  ScratchDir scratch(dir, ScratchKind::Compact);
  const std::string temp = scratch.File(fs::path(file).filename().string());
  auto fail = [&](const std::string& reason) {
    error = reason;
    scratch.Remove();
    return false;
  };
  if (!scratch.IsMade()) return fail(Gbk("文件无法写入：") + dir);
  // The file is held for this workstation alone from the copy to its
  // replacement, so that no other connection commits in between what the
  // copy would not have.
  db::Database source;
  if (source.Open(file, key, false) != db::kDbOk)
    return fail(Gbk("数据库无法打开：") + file + " " + source.LastError().text);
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
