// Backup into an encrypted archive, restore from it, deletion of old data and
// compaction, each on a data root of its own with real encrypted databases.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "FileFaults.h"
#include "FileSizeLimit.h"
#include "HostileZip.h"
#include "TempDir.h"
#include "UpdateKit.h"
#include "backup/BackupFlow.h"
#include "backup/ZipArchive.h"
#include "time/DateTime.h"
#include "config/Settings.h"
#include "data/MaintenanceStore.h"
#include "data/Schema.h"
#include "data/dmMain.h"
#include "text/Gbk.h"
#include "text/GbkText.h"

namespace {

namespace fs = std::filesystem;
using base::text::GbkToUtf8;
using desk::db::AsInt;
using desk::db::AsText;

class NoPrompts : public desk::DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

// Records every box; questions are answered from a queue (No when empty).
class FakeBackupUi : public desk::BackupUi {
 public:
  void Box(const std::string& text, const std::string&, desk::BoxIcon icon) override {
    if (icon == desk::BoxIcon::Information) {
      infos.push_back(GbkToUtf8(text));
      return;
    }
    rawWarnings.push_back(text);
    warnings.push_back(GbkToUtf8(text));
  }
  bool Ask(const std::string& text, const std::string&) override {
    questions.push_back(GbkToUtf8(text));
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool AskToDelete(const std::string& text, const std::string& caption) override {
    deleteQuestions.push_back(GbkToUtf8(text));
    return Ask(text, caption);
  }
  void Progress(int percent) override {
    if (onProgress) onProgress(percent);
  }
  void SetBusy(bool) override {}
  void EndProgram() override { ++endings; }

  std::function<void(int)> onProgress;  // each step of the gauge
  std::vector<std::string> infos, warnings, questions;
  std::vector<std::string> deleteQuestions;  // the questions whose Enter answers No
  std::vector<std::string> rawWarnings;      // as shown, GBK
  std::deque<bool> answers;
  int endings = 0;
};

TDateTime Date(int y, int m, int d) {
  TDateTime t = 0;
  base::time::EncodeDate(y, m, d, t);
  return t;
}

class BackupFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lock a running workstation holds; restores and compactions need it.
    ASSERT_TRUE(m_lock.Acquire(m_dir.Path().string()));
    ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk) << m_dm.ErrorText();
    fs::create_directories(m_backups);
  }

  void AddInvoice(desk::db::Database& db, const std::string& code, const std::string& no, const std::string& date,
                  int lines = 1) {
    ASSERT_GE(db.Exec("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Invoice_Money) "
                      "VALUES (?, ?, 0, ?, 100)",
                      {code, no, date}),
              0)
        << db.LastError().text;
    for (int i = 1; i <= lines; ++i) {
      ASSERT_GE(db.Exec("INSERT INTO Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, Invoice_Date) "
                        "VALUES (?, ?, 0, ?, ?)",
                        {code, no, int64_t{i}, date}),
                0)
          << db.LastError().text;
    }
  }

  std::vector<std::string> Invoices(desk::db::Database& db) {
    desk::db::RowSet rows;
    db.Query("SELECT Inv_No || '/' || Invoice_NO FROM Invoice ORDER BY 1", {}, rows);
    std::vector<std::string> out;
    for (size_t r = 0; r < rows.RowCount(); ++r) out.push_back(AsText(rows.At(r, size_t{0})));
    return out;
  }

  int64_t LineCount(desk::db::Database& db, const std::string& code, const std::string& no) {
    desk::db::RowSet rows;
    db.Query("SELECT count(*) FROM Invoice_Dtl WHERE Inv_No = ? AND Invoice_NO = ?", {code, no}, rows);
    return AsInt(rows.At(0, size_t{0}));
  }

  std::string Key() { return base::config::Settings().Read(base::config::settings::kDatabasePassword); }
  std::string Password() { return base::config::Settings().Read(base::config::settings::kArchivePassword); }

  // A backup of the current main database; the archive's path.
  std::string BackUp(desk::BackupFlow& flow) {
    EXPECT_TRUE(flow.Backup(m_backups, "Backup1")) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
    return m_backups + "/Backup1.ZIP";
  }

  k7test::TempDir m_dir;
  k7test::DataRoot m_root{m_dir.Path()};
  base::kit::DeskLock m_lock;
  NoPrompts m_prompts;
  desk::TDm_Tax m_dm{base::platform::ProgramDir(), m_prompts};
  FakeBackupUi m_ui;
  std::string m_backups = (m_dir.Path() / "backups").string();
};

TEST_F(BackupFlowTest, ArchiveExtractsWith7zipUnderThePasswordAndOpensWithTheDatabaseKey) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  desk::BackupFlow flow(m_dm, m_ui, {});
  const std::string archive = BackUp(flow);
  EXPECT_EQ(m_ui.infos, std::vector<std::string>{"数据备份已经完成。"});
  // The workstation goes on with its database after the backup.
  EXPECT_TRUE(m_dm.ADOConnect().IsOpen());
  EXPECT_EQ(Invoices(m_dm.ADOConnect()).size(), 1u);
  // Nothing of the work files is left beside the archive.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_backups), fs::directory_iterator()), 1);

  if (k7test::Shell("command -v 7z > /dev/null") != 0) GTEST_SKIP() << "7z (p7zip-full) is not installed";
  const std::string right = (m_dir.Path() / "right").string();
  const std::string wrong = (m_dir.Path() / "wrong").string();
  EXPECT_EQ(k7test::Shell("7z x -y -p'" + Password() + "' -o" + right + " " + archive + " > /dev/null"), 0);
  desk::db::Database extracted;
  ASSERT_EQ(extracted.Open(right + "/" + desk::kMainDbFile, Key(), false), desk::db::kDbOk);
  EXPECT_EQ(Invoices(extracted), std::vector<std::string>{"144001135001/00000501"});
  extracted.Close();
  EXPECT_NE(k7test::Shell("7z x -y -pWrongPassword123 -o" + wrong + " " + archive + " > /dev/null 2>&1"), 0);
  // Whatever 7-Zip leaves behind holds no invoice table.
  desk::db::Database notDecrypted;
  if (notDecrypted.Open(wrong + "/" + desk::kMainDbFile, Key(), false) == desk::db::kDbOk) {
    EXPECT_FALSE(desk::MaintenanceStore(notDecrypted).HasTables({"Invoice"}));
  }
}

TEST_F(BackupFlowTest, ArchivePathsAndDefaultName) {
  desk::BackupFlow flow(m_dm, m_ui, {});
  EXPECT_EQ(desk::BackupFlow::DefaultBaseName(Date(2026, 12, 6)), "Backup261206");
  EXPECT_EQ(desk::BackupFlow::DefaultBaseName(Date(2009, 1, 31)), "Backup090131");
  const struct {
    std::string dir, base, path;
  } cases[] = {
      {"/media/bk", "Backup261206", "/media/bk/Backup261206.ZIP"},
      {"/media/bk/", "Backup261206", "/media/bk/Backup261206.ZIP"},  // one separator, not two
      {"/media/bk//", "  Backup1  ", "/media/bk/Backup1.ZIP"},
      {"/", "Backup1", "/Backup1.ZIP"},
      {"", "Backup1", base::platform::ProgramDir() + "Backup1.ZIP"},  // no folder chosen: the data root
      {"/media/bk", "   ", ""},
      {"/media/bk", "../Backup1", ""},
      {"/media/bk", "..", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir + "|" + c.base);
    EXPECT_EQ(flow.ArchivePath(c.dir, c.base), c.path);
  }
}

TEST_F(BackupFlowTest, BackupFailuresAreShownAndLeaveNoArchive) {
  desk::BackupFlow flow(m_dm, m_ui, {});
  EXPECT_FALSE(flow.Backup(m_backups + "/missing", "Backup1"));
  EXPECT_FALSE(flow.Backup(m_backups, " "));
  {
    // A write in progress: the file would not be the whole database.
    desk::db::Transaction tx(m_dm.ADOConnect());
    EXPECT_FALSE(flow.Backup(m_backups, "Backup1"));
  }
  EXPECT_EQ(m_ui.warnings.size(), 3u);
  EXPECT_TRUE(m_ui.infos.empty());
  EXPECT_FALSE(fs::exists(m_backups + "/Backup1.ZIP"));
  EXPECT_TRUE(m_dm.ADOConnect().IsOpen());
}

TEST_F(BackupFlowTest, RestoreBringsBackExactlyTheBackedUpInvoicesAndEndsTheProgram) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  desk::BackupFlow flow(m_dm, m_ui, {});
  const std::string archive = BackUp(flow);
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000502", "2013-05-02 10:00:00");

  m_ui.answers = {true};
  EXPECT_TRUE(flow.Restore(archive));
  EXPECT_EQ(m_ui.questions, std::vector<std::string>{"是否真的执行数据库恢复操作？"});
  EXPECT_EQ(m_ui.infos.back(), "数据恢复已经完成。\r系统将自动关闭，请重新登录！");
  EXPECT_EQ(m_ui.endings, 1);
  EXPECT_FALSE(fs::exists(m_dm.DbPath() + "-wal"));
  // The next start finds the restored database.
  desk::TDm_Tax restarted(base::platform::ProgramDir(), m_prompts);
  ASSERT_EQ(restarted.DataModuleCreate(), desk::db::kDbOk) << restarted.ErrorText();
  EXPECT_EQ(Invoices(restarted.ADOConnect()), std::vector<std::string>{"144001135001/00000501"});
}

TEST_F(BackupFlowTest, RestoreWithoutArchiveOrConfirmationDoesNothing) {
  desk::BackupFlow flow(m_dm, m_ui, {});
  EXPECT_FALSE(flow.Restore(""));
  EXPECT_TRUE(m_ui.questions.empty());
  const std::string archive = BackUp(flow);
  m_ui.infos.clear();
  EXPECT_FALSE(flow.Restore(archive));  // answered No
  EXPECT_EQ(m_ui.questions.size(), 1u);
  EXPECT_TRUE(m_ui.infos.empty());
  EXPECT_EQ(m_ui.endings, 0);
}

// Every file of a folder with its bytes; of the engine's shared-memory
// index only its name (every reader marks its place in it).
std::map<std::string, std::string> FolderBytes(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const bool isIndex = name.size() > 4 && name.compare(name.size() - 4, 4, "-shm") == 0;
    files[name] = isIndex ? std::string() : k7test::ReadFile(entry.path());
  }
  return files;
}

// Why a text shown is not GBK Chinese in the program's own words: bytes
// that are no GBK (UTF-8 pasted in reads back with '?'), or Latin words
// beyond the names it may quote (the archive library's English would be).
std::string NotOwnChinese(const std::string& gbk, const std::vector<std::string>& quoted) {
  if (!base::text::GbkTextFault(gbk).empty()) return "not GBK";
  std::string utf8 = GbkToUtf8(gbk);
  if (utf8.find('?') != std::string::npos) return "bytes GBK does not have: " + utf8;
  for (const std::string& name : quoted) {
    for (size_t at; (at = utf8.find(name)) != std::string::npos;) utf8.erase(at, name.size());
  }
  std::smatch word;
  if (std::regex_search(utf8, word, std::regex("[A-Za-z]{2,}"))) return "Latin text \"" + word.str() + "\": " + utf8;
  return {};
}

// Archives that are not a backup of this workstation's database.
enum class Foreign {
  Damaged,
  AuthCodeFlipped,
  NotZip,
  OtherEntry,
  NoDatabase,
  OtherKey,
  WrongPassword,
  NotEncrypted,
  DeclaredTooLarge,
  LyingAboutItsSize,
  HugeHonestNoDatabase,
  HugeOtherKey,
};

TEST_F(BackupFlowTest, ForeignDamagedOrHostileArchiveIsRefusedInChineseWithItsCauseAndLeavesTheDbFolderAsItWas) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  desk::BackupFlow flow(m_dm, m_ui, {});
  const std::string good = BackUp(flow);
  const std::string work = (m_dir.Path() / "work").string();
  fs::create_directories(work);
  std::string error;
  auto zipOf = [&](const std::string& name, const std::string& entry, const std::string& file,
                   const std::string& password) {
    const std::string path = work + "/" + name + ".ZIP";
    EXPECT_EQ(desk::WriteEncryptedZip(path, entry, file, password, {}, error), desk::ZipResult::Ok) << error;
    return path;
  };
  const std::string text = work + "/notes.txt";
  std::ofstream(text) << "not a database";
  const std::string otherKeyDb = work + "/" + desk::kMainDbFile;
  {
    desk::db::Database other;
    ASSERT_EQ(other.Open(otherKeyDb, "another key", true), desk::db::kDbOk);
    other.Exec("CREATE TABLE Invoice (Inv_No TEXT)");
    desk::MaintenanceStore(other).Checkpoint();
  }
  // 3.5 GiB, honestly declared: refused by its first page where the disk
  // has room for it, by the disk's room where it has not.
  constexpr uint64_t kHugeMiB = 3584;
  const bool isRoomForHuge = fs::space(fs::path(m_dm.DbPath()).parent_path()).available >= ((kHugeMiB + 64) << 20);
  const std::string hugeCause = isRoomForHuge ? "无法用本系统的密钥打开" : "超过了数据库所在磁盘的可用空间";
  const struct {
    Foreign kind;
    std::string cause;
  } cases[] = {
      {Foreign::Damaged, "已损坏"},
      {Foreign::AuthCodeFlipped, "已损坏"},
      {Foreign::NotZip, "不是ZIP压缩文件"},
      {Foreign::OtherEntry, "没有数据库文件"},
      {Foreign::NoDatabase, "无法用本系统的密钥打开"},
      {Foreign::OtherKey, "无法用本系统的密钥打开"},
      {Foreign::WrongPassword, "密码不正确"},
      {Foreign::NotEncrypted, "未加密"},
      // The limit named: the largest database, or the disk's room when less.
      {Foreign::DeclaredTooLarge, "有 5120 MB，超过了"},
      // 5 GiB of zeros declared as 1 MiB behind a first page that opens
      // with the key: stopped at the declared size.
      {Foreign::LyingAboutItsSize, "超过了它标明的大小（1048576 字节）"},
      // Zeros, or another key's database followed by zeros: the first page
      // refuses them before the rest is inflated.
      {Foreign::HugeHonestNoDatabase, hugeCause},
      {Foreign::HugeOtherKey, hugeCause},
  };
  desk::MaintenanceStore(m_dm.ADOConnect()).Checkpoint();
  const fs::path dbFolder = fs::path(m_dm.DbPath()).parent_path();
  const auto before = FolderBytes(dbFolder);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    std::string archive;
    switch (c.kind) {
      case Foreign::Damaged: {
        std::string bytes = k7test::ReadFile(good);
        for (size_t i = bytes.size() / 3; i < bytes.size() / 2; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        archive = work + "/damaged.ZIP";
        std::ofstream(archive, std::ios::binary) << bytes;
        break;
      }
      case Foreign::AuthCodeFlipped: {
        // The entry's stored bytes end with its authentication code, right
        // before the central directory.
        std::string bytes = k7test::ReadFile(good);
        const size_t central = bytes.rfind(std::string("PK\x01\x02", 4));
        ASSERT_NE(central, std::string::npos);
        bytes[central - 1] = static_cast<char>(bytes[central - 1] ^ 0x01);
        archive = work + "/authcode.ZIP";
        std::ofstream(archive, std::ios::binary) << bytes;
        break;
      }
      case Foreign::NotZip:
        archive = text;
        break;
      case Foreign::OtherEntry:
        archive = zipOf("other", "Other.db", m_dm.DbPath(), Password());
        break;
      case Foreign::NoDatabase:
        archive = zipOf("text", desk::kMainDbFile, text, Password());
        break;
      case Foreign::OtherKey:
        archive = zipOf("otherkey", desk::kMainDbFile, otherKeyDb, Password());
        break;
      case Foreign::WrongPassword:
        archive = zipOf("wrongpw", desk::kMainDbFile, m_dm.DbPath(), "0123456789abcdef");
        break;
      case Foreign::NotEncrypted:
        archive = work + "/clear.ZIP";
        if (k7test::Shell("command -v 7z > /dev/null") != 0) continue;
        ASSERT_EQ(k7test::Shell("cd " + fs::path(m_dm.DbPath()).parent_path().string() + " && 7z a -tzip " + archive +
                                " " + desk::kMainDbFile + " > /dev/null"),
                  0);
        break;
      case Foreign::DeclaredTooLarge:
        archive = work + "/declared.ZIP";
        ASSERT_TRUE(k7test::WriteZeroEntryZip(archive, desk::kMainDbFile, Password(), 1, uint64_t{5} << 30));
        break;
      case Foreign::LyingAboutItsSize:
        archive = work + "/bomb.ZIP";
        ASSERT_TRUE(k7test::WriteZeroEntryZip(archive, desk::kMainDbFile, Password(), 5 * 1024, uint64_t{1} << 20,
                                              k7test::ReadFile(m_dm.DbPath()).substr(0, desk::kDbPageBytes)));
        break;
      case Foreign::HugeHonestNoDatabase:
        archive = work + "/zeros.ZIP";
        ASSERT_TRUE(k7test::WriteZeroEntryZip(archive, desk::kMainDbFile, Password(), kHugeMiB, kHugeMiB << 20));
        break;
      case Foreign::HugeOtherKey: {
        archive = work + "/hugeotherkey.ZIP";
        const std::string page = k7test::ReadFile(otherKeyDb);
        ASSERT_TRUE(k7test::WriteZeroEntryZip(archive, desk::kMainDbFile, Password(), kHugeMiB,
                                              page.size() + (kHugeMiB << 20), page));
        break;
      }
    }
    m_ui.warnings.clear();
    m_ui.rawWarnings.clear();
    m_ui.answers = {true};
    {
      // No refusal may cost more than a few MiB of disk.
      k7test::FileSizeLimit limit(uint64_t{8} << 20);
      ASSERT_TRUE(limit.IsSet());
      EXPECT_FALSE(flow.Restore(archive));
    }
    ASSERT_EQ(m_ui.warnings.size(), 1u);
    EXPECT_NE(m_ui.warnings[0].find(c.cause), std::string::npos) << m_ui.warnings[0];
    EXPECT_NE(m_ui.warnings[0].find("数据库未作任何改动"), std::string::npos);
    EXPECT_EQ(NotOwnChinese(m_ui.rawWarnings[0], {desk::kMainDbFile, "ZIP", "MB"}), "");
    EXPECT_EQ(m_ui.endings, 0);
    EXPECT_TRUE(m_dm.ADOConnect().IsOpen());
    EXPECT_EQ(Invoices(m_dm.ADOConnect()).size(), 1u);
    // Nothing extracted is left beside the database, and nothing there changed.
    EXPECT_EQ(FolderBytes(dbFolder) == before, true);
  }
}

TEST_F(BackupFlowTest, BackupRepackedBy7zipWithTheSamePasswordRestores) {
  if (k7test::Shell("command -v 7z > /dev/null") != 0) GTEST_SKIP() << "7z (p7zip-full) is not installed";
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  desk::BackupFlow flow(m_dm, m_ui, {});
  const std::string archive = BackUp(flow);
  const std::string work = (m_dir.Path() / "repack").string();
  ASSERT_EQ(k7test::Shell("7z x -y -p'" + Password() + "' -o" + work + " " + archive + " > /dev/null"), 0);
  const std::string repacked = work + "/Repacked.ZIP";
  ASSERT_EQ(k7test::Shell("cd " + work + " && 7z a -tzip -p'" + Password() + "' -mem=AES256 " + repacked + " " +
                          desk::kMainDbFile + " > /dev/null"),
            0);
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000502", "2013-05-02 10:00:00");

  m_ui.answers = {true};
  EXPECT_TRUE(flow.Restore(repacked)) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
  EXPECT_EQ(m_ui.endings, 1);
  desk::TDm_Tax restarted(base::platform::ProgramDir(), m_prompts);
  ASSERT_EQ(restarted.DataModuleCreate(), desk::db::kDbOk) << restarted.ErrorText();
  EXPECT_EQ(Invoices(restarted.ADOConnect()), std::vector<std::string>{"144001135001/00000501"});
}

TEST_F(BackupFlowTest, EmptyArchivePasswordIsRefusedNamingTheSettingAndWritesNoArchive) {
  std::ofstream(m_dir.Path() / base::config::kProgramConfigFileName) << "[Backup]\r\nArchivePassword=\r\n";
  ASSERT_EQ(Password(), "");
  desk::BackupFlow flow(m_dm, m_ui, {});
  EXPECT_FALSE(flow.Backup(m_backups, "Backup1"));
  ASSERT_EQ(m_ui.warnings.size(), 1u);
  EXPECT_NE(
      m_ui.warnings[0].find(std::string(base::config::kProgramConfigFileName) + " 中的 [Backup] ArchivePassword 为空"),
      std::string::npos)
      << m_ui.warnings[0];
  EXPECT_TRUE(m_ui.infos.empty());
  EXPECT_TRUE(fs::is_empty(m_backups));
  EXPECT_TRUE(m_dm.ADOConnect().IsOpen());
}

TEST_F(BackupFlowTest, BackupUnderAnExistingNameAsksBeforeReplacingTheEarlierArchive) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  desk::BackupFlow flow(m_dm, m_ui, {});
  const std::string archive = BackUp(flow);
  EXPECT_TRUE(m_ui.questions.empty());  // a new name: nothing to ask
  const std::string first = k7test::ReadFile(archive);
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000502", "2013-05-02 10:00:00");
  m_ui.infos.clear();

  m_ui.answers = {false};
  EXPECT_FALSE(flow.Backup(m_backups, "Backup1"));
  ASSERT_EQ(m_ui.questions.size(), 1u);
  EXPECT_NE(m_ui.questions[0].find("Backup1.ZIP 已经存在"), std::string::npos) << m_ui.questions[0];
  EXPECT_EQ(k7test::ReadFile(archive) == first, true);
  EXPECT_TRUE(m_ui.infos.empty());
  EXPECT_TRUE(m_dm.ADOConnect().IsOpen());

  m_ui.answers = {true};
  EXPECT_TRUE(flow.Backup(m_backups, "Backup1"));
  EXPECT_EQ(m_ui.questions.size(), 2u);
  EXPECT_EQ(m_ui.infos, std::vector<std::string>{"数据备份已经完成。"});
  EXPECT_EQ(k7test::ReadFile(archive) == first, false);
}

class MaintenanceTest : public BackupFlowTest {
 protected:
  void SetUp() override {
    BackupFlowTest::SetUp();
    ASSERT_EQ(m_dm.ConnectBackupDb((m_dir.Path() / "card" / desk::kBackupDbFile).string()), desk::db::kDbOk);
  }
};

TEST_F(MaintenanceTest, InvoiceDeletionKeepsAYearMoreInTheBackupDatabaseAndOtherCodesLines) {
  const char* dates[] = {"2012-12-31 23:59:59", "2013-01-01 00:00:00", "2013-01-04 12:00:00",
                         "2013-01-05 08:00:00", "2013-12-31 23:59:59", "2014-01-01 00:00:00"};
  for (desk::db::Database* db : {&m_dm.ADOConnect(), &m_dm.BkConnection()}) {
    int no = 1;
    for (const char* date : dates) AddInvoice(*db, "144001135001", "0000000" + std::to_string(no++), date, 2);
    // Another roll's invoice with the number of a deleted one, issued later.
    AddInvoice(*db, "144001135009", "00000002", "2014-02-01 09:00:00", 3);
  }
  // A voided invoice: its void row beside its normal one, one invoice.
  ASSERT_GE(
      m_dm.ADOConnect().Exec("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Invoice_Money) "
                             "VALUES ('144001135001', '00000003', 3, '2013-01-04 12:30:00', 0)"),
      0);
  desk::BackupFlow flow(m_dm, m_ui, {});
  m_ui.answers = {true};
  ASSERT_TRUE(flow.DoDataMaintenance(desk::MaintenanceKind::InvoiceDetail, Date(2013, 1, 1), Date(2013, 12, 31)));
  EXPECT_EQ(m_ui.questions,
            std::vector<std::string>{"您确认进行将从<2013/01/01>到<2013/12/31>的<明细交易数据>数据删除么？？？\r"
                                     "数据删除后将无法恢复！！！"});
  EXPECT_EQ(m_ui.infos, std::vector<std::string>{"从<2013/01/01>到<2013/12/31>的<明细交易数据>数据删除成功！\r"
                                                 "主数据库删除发票 4 张，备份数据库删除发票 2 张。"});
  // Main: 2013/12/31 included.
  EXPECT_EQ(Invoices(m_dm.ADOConnect()),
            (std::vector<std::string>{"144001135001/00000001", "144001135001/00000006", "144001135009/00000002"}));
  // Backup: only before 2013/12/31 - 360 days = 2013/01/05.
  EXPECT_EQ(Invoices(m_dm.BkConnection()),
            (std::vector<std::string>{"144001135001/00000001", "144001135001/00000004", "144001135001/00000005",
                                      "144001135001/00000006", "144001135009/00000002"}));
  for (desk::db::Database* db : {&m_dm.ADOConnect(), &m_dm.BkConnection()}) {
    EXPECT_EQ(LineCount(*db, "144001135009", "00000002"), 3);
    EXPECT_EQ(LineCount(*db, "144001135001", "00000002"), 0);
    EXPECT_EQ(LineCount(*db, "144001135001", "00000006"), 2);
  }
}

// The range deletion asked its question with 是(Y) as the default button:
// Enter, pressed out of habit, deleted a year of invoices.
TEST_F(MaintenanceTest, RangeDeletionAsksWithNoAsTheDefaultAndKeepsTheDataOnNo) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000001", "2013-06-01 10:00:00", 1);
  m_dm.ADOConnect().Exec("INSERT INTO day_record (Inv_Date, InvoiceNum) VALUES ('2013-06-01', 1)");
  for (const desk::MaintenanceKind kind : {desk::MaintenanceKind::InvoiceDetail, desk::MaintenanceKind::DayRecords}) {
    SCOPED_TRACE(static_cast<int>(kind));
    desk::BackupFlow flow(m_dm, m_ui, {});
    m_ui.questions.clear();
    m_ui.deleteQuestions.clear();
    m_ui.answers = {false};
    EXPECT_FALSE(flow.DoDataMaintenance(kind, Date(2013, 1, 1), Date(2013, 12, 31)));
    ASSERT_EQ(m_ui.deleteQuestions.size(), 1u);
    EXPECT_EQ(m_ui.deleteQuestions, m_ui.questions);
  }
  EXPECT_EQ(Invoices(m_dm.ADOConnect()), std::vector<std::string>{"144001135001/00000001"});
  EXPECT_TRUE(m_ui.infos.empty());
}

TEST_F(MaintenanceTest, DayRecordDeletionTakesTheRangeWithItsLastDay) {
  for (const char* date : {"2012-12-31", "2013-01-01", "2013-12-31", "2014-01-01"}) {
    m_dm.ADOConnect().Exec("INSERT INTO day_record (Inv_Date, InvoiceNum) VALUES (?, 1)", {std::string(date)});
    m_dm.ADOConnect().Exec("INSERT INTO day_record_dtl (Inv_Date, TaxItemIndex) VALUES (?, '1')", {std::string(date)});
  }
  desk::BackupFlow flow(m_dm, m_ui, {});
  m_ui.answers = {true};
  ASSERT_TRUE(flow.DoDataMaintenance(desk::MaintenanceKind::DayRecords, Date(2013, 1, 1), Date(2013, 12, 31)));
  EXPECT_EQ(m_ui.infos, std::vector<std::string>{"从<2013/01/01>到<2013/12/31>的<日交易数据>数据删除成功！\r"
                                                 "主数据库删除 2 天的日交易数据。"});
  for (const char* table : {"day_record", "day_record_dtl"}) {
    desk::db::RowSet rows;
    m_dm.ADOConnect().Query(std::string("SELECT substr(Inv_Date, 1, 10) FROM ") + table + " ORDER BY 1", {}, rows);
    ASSERT_EQ(rows.RowCount(), 2u) << table;
    EXPECT_EQ(AsText(rows.At(0, size_t{0})), "2012-12-31");
    EXPECT_EQ(AsText(rows.At(1, size_t{0})), "2014-01-01");
  }
}

TEST_F(MaintenanceTest, DeletionThatFindsNothingSaysSoInsteadOfSuccess) {
  // Outside the range in both databases.
  for (desk::db::Database* db : {&m_dm.ADOConnect(), &m_dm.BkConnection()}) {
    AddInvoice(*db, "144001135001", "00000001", "2012-06-01 10:00:00");
  }
  m_dm.ADOConnect().Exec("INSERT INTO day_record (Inv_Date, InvoiceNum) VALUES ('2012-06-01', 1)");
  const struct {
    desk::MaintenanceKind kind;
    const char* said;
  } cases[] = {
      {desk::MaintenanceKind::InvoiceDetail, "从<2013/01/01>到<2014/12/31>没有<明细交易数据>数据，未删除任何数据。"},
      {desk::MaintenanceKind::DayRecords, "从<2013/01/01>到<2014/12/31>没有<日交易数据>数据，未删除任何数据。"},
  };
  desk::BackupFlow flow(m_dm, m_ui, {});
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    m_ui.infos.clear();
    m_ui.answers = {true};
    EXPECT_TRUE(flow.DoDataMaintenance(c.kind, Date(2013, 1, 1), Date(2014, 12, 31)));
    EXPECT_EQ(m_ui.infos, std::vector<std::string>{c.said});
    EXPECT_TRUE(m_ui.warnings.empty());
  }
}

TEST_F(BackupFlowTest, InvoiceDeletionNamesTheBackupDatabaseItCouldNotReachOrOpensTheCardsOneItself) {
  // No backup database connected, none where the card's should be.
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000001", "2013-01-02 10:00:00");
  const std::string missingDir = (m_dir.Path() / "nocard").string();
  {
    desk::BackupFlow flow(m_dm, m_ui, missingDir);
    m_ui.answers = {true};
    EXPECT_FALSE(flow.DoDataMaintenance(desk::MaintenanceKind::InvoiceDetail, Date(2013, 1, 1), Date(2014, 12, 31)));
    EXPECT_EQ(m_ui.warnings, std::vector<std::string>{"主数据库删除发票 1 张；备份数据库 " + missingDir + "/" +
                                                      desk::kBackupDbFile + " 无法打开，其中的发票未删除。"});
    EXPECT_TRUE(m_ui.infos.empty());
    EXPECT_TRUE(Invoices(m_dm.ADOConnect()).empty());
  }
  // The card's backup database, known but not connected now.
  const std::string cardDb = (m_dir.Path() / "card" / desk::kBackupDbFile).string();
  ASSERT_EQ(m_dm.ConnectBackupDb(cardDb), desk::db::kDbOk);
  AddInvoice(m_dm.BkConnection(), "144001135001", "00000001", "2013-01-02 10:00:00");
  m_dm.CloseBackupDb();
  m_ui.warnings.clear();
  desk::BackupFlow flow(m_dm, m_ui, fs::path(cardDb).parent_path().string());
  m_ui.answers = {true};
  EXPECT_TRUE(flow.DoDataMaintenance(desk::MaintenanceKind::InvoiceDetail, Date(2013, 1, 1), Date(2014, 12, 31)));
  EXPECT_EQ(m_ui.infos, std::vector<std::string>{"从<2013/01/01>到<2014/12/31>的<明细交易数据>数据删除成功！\r"
                                                 "主数据库删除发票 0 张，备份数据库删除发票 1 张。"});
  EXPECT_TRUE(m_ui.warnings.empty());
  desk::db::Database backup;
  ASSERT_EQ(backup.Open(cardDb, Key(), false), desk::db::kDbOk);
  EXPECT_TRUE(Invoices(backup).empty());
}

TEST_F(MaintenanceTest, EndBeforeBeginIsRefusedForEveryChoice) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000001", "2013-06-01 00:00:00");
  desk::BackupFlow flow(m_dm, m_ui, {});
  for (auto kind :
       {desk::MaintenanceKind::InvoiceDetail, desk::MaintenanceKind::DayRecords, desk::MaintenanceKind::Compact}) {
    SCOPED_TRACE(static_cast<int>(kind));
    m_ui.warnings.clear();
    m_ui.answers = {true};
    EXPECT_FALSE(flow.DoDataMaintenance(kind, Date(2013, 12, 31), Date(2013, 12, 30)));
    EXPECT_EQ(m_ui.warnings, std::vector<std::string>{"结束日期不能小于开始日期！"});
    EXPECT_TRUE(m_ui.questions.empty());
  }
  EXPECT_EQ(Invoices(m_dm.ADOConnect()).size(), 1u);
}

TEST_F(MaintenanceTest, CompactionKeepsKeyAndRowsOfBothDatabases) {
  for (desk::db::Database* db : {&m_dm.ADOConnect(), &m_dm.BkConnection()}) {
    desk::db::Transaction tx(*db);
    for (int i = 0; i < 300; ++i) AddInvoice(*db, "144001135001", std::to_string(10000000 + i), "2013-05-01", 2);
    db->Exec("DELETE FROM Invoice_Dtl WHERE Item_NO = 2");
    ASSERT_EQ(tx.Commit(), desk::db::kDbOk);
  }
  const std::string backupPath = m_dm.BkConnection().Path();
  desk::BackupFlow flow(m_dm, m_ui, {});
  m_ui.answers = {true};
  ASSERT_TRUE(flow.DoDataMaintenance(desk::MaintenanceKind::Compact, Date(2013, 1, 1), Date(2013, 1, 1)))
      << (m_ui.warnings.empty() ? "" : m_ui.warnings.front());
  EXPECT_EQ(m_ui.warnings, std::vector<std::string>{"数据压缩并修复成功！"});
  EXPECT_TRUE(m_dm.ADOConnect().IsOpen());
  EXPECT_TRUE(m_dm.BkConnection().IsOpen());
  for (const std::string& path : {m_dm.DbPath(), backupPath}) {
    SCOPED_TRACE(path);
    desk::db::Database reopened;
    ASSERT_EQ(reopened.Open(path, Key(), false), desk::db::kDbOk);
    EXPECT_EQ(Invoices(reopened).size(), 300u);
    desk::db::Database withoutKey;
    EXPECT_NE(withoutKey.Open(path, "", false), desk::db::kDbOk);
  }
  // No work copy is left beside either file.
  for (const fs::path& dir : {fs::path(m_dm.DbPath()).parent_path(), fs::path(backupPath).parent_path()}) {
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_NE(entry.path().filename().string().rfind("~", 0), 0u);
  }
}

// Ends the program at the first progress step inside (0, 100) percent, as a
// kill would: nothing of the run's own clean-up happens.
class DyingUi : public FakeBackupUi {
 public:
  void Progress(int percent) override {
    if (percent > 0 && percent < 100) ::_exit(0);
  }
};

// The files whose names start with "~" in `dir`: work files and folders.
std::vector<std::string> WorkFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("~", 0) == 0) found.push_back(name);
  }
  return found;
}

// An interrupted backup, restore or compaction used to leave its work copy
// (a temporary archive, a whole database) for good. The next run of the same
// action now removes what the interrupted one left, and leaves nothing itself.
TEST_F(MaintenanceTest, NextRunRemovesWhatAnInterruptedBackupRestoreOrCompactionLeft) {
  {
    // Enough rows that the archive's writing reports progress on the way.
    desk::db::Transaction tx(m_dm.ADOConnect());
    for (int i = 0; i < 3000; ++i) {
      AddInvoice(m_dm.ADOConnect(), "144001135001", std::to_string(10000000 + i), "2013-05-01 10:00:00", 3);
    }
    ASSERT_EQ(tx.Commit(), desk::db::kDbOk);
  }
  const std::string cardDb = m_dm.BkConnection().Path();
  const std::string dbDir = fs::path(m_dm.DbPath()).parent_path().string();
  std::string archive;
  {
    desk::BackupFlow flow(m_dm, m_ui, {});
    archive = BackUp(flow);
  }
  enum class Action { Backup, Restore, Compact };
  const struct {
    const char* name;
    Action action;
    std::vector<std::string> folders;  // where the work files go
  } cases[] = {
      {"backup", Action::Backup, {m_backups}},
      {"restore", Action::Restore, {dbDir}},
      {"compaction", Action::Compact, {dbDir, fs::path(cardDb).parent_path().string()}},
  };
  auto run = [&](desk::TDm_Tax& dm, FakeBackupUi& ui, Action action) {
    desk::BackupFlow flow(dm, ui, {});
    ui.answers = {true};
    switch (action) {
      case Action::Backup:
        return flow.Backup(m_backups, "Backup2");
      case Action::Restore:
        return flow.Restore(archive);
      case Action::Compact:
        return flow.DoDataMaintenance(desk::MaintenanceKind::Compact, Date(2013, 1, 1), Date(2013, 1, 1));
    }
    return false;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The program that is killed has connections of its own.
    m_dm.CloseBackupDb();
    m_dm.ADOConnect().Close();
    // It holds the data root's lock as a running workstation does; its end
    // lets the lock go, and the next start takes it again.
    m_lock.Release();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      base::kit::DeskLock lock;
      if (!lock.Acquire(m_dir.Path().string())) ::_exit(3);
      desk::TDm_Tax dm{base::platform::ProgramDir(), m_prompts};
      DyingUi ui;
      if (dm.DataModuleCreate() != desk::db::kDbOk || dm.ConnectBackupDb(cardDb) != desk::db::kDbOk) ::_exit(2);
      run(dm, ui, c.action);
      ::_exit(1);  // not interrupted
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(m_lock.Acquire(m_dir.Path().string()));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the run was interrupted on its way";
    std::vector<std::string> left;
    for (const std::string& dir : c.folders) {
      for (const std::string& name : WorkFiles(dir)) left.push_back(name);
    }
    EXPECT_FALSE(left.empty()) << "the interrupted run leaves its work files";

    ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk) << m_dm.ErrorText();
    ASSERT_EQ(m_dm.ConnectBackupDb(cardDb), desk::db::kDbOk);
    FakeBackupUi ui;
    EXPECT_TRUE(run(m_dm, ui, c.action)) << (ui.warnings.empty() ? "" : ui.warnings.back());
    for (const std::string& dir : c.folders) {
      EXPECT_EQ(WorkFiles(dir), std::vector<std::string>{}) << dir;
    }
    if (!m_dm.ADOConnect().IsOpen()) {
      ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk) << m_dm.ErrorText();
    }
    if (!m_dm.BkConnection().IsOpen()) {
      ASSERT_EQ(m_dm.ConnectBackupDb(cardDb), desk::db::kDbOk);
    }
    EXPECT_EQ(Invoices(m_dm.ADOConnect()).size(), 3000u);
  }
}

TEST_F(MaintenanceTest, CompactionOfAFileUnderAnotherKeyFailsAndLeavesIt) {
  desk::BackupFlow flow(m_dm, m_ui, {});
  m_dm.CloseBackupDb();
  const std::string path = (m_dir.Path() / "card" / desk::kBackupDbFile).string();
  const std::string before = k7test::ReadFile(path);
  std::string error;
  EXPECT_FALSE(flow.CompactDatabaseFile(path, "another key", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(k7test::ReadFile(path) == before, true);
}

// A restore or a compaction renamed a new file over the main database while
// another connection was open on it: that connection went on committing into
// the replaced file, and its rows were gone from the next start.
TEST_F(BackupFlowTest, RestoreAndCompactionWithAnotherConnectionOpenAreRefusedAndLoseNothing) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  desk::BackupFlow flow(m_dm, m_ui, {});
  const std::string archive = BackUp(flow);
  const struct Row {
    const char* name;
    std::function<bool()> action;
  } rows[] = {
      {"restore", [&] { return flow.Restore(archive); }},
      {"compaction",
       [&] { return flow.DoDataMaintenance(desk::MaintenanceKind::Compact, Date(2013, 1, 1), Date(2013, 1, 1)); }},
  };
  int next = 600;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    desk::db::Database other;
    ASSERT_EQ(other.Open(m_dm.DbPath(), Key(), false), desk::db::kDbOk);
    AddInvoice(other, "144001135001", "00000" + std::to_string(next++), "2013-05-02 10:00:00");
    m_ui.warnings.clear();
    m_ui.answers = {true};
    EXPECT_FALSE(row.action());
    ASSERT_FALSE(m_ui.warnings.empty());
    EXPECT_NE(m_ui.warnings[0].find("数据库正被另一个程序或连接使用"), std::string::npos) << m_ui.warnings[0];
    EXPECT_EQ(m_ui.endings, 0);
    EXPECT_TRUE(m_dm.ADOConnect().IsOpen());
    // The other connection goes on and its commit reaches the next start.
    AddInvoice(other, "144001135001", "00000" + std::to_string(next++), "2013-05-03 10:00:00");
    other.Close();
    desk::TDm_Tax restarted(base::platform::ProgramDir(), m_prompts);
    ASSERT_EQ(restarted.DataModuleCreate(), desk::db::kDbOk) << restarted.ErrorText();
    EXPECT_EQ(Invoices(restarted.ADOConnect()).size(), static_cast<size_t>(1 + next - 600));
  }
}

TEST_F(BackupFlowTest, RestoreAndCompactionNeedTheDataRootsLock) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  desk::BackupFlow flow(m_dm, m_ui, {});
  const std::string archive = BackUp(flow);
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000502", "2013-05-02 10:00:00");
  m_lock.Release();
  m_ui.answers = {true};
  EXPECT_FALSE(flow.Restore(archive));
  m_ui.answers = {true};
  EXPECT_FALSE(flow.DoDataMaintenance(desk::MaintenanceKind::Compact, Date(2013, 1, 1), Date(2013, 1, 1)));
  ASSERT_EQ(m_ui.warnings.size(), 3u);
  EXPECT_NE(m_ui.warnings[0].find("未持有数据目录的锁"), std::string::npos) << m_ui.warnings[0];
  EXPECT_NE(m_ui.warnings[1].find("未持有数据目录的锁"), std::string::npos) << m_ui.warnings[1];
  EXPECT_EQ(Invoices(m_dm.ADOConnect()).size(), 2u);
}

// The way on from a main database found damaged at the start: the restore
// takes a backup over the damaged file although the data module is closed.
TEST_F(BackupFlowTest, DamagedMainDatabaseFoundAtStartIsRestoredFromABackup) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  {
    desk::BackupFlow flow(m_dm, m_ui, {});
    BackUp(flow);
  }
  m_dm.ADOConnect().Close();
  std::ofstream(m_dm.DbPath(), std::ios::binary | std::ios::trunc);
  desk::TDm_Tax started(base::platform::ProgramDir(), m_prompts);
  ASSERT_NE(started.DataModuleCreate(), desk::db::kDbOk);
  ASSERT_TRUE(started.IsMainDamaged()) << started.ErrorText();
  desk::BackupFlow flow(started, m_ui, {});
  m_ui.answers = {true};
  ASSERT_TRUE(flow.Restore(m_backups + "/Backup1.ZIP")) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
  desk::TDm_Tax restarted(base::platform::ProgramDir(), m_prompts);
  ASSERT_EQ(restarted.DataModuleCreate(), desk::db::kDbOk) << restarted.ErrorText();
  EXPECT_EQ(Invoices(restarted.ADOConnect()), std::vector<std::string>{"144001135001/00000501"});
}

void EmptyFolder(const fs::path& dir) {
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e.path());
  for (const fs::path& e : entries) fs::remove_all(e);
}

// The restore offered at the start over a main database that does not open
// with the key opened that file first, as a guard, and answered "数据恢复失败：
// 主数据库无法打开：… file is encrypted or is not a database"; a folder or a
// pipe in its place stopped it too (the pipe for ever). Each damage the start
// offers the restore for is restored, and the refused file kept aside.
TEST_F(BackupFlowTest, RestoreAtStartOverAMainDatabaseThatDoesNotOpenWithTheKeyRestoresAndKeepsItAside) {
  enum class Damage { GarbageFirstPage, LaterPagesDamaged, Folder, Pipe };
  const struct {
    const char* name;
    Damage damage;
  } cases[] = {
      {"garbage first page", Damage::GarbageFirstPage},
      {"later pages damaged", Damage::LaterPagesDamaged},
      {"a folder in its place", Damage::Folder},
      {"a pipe in its place", Damage::Pipe},
  };
  const std::string dbPath = m_dm.DbPath();
  const fs::path dbDir = fs::path(dbPath).parent_path();
  {
    desk::BackupFlow flow(m_dm, m_ui, {});
    AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
    BackUp(flow);
  }
  const std::string archive = m_backups + "/Backup1.ZIP";
  // Later invoices, so that the file has pages past its tables' first ones.
  for (int i = 0; i < 200; ++i) {
    AddInvoice(m_dm.ADOConnect(), "144001135001", std::to_string(10000600 + i), "2013-05-02 10:00:00", 3);
  }
  m_dm.ADOConnect().Close();
  const std::string sound = k7test::ReadFile(dbPath);
  ASSERT_GT(sound.size(), 8 * desk::kDbPageBytes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmptyFolder(dbDir);
    std::string bytes = sound;
    switch (c.damage) {
      case Damage::GarbageFirstPage:
        for (size_t i = 0; i < desk::kDbPageBytes; ++i) bytes[i] = static_cast<char>(i * 13 + 5);
        break;
      case Damage::LaterPagesDamaged:
        for (size_t i = 2 * desk::kDbPageBytes; i < bytes.size(); i += 7) bytes[i] ^= 0x5A;
        break;
      case Damage::Folder:
      case Damage::Pipe:
        break;
    }
    if (c.damage == Damage::Folder) {
      fs::create_directories(dbPath);
    } else if (c.damage == Damage::Pipe) {
      ASSERT_EQ(::mkfifo(dbPath.c_str(), 0644), 0);
    } else {
      std::ofstream(dbPath, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The start refuses it and offers the restore, with no card read yet.
    desk::TDm_Tax started(base::platform::ProgramDir(), m_prompts);
    ASSERT_NE(started.StartDataModule(), desk::db::kDbOk);
    ASSERT_TRUE(started.IsMainDamaged()) << GbkToUtf8(started.ErrorText());
    desk::BackupFlow flow(started, m_ui, {});
    m_ui = FakeBackupUi();
    m_ui.answers = {true};
    ASSERT_TRUE(flow.Restore(archive)) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
    EXPECT_EQ(m_ui.infos.back(), "数据恢复已经完成。\r系统将自动关闭，请重新登录！");
    EXPECT_EQ(m_ui.endings, 1);
    EXPECT_TRUE(m_ui.warnings.empty()) << m_ui.warnings.front();
    // The next start opens the archive's database, sound.
    desk::TDm_Tax restarted(base::platform::ProgramDir(), m_prompts);
    ASSERT_EQ(restarted.DataModuleCreate(), desk::db::kDbOk) << GbkToUtf8(restarted.ErrorText());
    EXPECT_EQ(Invoices(restarted.ADOConnect()), std::vector<std::string>{"144001135001/00000501"});
    std::string problem;
    EXPECT_EQ(desk::MaintenanceStore(restarted.ADOConnect()).IntegrityCheck(problem), desk::db::kDbOk) << problem;
    restarted.ADOConnect().Close();
    // The refused file is beside it under a name of its own that the box
    // gives.
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dbDir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(desk::kMainDbFile, 0) == 0 && name.find("replaced") != std::string::npos &&
          name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos) {
        aside.push_back(e.path());
      }
    }
    ASSERT_EQ(aside.size(), 1u);
    bool isNamed = false;
    for (const std::string& info : m_ui.infos) isNamed = isNamed || info.find(aside[0].string()) != std::string::npos;
    EXPECT_TRUE(isNamed) << aside[0];
    if (c.damage == Damage::Folder) {
      EXPECT_TRUE(fs::is_directory(aside[0]));
    } else if (c.damage == Damage::Pipe) {
      EXPECT_TRUE(fs::is_fifo(aside[0]));
    } else {
      EXPECT_TRUE(k7test::ReadFile(aside[0].string()) == bytes);
    }
  }
}

// The card's backup database of a start's restore, with its rows written as
// the invoice store writes them.
class RestoreWithCardBackupTest : public BackupFlowTest {
 protected:
  static constexpr const char* kCard = "1234567890ABCDEF";
  static constexpr const char* kCode = "144001135001";

  void SetUp() override {
    BackupFlowTest::SetUp();
    ASSERT_GE(m_dm.ExeSQL("INSERT INTO sys_UserInfo (TaxCardNO) VALUES (?)", {std::string(kCard)}), 0);
    m_cardDb = base::kit::BackupRootFor("", base::platform::ProgramDir()) + "/" + kCard + "/" + desk::kBackupDbFile;
  }
  // A normal invoice with its lines.
  void AddNormal(desk::db::Database& db, const std::string& no, const std::string& date, int lines) {
    ASSERT_GE(db.Exec("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Invoice_Money) "
                      "VALUES (?, ?, 1, ?, 100)",
                      {std::string(kCode), no, date}),
              0)
        << db.LastError().text;
    for (int i = 0; i < lines; ++i) {
      ASSERT_GE(db.Exec("INSERT INTO Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, Invoice_Date) "
                        "VALUES (?, ?, 1, ?, ?)",
                        {std::string(kCode), no, int64_t{i}, date}),
                0)
          << db.LastError().text;
    }
  }
  // Both databases take the invoice, as an issue stores it.
  void Issued(const std::string& no, const std::string& date, int lines = 2) {
    AddNormal(m_dm.ADOConnect(), no, date, lines);
    AddNormal(m_dm.BkConnection(), no, date, lines);
  }
  void ConnectCard() { ASSERT_EQ(m_dm.ConnectBackupDb(m_cardDb), desk::db::kDbOk) << GbkToUtf8(m_dm.ErrorText()); }
  // The program stops on a main database that does not open with the key;
  // the next start offers the restore.
  desk::TDm_Tax& DamagedAtStart() {
    m_dm.CloseBackupDb();
    m_dm.ADOConnect().Close();
    std::string bytes = k7test::ReadFile(m_dm.DbPath());
    for (size_t i = 0; i < desk::kDbPageBytes; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    std::ofstream(m_dm.DbPath(), std::ios::binary | std::ios::trunc) << bytes;
    m_started = std::make_unique<desk::TDm_Tax>(base::platform::ProgramDir(), m_prompts);
    EXPECT_NE(m_started->StartDataModule(), desk::db::kDbOk);
    EXPECT_TRUE(m_started->IsMainDamaged());
    return *m_started;
  }
  // The two roads of a restore: from the backup form over the open main
  // database, and at the start over a damaged one.
  struct RestoreRoad {
    const char* name;
    bool isAtStart;
  };
  static constexpr RestoreRoad kRestoreRoads[] = {{"from the backup form", false},
                                                  {"at the start over a damaged file", true}};
  // Restores `archive` by `road`, the operator answering yes.
  void RestoreBy(const RestoreRoad& road, const std::string& archive) {
    m_ui = FakeBackupUi();
    m_ui.answers = {true};
    desk::BackupFlow flow(road.isAtStart ? DamagedAtStart() : m_dm, m_ui, {});
    ASSERT_TRUE(flow.Restore(archive)) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
  }
  // The next road starts from the main database `before` again.
  void StartAgainFrom(const std::string& before) {
    EmptyFolder(fs::path(m_dm.DbPath()).parent_path());
    std::ofstream(m_dm.DbPath(), std::ios::binary) << before;
    ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk);
    ConnectCard();
  }
  std::string m_cardDb;
  std::unique_ptr<desk::TDm_Tax> m_started;
};

// After a restore of an older archive the main database silently lacked the
// invoices issued since, which the card's backup database holds: they come
// back with their lines and are named; older ones the maintenance removed
// from the main database stay out.
TEST_F(RestoreWithCardBackupTest, RestoreOfAnArchiveOlderThanTheLastInvoiceBringsItBackFromTheCardsBackupAndNamesIt) {
  ConnectCard();
  Issued("00000400", "2012-01-05 09:00:00");
  Issued("00000501", "2013-05-01 10:00:00");
  // The maintenance removed the old one from the main database only.
  ASSERT_GE(m_dm.ExeSQL("DELETE FROM Invoice WHERE Invoice_NO = '00000400'"), 0);
  ASSERT_GE(m_dm.ExeSQL("DELETE FROM Invoice_Dtl WHERE Invoice_NO = '00000400'"), 0);
  std::string archive;
  {
    desk::BackupFlow flow(m_dm, m_ui, {});
    archive = BackUp(flow);
  }
  Issued("00000502", "2013-05-02 10:00:00", 3);
  // A void row of an invoice the archive holds as normal.
  ASSERT_GE(m_dm.BkConnection().Exec("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, "
                                     "Invoice_Money) VALUES (?, '00000501', 3, '2013-05-01 10:00:00', 0)",
                                     {std::string(kCode)}),
            0);
  ASSERT_EQ(desk::MaintenanceStore(m_dm.ADOConnect()).Checkpoint(), desk::db::kDbOk);
  const std::string before = k7test::ReadFile(m_dm.DbPath());
  for (const RestoreRoad& road : kRestoreRoads) {
    SCOPED_TRACE(road.name);
    ASSERT_NO_FATAL_FAILURE(RestoreBy(road, archive));
    EXPECT_TRUE(m_ui.warnings.empty()) << m_ui.warnings.front();
    ASSERT_GE(m_ui.infos.size(), 2u);
    const std::string& told = m_ui.infos[m_ui.infos.size() - 2];
    EXPECT_NE(told.find("号码 00000502（正常票）"), std::string::npos) << told;
    EXPECT_NE(told.find("号码 00000501（废票）"), std::string::npos) << told;
    EXPECT_EQ(told.find("00000400"), std::string::npos) << told;
    EXPECT_EQ(m_ui.infos.back(), "数据恢复已经完成。\r系统将自动关闭，请重新登录！");
    desk::TDm_Tax restarted(base::platform::ProgramDir(), m_prompts);
    ASSERT_EQ(restarted.DataModuleCreate(), desk::db::kDbOk) << GbkToUtf8(restarted.ErrorText());
    desk::db::RowSet rows;
    restarted.ADOConnect().Query("SELECT Invoice_NO, Invoice_Type FROM Invoice ORDER BY 1, 2", {}, rows);
    std::vector<std::string> kept;
    for (size_t r = 0; r < rows.RowCount(); ++r) {
      kept.push_back(AsText(rows.At(r, size_t{0})) + "/" + std::to_string(AsInt(rows.At(r, size_t{1}))));
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"00000501/1", "00000501/3", "00000502/1"}));
    EXPECT_EQ(LineCount(restarted.ADOConnect(), kCode, "00000502"), 3);
    EXPECT_EQ(LineCount(restarted.ADOConnect(), kCode, "00000400"), 0);
    restarted.ADOConnect().Close();
    ASSERT_NO_FATAL_FAILURE(StartAgainFrom(before));
  }
}

// What cannot come back is named with the way to read it from the collector:
// a card's backup database that is gone, or an invoice that does not go in.
TEST_F(RestoreWithCardBackupTest, InvoicesIssuedAfterTheArchiveThatCannotComeBackAreNamedWithTheCollectorsRead) {
  ConnectCard();
  Issued("00000501", "2013-05-01 10:00:00");
  // A line of 00000503 the main database holds without its invoice.
  AddNormal(m_dm.ADOConnect(), "00000503", "2013-05-03 10:00:00", 1);
  ASSERT_GE(m_dm.ExeSQL("DELETE FROM Invoice WHERE Invoice_NO = '00000503'"), 0);
  std::string archive;
  {
    desk::BackupFlow flow(m_dm, m_ui, {});
    archive = BackUp(flow);
  }
  ASSERT_GE(m_dm.ExeSQL("DELETE FROM Invoice_Dtl WHERE Invoice_NO = '00000503'"), 0);
  Issued("00000502", "2013-05-02 10:00:00");
  Issued("00000503", "2013-05-03 10:00:00");
  m_dm.CloseBackupDb();
  const std::string card = k7test::ReadFile(m_cardDb);
  const struct {
    const char* name;
    bool isCardDbGone;
    const char* named;
  } cases[] = {
      {"an invoice that does not go in", false, "号码 00000503（正常票）"},
      {"the card's backup database gone", true, "号码 00000501"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.isCardDbGone) fs::remove(m_cardDb);
    m_ui = FakeBackupUi();
    m_ui.answers = {true};
    desk::BackupFlow flow(DamagedAtStart(), m_ui, {});
    ASSERT_TRUE(flow.Restore(archive)) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
    ASSERT_EQ(m_ui.warnings.size(), 1u);
    EXPECT_NE(m_ui.warnings[0].find(c.named), std::string::npos) << m_ui.warnings[0];
    EXPECT_NE(m_ui.warnings[0].find("读取数据[&C]"), std::string::npos) << m_ui.warnings[0];
    EXPECT_NE(m_ui.warnings[0].find("采集器"), std::string::npos) << m_ui.warnings[0];
    EXPECT_EQ(m_ui.infos.back(), "数据恢复已经完成。\r系统将自动关闭，请重新登录！");
    desk::TDm_Tax restarted(base::platform::ProgramDir(), m_prompts);
    ASSERT_EQ(restarted.DataModuleCreate(), desk::db::kDbOk) << GbkToUtf8(restarted.ErrorText());
    if (!c.isCardDbGone) {
      // What could go in did; the one that could not left nothing of itself.
      EXPECT_EQ(Invoices(restarted.ADOConnect()),
                (std::vector<std::string>{"144001135001/00000501", "144001135001/00000502"}));
      EXPECT_EQ(LineCount(restarted.ADOConnect(), kCode, "00000503"), 1);
    }
    restarted.ADOConnect().Close();
    ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk);
  }
}

// The numbers and kinds a restore's box says came back from the card's
// backup database ("00000502/1"), in the box's order.
std::vector<std::string> BroughtBack(const std::vector<std::string>& infos) {
  std::vector<std::string> named;
  const std::regex line("号码 (\\d{8})（(正常票|退票|废票)）");
  for (const std::string& info : infos) {
    if (info.find("补回主数据库：") == std::string::npos) continue;
    for (std::sregex_iterator it(info.begin(), info.end(), line), end; it != end; ++it) {
      const std::string kind = (*it)[2];
      named.push_back((*it)[1].str() + (kind == "正常票" ? "/1" : kind == "退票" ? "/2" : "/3"));
    }
  }
  return named;
}

std::vector<std::string> NumbersAndKinds(desk::db::Database& db) {
  desk::db::RowSet rows;
  db.Query("SELECT Invoice_NO, Invoice_Type FROM Invoice ORDER BY 1, 2", {}, rows);
  std::vector<std::string> out;
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    out.push_back(AsText(rows.At(r, size_t{0})) + "/" + std::to_string(AsInt(rows.At(r, size_t{1}))));
  }
  return out;
}

// The restore named the columns of this program's tables in the restored
// file, which an older program made without them: every later invoice failed
// with "table Invoice has no column named …". The file takes this program's
// tables first.
TEST_F(RestoreWithCardBackupTest, ArchiveOfAnOlderProgramsTableWithAColumnFewerTakesTheLaterInvoice) {
  const struct {
    const char* table;
    const char* column;
  } cases[] = {{"Invoice", "MYFS"}, {"Invoice_Dtl", "DtlString4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " without " + c.column);
    ConnectCard();
    ASSERT_GE(m_dm.ExeSQL("DELETE FROM Invoice"), 0);
    ASSERT_GE(m_dm.ExeSQL("DELETE FROM Invoice_Dtl"), 0);
    ASSERT_GE(m_dm.BkConnection().Exec("DELETE FROM Invoice"), 0);
    ASSERT_GE(m_dm.BkConnection().Exec("DELETE FROM Invoice_Dtl"), 0);
    Issued("00000501", "2013-05-01 10:00:00");
    // The table as the older program made it, its rows kept.
    desk::db::TableDef older = *desk::db::FindTable(desk::db::MainTables(), c.table);
    std::erase_if(older.columns, [&](const desk::db::ColumnDef& col) { return col.name == c.column; });
    std::string names;
    for (const desk::db::ColumnDef& col : older.columns) names += (names.empty() ? "\"" : ", \"") + col.name + "\"";
    desk::db::Database& main = m_dm.ADOConnect();
    ASSERT_GE(main.Exec(std::string("ALTER TABLE ") + c.table + " RENAME TO Older"), 0) << main.LastError().text;
    ASSERT_GE(main.Exec(desk::db::CreateTableSql(older)), 0) << main.LastError().text;
    ASSERT_GE(main.Exec("INSERT INTO " + older.name + " (" + names + ") SELECT " + names + " FROM Older"), 0);
    ASSERT_GE(main.Exec("DROP TABLE Older"), 0);
    fs::remove(m_backups + "/Backup1.ZIP");
    std::string archive;
    {
      desk::BackupFlow flow(m_dm, m_ui, {});
      archive = BackUp(flow);
    }
    Issued("00000502", "2013-05-02 10:00:00", 3);
    m_ui = FakeBackupUi();
    m_ui.answers = {true};
    {
      desk::BackupFlow flow(m_dm, m_ui, {});
      ASSERT_TRUE(flow.Restore(archive)) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
    }
    EXPECT_TRUE(m_ui.warnings.empty()) << m_ui.warnings.front();
    EXPECT_EQ(BroughtBack(m_ui.infos), (std::vector<std::string>{"00000502/1"}));
    ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk) << GbkToUtf8(m_dm.ErrorText());
    EXPECT_EQ(NumbersAndKinds(m_dm.ADOConnect()), (std::vector<std::string>{"00000501/1", "00000502/1"}));
    EXPECT_EQ(LineCount(m_dm.ADOConnect(), kCode, "00000502"), 3);
  }
}

// A restored file that cannot take this program's tables is no file to
// restore: the restore is refused whole and the main database stays as it was.
TEST_F(RestoreWithCardBackupTest, RestoredFileThatCannotTakeThisProgramsTablesIsRefusedAndChangesNothing) {
  ConnectCard();
  Issued("00000501", "2013-05-01 10:00:00");
  // A table where the upgrade makes an index of that name.
  desk::db::Database& main = m_dm.ADOConnect();
  ASSERT_GE(main.Exec("DROP INDEX \"Invoice_Invoice_Date\""), 0) << main.LastError().text;
  ASSERT_GE(main.Exec("CREATE TABLE \"Invoice_Invoice_Date\" (a TEXT)"), 0) << main.LastError().text;
  std::string archive;
  {
    // The connection the backup closes does not come back on such a file.
    desk::BackupFlow flow(m_dm, m_ui, {});
    archive = BackUp(flow);
  }
  {
    desk::db::Database mended;
    ASSERT_EQ(mended.Open(m_dm.DbPath(), Key(), false), desk::db::kDbOk);
    ASSERT_GE(mended.Exec("DROP TABLE \"Invoice_Invoice_Date\""), 0) << mended.LastError().text;
  }
  ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk) << GbkToUtf8(m_dm.ErrorText());
  Issued("00000502", "2013-05-02 10:00:00");
  ASSERT_EQ(desk::MaintenanceStore(m_dm.ADOConnect()).Checkpoint(), desk::db::kDbOk);
  const std::string before = k7test::ReadFile(m_dm.DbPath());
  m_ui = FakeBackupUi();
  m_ui.answers = {true};
  {
    desk::BackupFlow flow(m_dm, m_ui, {});
    EXPECT_FALSE(flow.Restore(archive));
  }
  ASSERT_EQ(m_ui.warnings.size(), 1u);
  EXPECT_NE(m_ui.warnings[0].find("无法转换为本程序的数据表"), std::string::npos) << m_ui.warnings[0];
  EXPECT_NE(m_ui.warnings[0].find("数据库未作任何改动"), std::string::npos) << m_ui.warnings[0];
  EXPECT_EQ(m_ui.endings, 0);
  ASSERT_TRUE(m_dm.ADOConnect().IsOpen());
  EXPECT_EQ(NumbersAndKinds(m_dm.ADOConnect()), (std::vector<std::string>{"00000501/1", "00000502/1"}));
  ASSERT_EQ(desk::MaintenanceStore(m_dm.ADOConnect()).Checkpoint(), desk::db::kDbOk);
  EXPECT_TRUE(k7test::ReadFile(m_dm.DbPath()) == before);
}

// Later invoices were chosen by where they sit in the card's backup
// database, after the last row the archive holds too: a backup database made
// anew and filled by a read holds an archived row after newer ones, and
// those newer ones stayed out with "数据恢复已经完成" alone; an old row the
// maintenance removed that sits late came back. They are chosen by key and
// issue time.
TEST_F(RestoreWithCardBackupTest, LaterInvoicesAreThoseTheArchiveLacksIssuedSinceItsLastOneWhereverTheirRowsSit) {
  struct Row {
    const char* number;
    const char* issued;
    int kind;
  };
  const Row r400{"00000400", "2012-01-05 09:00:00", 1};  // removed from the main database by the maintenance
  const Row r501{"00000501", "2013-05-01 10:00:00", 1};
  const Row r502{"00000502", "2013-05-02 10:00:00", 1};
  const Row r503{"00000503", "2013-05-03 10:00:00", 1};
  const Row r504{"00000504", "2013-05-04 10:00:00", 1};
  const Row r505{"00000505", "2013-05-05 10:00:00", 1};
  // The collector's record of a voided invoice keeps its issue time.
  const Row void501{"00000501", "2013-05-01 10:00:00", 3};
  const struct {
    const char* name;
    std::vector<Row> archived;             // the main database's rows when it was archived
    std::vector<Row> backup;               // the card's backup database's rows, in their order
    std::vector<std::string> broughtBack;  // sorted
  } cases[] = {
      {"in time order", {r501, r502}, {r501, r502, r503, r504}, {"00000503/1", "00000504/1"}},
      {"a backup database made anew, two issued, then the month read back",
       {r501, r502, r503},
       {r504, r505, r501, r502, r503},
       {"00000504/1", "00000505/1"}},
      {"a void made after the archive", {r501, r502}, {r501, r502, r503, void501}, {"00000501/3", "00000503/1"}},
      {"a void made after the archive, read back into a backup database made anew",
       {r501, r502},
       {r503, void501, r501, r502},
       {"00000501/3", "00000503/1"}},
      {"an old invoice the maintenance removed", {r501, r502}, {r400, r501, r502, r503}, {"00000503/1"}},
      {"an old invoice the maintenance removed, read back after the newer ones",
       {r501, r502},
       {r501, r502, r503, r400},
       {"00000503/1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectCard();
    desk::db::Database& main = m_dm.ADOConnect();
    desk::db::Database& backup = m_dm.BkConnection();
    for (desk::db::Database* db : {&main, &backup}) {
      ASSERT_GE(db->Exec("DELETE FROM Invoice"), 0);
      ASSERT_GE(db->Exec("DELETE FROM Invoice_Dtl"), 0);
    }
    auto add = [](desk::db::Database& db, const Row& row) {
      ASSERT_GE(db.Exec("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Invoice_Money) "
                        "VALUES (?, ?, ?, ?, 100)",
                        {std::string(kCode), std::string(row.number), int64_t{row.kind}, std::string(row.issued)}),
                0)
          << db.LastError().text;
      if (row.kind == 3) return;
      ASSERT_GE(db.Exec("INSERT INTO Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, Invoice_Date) "
                        "VALUES (?, ?, ?, 0, ?)",
                        {std::string(kCode), std::string(row.number), int64_t{row.kind}, std::string(row.issued)}),
                0)
          << db.LastError().text;
    };
    std::vector<std::string> expected;
    for (const Row& row : c.archived) {
      add(main, row);
      expected.push_back(std::string(row.number) + "/" + std::to_string(row.kind));
    }
    fs::remove(m_backups + "/Backup1.ZIP");
    std::string archive;
    {
      desk::BackupFlow flow(m_dm, m_ui, {});
      archive = BackUp(flow);
    }
    for (const Row& row : c.backup) add(backup, row);
    m_ui = FakeBackupUi();
    m_ui.answers = {true};
    {
      desk::BackupFlow flow(m_dm, m_ui, {});
      ASSERT_TRUE(flow.Restore(archive)) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
    }
    EXPECT_TRUE(m_ui.warnings.empty()) << m_ui.warnings.front();
    std::vector<std::string> told = BroughtBack(m_ui.infos);
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, c.broughtBack);
    ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk) << GbkToUtf8(m_dm.ErrorText());
    expected.insert(expected.end(), c.broughtBack.begin(), c.broughtBack.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NumbersAndKinds(m_dm.ADOConnect()), expected);
    for (const std::string& invoice : c.broughtBack) {
      if (invoice.back() == '1') {
        EXPECT_EQ(LineCount(m_dm.ADOConnect(), kCode, invoice.substr(0, 8)), 1) << invoice;
      }
    }
  }
}

// A disk that filled during the pull made the engine roll the whole pull
// back; each later invoice's savepoint then committed on its own, and the
// answer named every invoice as not brought back while most of them were in
// the file. What the pull names is what the file holds.
TEST(LaterInvoicePull, DiskThatFillsDuringThePullAndThenHasRoomNamesExactlyWhatIsNotInTheFile) {
  k7test::TempDir dir;
  desk::db::Database restored;
  desk::db::Database backup;
  ASSERT_EQ(restored.Open((dir.Path() / "restored.db").string(), "key", true), desk::db::kDbOk);
  ASSERT_EQ(backup.Open((dir.Path() / "backup.db").string(), "key", true), desk::db::kDbOk);
  ASSERT_EQ(desk::db::CreateOrUpgrade(restored, desk::db::MainTables()), desk::db::kDbOk);
  ASSERT_EQ(desk::db::CreateOrUpgrade(backup, desk::db::BackupTables()), desk::db::kDbOk);
  const std::string code = "144001135001";
  auto add = [&](desk::db::Database& db, int number) {
    char no[16];
    std::snprintf(no, sizeof no, "%08d", number);
    char issued[32];
    std::snprintf(issued, sizeof issued, "2013-05-01 10:%02d:%02d", number / 60, number % 60);
    ASSERT_GE(db.Exec("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Memo1) "
                      "VALUES (?, ?, 1, ?, ?)",
                      {code, std::string(no), std::string(issued), std::string(600, 'm')}),
              0);
    ASSERT_GE(db.Exec("INSERT INTO Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, Invoice_Date) "
                      "VALUES (?, ?, 1, 0, ?)",
                      {code, std::string(no), std::string(issued)}),
              0);
  };
  add(restored, 1);
  {
    desk::db::Transaction tx(backup);
    for (int n = 1; n <= 301; ++n) add(backup, n);
    ASSERT_EQ(tx.Commit(), desk::db::kDbOk);
  }
  desk::db::RowSet rows;
  ASSERT_EQ(restored.Query("PRAGMA page_count", {}, rows), 1);
  // Room for some of the later invoices, not for all of them.
  ASSERT_EQ(restored.Query("PRAGMA max_page_count = " + std::to_string(AsInt(rows.At(0, size_t{0})) + 40), {}, rows),
            1);
  desk::LaterInvoicePull pull = desk::MaintenanceStore(restored).AddLaterInvoices(backup);
  ASSERT_EQ(pull.status, desk::db::kDbOk) << GbkToUtf8(pull.problem);
  EXPECT_FALSE(pull.isInDoubt);
  EXPECT_FALSE(pull.failed.empty());
  EXPECT_NE(GbkToUtf8(pull.problem).find("磁盘已满"), std::string::npos) << GbkToUtf8(pull.problem);
  // Every later invoice is named once, and as the file holds it.
  std::vector<std::string> named;
  for (const auto* list : {&pull.added, &pull.failed}) {
    for (const desk::InvoiceRowKey& key : *list) {
      desk::db::RowSet found;
      ASSERT_GE(restored.Query("SELECT count(*) FROM Invoice WHERE Inv_No = ? AND Invoice_NO = ? AND Invoice_Type = ?",
                               {key.invCode, key.invNo, key.kind}, found),
                0);
      EXPECT_EQ(AsInt(found.At(0, size_t{0})), list == &pull.added ? 1 : 0) << key.invNo;
      named.push_back(key.invNo);
    }
  }
  std::sort(named.begin(), named.end());
  ASSERT_EQ(named.size(), 300u);
  EXPECT_EQ(named.front(), "00000002");
  EXPECT_EQ(std::adjacent_find(named.begin(), named.end()), named.end());
  // Nothing of the pull is in the file but what it names as brought back.
  ASSERT_EQ(restored.Query("SELECT count(*) FROM Invoice", {}, rows), 1);
  EXPECT_EQ(AsInt(rows.At(0, size_t{0})), static_cast<int64_t>(1 + pull.added.size()));
}

std::string AllOf(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  return all;
}

// The record of an invoice in doubt, as the issue writes it before it sends.
void PutPending(desk::db::Database& db, const std::string& code, const std::string& no) {
  ASSERT_GE(db.Exec("DELETE FROM PendingIssue"), 0) << db.LastError().text;
  ASSERT_EQ(db.Exec("INSERT INTO PendingIssue (Inv_No, Invoice_NO, Record) VALUES (?, ?, 'record')", {code, no}), 1)
      << db.LastError().text;
}

std::vector<std::string> PendingNumbers(desk::db::Database& db) {
  desk::db::RowSet rows;
  db.Query("SELECT Invoice_NO FROM PendingIssue", {}, rows);
  std::vector<std::string> out;
  for (size_t r = 0; r < rows.RowCount(); ++r) out.push_back(AsText(rows.At(r, size_t{0})));
  return out;
}

// The collector had issued 00000503 and neither database stored it: a
// restore from the form put the archive's file in place, said "数据恢复已经
// 完成", and the record, the one keeper of 503, was gone with the replaced
// file. It is refused as voiding is, naming the invoice; also when the
// record came while the archive was unpacked.
TEST_F(BackupFlowTest, RestoreWhileAnInvoiceIsInDoubtIsRefusedNamingItAndChangesNothing) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  desk::BackupFlow flow(m_dm, m_ui, {});
  const std::string archive = BackUp(flow);
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000502", "2013-05-02 10:00:00");
  const struct {
    const char* name;
    bool isWhileUnpacked;
  } cases[] = {{"pending before the restore", false}, {"pending once the archive is unpacked", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(m_dm.ExeSQL("DELETE FROM PendingIssue"), 0);
    m_ui = FakeBackupUi();
    m_ui.answers = {true};
    if (c.isWhileUnpacked) {
      m_ui.onProgress = [&](int percent) {
        if (percent != 50) return;
        desk::db::Database other;
        ASSERT_EQ(other.Open(m_dm.DbPath(), Key(), false), desk::db::kDbOk);
        PutPending(other, "144001135001", "00000503");
      };
    } else {
      PutPending(m_dm.ADOConnect(), "144001135001", "00000503");
    }
    EXPECT_FALSE(flow.Restore(archive));
    EXPECT_EQ(m_ui.endings, 0);
    ASSERT_EQ(m_ui.warnings.size(), 1u) << AllOf(m_ui.warnings);
    const std::string& told = m_ui.warnings[0];
    EXPECT_NE(told.find("发票代码 144001135001 号码 00000503"), std::string::npos) << told;
    EXPECT_NE(told.find("请先在开票界面按预览确认后再恢复数据"), std::string::npos) << told;
    EXPECT_EQ(NotOwnChinese(m_ui.rawWarnings[0], {}), "") << told;
    EXPECT_TRUE(m_ui.infos.empty()) << m_ui.infos.front();
    EXPECT_TRUE(m_dm.ADOConnect().IsOpen());
    EXPECT_EQ(Invoices(m_dm.ADOConnect()).size(), 2u);
    EXPECT_EQ(PendingNumbers(m_dm.ADOConnect()), std::vector<std::string>{"00000503"});
    EXPECT_EQ(WorkFiles(fs::path(m_dm.DbPath()).parent_path().string()), std::vector<std::string>{});
  }
}

// An archive made while 00000502 was in doubt held its record; the invoice
// was settled and stored since, and the card's backup database brought it
// back at the restore, its record beside it: the next login found 502
// stored and not printed and printed it again under "当时未打印出纸质发票，
// 现已打印". No record comes back from an archive.
TEST_F(RestoreWithCardBackupTest, ArchivesRecordOfAnInvoiceInDoubtSettledSinceDoesNotComeBack) {
  ConnectCard();
  Issued("00000501", "2013-05-01 10:00:00");
  PutPending(m_dm.ADOConnect(), kCode, "00000502");
  std::string archive;
  {
    desk::BackupFlow flow(m_dm, m_ui, {});
    archive = BackUp(flow);
  }
  // Settled: the collector had issued it, both databases store it, the
  // record closed.
  Issued("00000502", "2013-05-02 10:00:00");
  ASSERT_GE(m_dm.ExeSQL("DELETE FROM PendingIssue"), 0);
  ASSERT_EQ(desk::MaintenanceStore(m_dm.ADOConnect()).Checkpoint(), desk::db::kDbOk);
  const std::string before = k7test::ReadFile(m_dm.DbPath());
  for (const RestoreRoad& road : kRestoreRoads) {
    SCOPED_TRACE(road.name);
    ASSERT_NO_FATAL_FAILURE(RestoreBy(road, archive));
    desk::TDm_Tax restarted(base::platform::ProgramDir(), m_prompts);
    ASSERT_EQ(restarted.DataModuleCreate(), desk::db::kDbOk) << GbkToUtf8(restarted.ErrorText());
    EXPECT_EQ(Invoices(restarted.ADOConnect()),
              (std::vector<std::string>{"144001135001/00000501", "144001135001/00000502"}));
    // Nothing for the login to settle, so nothing to print.
    EXPECT_EQ(PendingNumbers(restarted.ADOConnect()), std::vector<std::string>{});
    restarted.ADOConnect().Close();
    ASSERT_NO_FATAL_FAILURE(StartAgainFrom(before));
  }
}

// The box over the file set aside at the start said only where it went; the
// invoice in doubt its record may name was nowhere else.
TEST_F(BackupFlowTest, FileSetAsideAtTheStartIsSaidToMayHoldAnInvoiceInDoubtAndHowToReadItBack) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  {
    desk::BackupFlow flow(m_dm, m_ui, {});
    BackUp(flow);
  }
  m_dm.ADOConnect().Close();
  std::string bytes = k7test::ReadFile(m_dm.DbPath());
  for (size_t i = 0; i < desk::kDbPageBytes; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  std::ofstream(m_dm.DbPath(), std::ios::binary | std::ios::trunc) << bytes;
  desk::TDm_Tax started(base::platform::ProgramDir(), m_prompts);
  ASSERT_NE(started.StartDataModule(), desk::db::kDbOk);
  desk::BackupFlow flow(started, m_ui, {});
  m_ui = FakeBackupUi();
  m_ui.answers = {true};
  ASSERT_TRUE(flow.Restore(m_backups + "/Backup1.ZIP")) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
  ASSERT_FALSE(m_ui.infos.empty());
  const std::string& told = m_ui.infos.front();
  EXPECT_NE(told.find(".replaced-"), std::string::npos) << told;
  EXPECT_NE(told.find("尚未确认是否已开具的发票"), std::string::npos) << told;
  EXPECT_NE(told.find("用“读取数据[&C]”从采集器读回"), std::string::npos) << told;
}

// The main database a start refused, with log files beside it, as the
// restore offered there finds it.
class SetAsideTest : public BackupFlowTest {
 protected:
  void SetUp() override {
    BackupFlowTest::SetUp();
    AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
    {
      desk::BackupFlow flow(m_dm, m_ui, {});
      m_archive = BackUp(flow);
    }
    m_dm.ADOConnect().Close();
    m_bytes = k7test::ReadFile(m_dm.DbPath());
    for (size_t i = 0; i < desk::kDbPageBytes; ++i) m_bytes[i] = static_cast<char>(i * 11 + 3);
  }
  // The refused file in place again, the start refuses it. A folder in its
  // place keeps log files beside it: the restore opens no folder, while a
  // file's failing opening lets the engine remove logs it cannot read.
  desk::TDm_Tax& Refused(bool isFolder) {
    EmptyFolder(fs::path(m_dm.DbPath()).parent_path());
    if (isFolder) {
      fs::create_directories(m_dm.DbPath() + "/inside");
    } else {
      std::ofstream(m_dm.DbPath(), std::ios::binary) << m_bytes;
    }
    m_started = std::make_unique<desk::TDm_Tax>(base::platform::ProgramDir(), m_prompts);
    EXPECT_NE(m_started->StartDataModule(), desk::db::kDbOk);
    EXPECT_TRUE(m_started->IsMainDamaged());
    if (isFolder) {
      std::ofstream(m_dm.DbPath() + "-wal", std::ios::binary) << "the refused file's log";
      std::ofstream(m_dm.DbPath() + "-shm", std::ios::binary) << "the refused file's index";
    }
    return *m_started;
  }
  // The names in the database's folder.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(m_dm.DbPath()).parent_path())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string m_archive;
  std::string m_bytes;
  std::unique_ptr<desk::TDm_Tax> m_started;
};

// A failure halfway through setting the refused file aside (a log moved, the
// file's link or rename failing) said "数据库未作任何改动" with the logs
// moved away; where the link failed and the file was renamed but the new
// file was not, no main database was left and the reconnect made a new
// empty one. What was moved goes back; a full disk is named.
TEST_F(SetAsideTest, FailureHalfwayThroughSettingTheRefusedFileAsideMovesBackWhatItMoved) {
  const std::string db = m_dm.DbPath();
  const struct {
    const char* name;
    bool isFolder;  // in the file's place
    bool isLinkFailing;
    std::string renameFrom;  // the rename that fails: its source ends so
    std::string renameTo;    // and its target so
    int error;
    const char* said;  // what the box says of the cause
  } cases[] = {
      {"the index's move fails after the log's", true, false, db + "-shm", "", EIO, "数据库文件无法替换"},
      {"a folder's rename finds the disk full after the logs'", true, false, db, "", ENOSPC, "磁盘空间不足"},
      {"no link, and the file's rename finds the disk full", false, true, db, "", ENOSPC, "磁盘空间不足"},
      {"no link, and the new file's rename fails", false, true, "", db, EIO, "数据库文件无法替换"},
      {"the link made, and the new file's rename finds the disk full", false, false, "", db, ENOSPC, "磁盘空间不足"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desk::TDm_Tax& started = Refused(c.isFolder);
    const std::vector<std::string> before = Names();
    std::unique_ptr<k7test::FileFault> noLink;
    if (c.isLinkFailing) noLink = std::make_unique<k7test::FileFault>(k7test::FileCall::Link, db, "", EPERM);
    // Once: the move back is the same call.
    k7test::FileFault failing(k7test::FileCall::Rename, c.renameFrom, c.renameTo, c.error, 1);
    m_ui = FakeBackupUi();
    m_ui.answers = {true};
    desk::BackupFlow flow(started, m_ui, {});
    EXPECT_FALSE(flow.Restore(m_archive));
    EXPECT_EQ(failing.Hits(), 1) << "the fault met its call";
    EXPECT_EQ(m_ui.endings, 0);
    ASSERT_FALSE(m_ui.warnings.empty());
    const std::string told = AllOf(m_ui.warnings);
    EXPECT_NE(told.find(c.said), std::string::npos) << told;
    EXPECT_NE(told.find("数据库未作任何改动"), std::string::npos) << told;
    // Every file where it was, with its bytes: nothing made anew.
    EXPECT_EQ(Names(), before);
    if (c.isFolder) {
      EXPECT_TRUE(fs::is_directory(db + "/inside"));
      EXPECT_EQ(k7test::ReadFile(db + "-wal"), "the refused file's log");
      EXPECT_EQ(k7test::ReadFile(db + "-shm"), "the refused file's index");
    } else {
      EXPECT_TRUE(k7test::ReadFile(db) == m_bytes);
    }
  }
}

// When even the move back fails, the box names where each file went and
// nothing connects the database again: before, the reconnect made a new
// empty main database in the refused one's place.
TEST_F(SetAsideTest, FileThatCannotBeMovedBackIsNamedAndNoEmptyDatabaseIsMadeInItsPlace) {
  const std::string db = m_dm.DbPath();
  desk::TDm_Tax& started = Refused(false);
  k7test::FileFault noLink(k7test::FileCall::Link, db, "", EPERM);
  k7test::FileFault failing(k7test::FileCall::Rename, "", db, EIO);
  m_ui.answers = {true};
  desk::BackupFlow flow(started, m_ui, {});
  EXPECT_FALSE(flow.Restore(m_archive));
  EXPECT_EQ(failing.Hits(), 2) << "the new file's move and the way back";
  ASSERT_FALSE(m_ui.warnings.empty());
  const std::string told = AllOf(m_ui.warnings);
  EXPECT_EQ(told.find("数据库未作任何改动"), std::string::npos) << told;
  std::string aside;
  for (const std::string& name : Names()) {
    if (name.find(".replaced-") != std::string::npos && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos) {
      aside = (fs::path(db).parent_path() / name).string();
    }
  }
  ASSERT_FALSE(aside.empty());
  EXPECT_NE(told.find(aside + " → " + db), std::string::npos) << told;
  EXPECT_TRUE(k7test::ReadFile(aside) == m_bytes);
  // Neither this restore's reconnect nor the form's at its close makes one.
  EXPECT_FALSE(fs::exists(db));
  flow.Reconnect();
  EXPECT_FALSE(fs::exists(db));
  EXPECT_FALSE(started.ADOConnect().IsOpen());
}

// Runs a restore of `archive` in a child whose database folder is a small
// disk of its own (a memory disk mounted in a user namespace) that fills up
// once the archive is unpacked: 0 when the box named the disk, 77 when no
// disk could be made, another code for the first expectation that failed.
int FullDiskAfterUnpackChild(const std::string& dataRoot, const std::string& dbDir, const std::string& archive,
                             const std::string& key) {
  const std::string uid = "0 " + std::to_string(::getuid()) + " 1";
  const std::string gid = "0 " + std::to_string(::getgid()) + " 1";
  const std::string saved = dataRoot + "/db-saved";
  std::error_code ec;
  fs::copy(dbDir, saved, fs::copy_options::recursive, ec);
  if (ec) return 2;
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
  std::ofstream("/proc/self/setgroups") << "deny";
  std::ofstream("/proc/self/uid_map") << uid;
  std::ofstream("/proc/self/gid_map") << gid;
  // Room for the restore's margin and the archive's database.
  if (::mount("none", dbDir.c_str(), "tmpfs", 0, "size=80m") != 0) return 77;
  fs::copy(saved, dbDir, fs::copy_options::recursive, ec);
  if (ec) return 3;
  base::kit::DeskLock lock;
  if (!lock.Acquire(dataRoot)) return 4;
  NoPrompts prompts;
  desk::TDm_Tax dm(base::platform::ProgramDir(), prompts);
  if (dm.DataModuleCreate() != desk::db::kDbOk) return 5;
  FakeBackupUi ui;
  ui.answers = {true};
  ui.onProgress = [&](int percent) {
    if (percent != 50) return;
    std::ofstream fill(dbDir + "/fill", std::ios::binary);
    const std::string block(4096, 'f');
    while (fill.write(block.data(), block.size())) {
    }
  };
  desk::BackupFlow flow(dm, ui, {});
  if (flow.Restore(archive)) return 10;
  if (ui.warnings.empty()) return 11;
  const std::string& told = ui.warnings[0];
  if (told.find("备份文件中的数据库") != std::string::npos) return 12;  // the archive is blamed
  if (told.find("磁盘已满") == std::string::npos) return 13;
  if (told.find(dbDir) == std::string::npos) return 14;
  (void)key;
  return 0;
}

// A disk that filled once the archive was unpacked said "备份文件中的数据库
// 无法打开", blaming the archive: the disk is named, with its folder.
TEST_F(BackupFlowTest, DiskThatFillsOnceTheArchiveIsUnpackedIsNamedNotTheArchive) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  desk::BackupFlow flow(m_dm, m_ui, {});
  const std::string archive = BackUp(flow);
  m_dm.CloseBackupDb();
  m_dm.ADOConnect().Close();
  m_lock.Release();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::_exit(FullDiskAfterUnpackChild(m_dir.Path().string(), fs::path(m_dm.DbPath()).parent_path().string(), archive,
                                     Key()));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(m_lock.Acquire(m_dir.Path().string()));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no disk of its own can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the first expectation that failed";
}

// A restore killed right after its rename put the archive's file in place
// left its empty work folder and the zeroed journal of the file it held, for
// good: no later restore came to remove them. The next start does.
TEST_F(BackupFlowTest, LeftoversOfARestoreKilledRightAfterItsRenameAreRemovedByTheNextStart) {
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000501", "2013-05-01 10:00:00");
  std::string archive;
  {
    desk::BackupFlow flow(m_dm, m_ui, {});
    archive = BackUp(flow);
  }
  AddInvoice(m_dm.ADOConnect(), "144001135001", "00000502", "2013-05-02 10:00:00");
  const std::string db = m_dm.DbPath();
  const std::string dbDir = fs::path(db).parent_path().string();
  m_dm.CloseBackupDb();
  m_dm.ADOConnect().Close();
  m_lock.Release();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    base::kit::DeskLock lock;
    if (!lock.Acquire(m_dir.Path().string())) ::_exit(3);
    desk::TDm_Tax dm{base::platform::ProgramDir(), m_prompts};
    if (dm.DataModuleCreate() != desk::db::kDbOk) ::_exit(2);
    // Killed as the restored file takes the main database's name.
    k7test::FileFault kill(k7test::FileCall::Rename, "/" + std::string(desk::kMainDbFile), db, 0, 1,
                           [] { ::_exit(0); });
    FakeBackupUi ui;
    ui.answers = {true};
    desk::BackupFlow flow(dm, ui, {});
    flow.Restore(archive);
    ::_exit(1);  // not killed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the run was not killed at its rename";
  ASSERT_TRUE(m_lock.Acquire(m_dir.Path().string()));
  EXPECT_EQ(WorkFiles(dbDir).size(), 1u) << "the kill leaves the work folder";
  EXPECT_TRUE(fs::exists(db + "-journal")) << "the kill leaves the held file's journal";

  desk::BackupFlow::RemoveRestoreLeftovers(db);
  EXPECT_EQ(WorkFiles(dbDir), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(db + "-journal"));
  ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk) << GbkToUtf8(m_dm.ErrorText());
  EXPECT_EQ(Invoices(m_dm.ADOConnect()), std::vector<std::string>{"144001135001/00000501"});
}

// A journal that holds a transaction is the engine's to play back: the
// start leaves it, and an empty or zeroed one goes.
TEST(RestoreLeftoversTest, OnlyAJournalWithoutATransactionIsRemoved) {
  k7test::TempDir dir;
  const std::string db = (dir.Path() / "Tax_DB.db").string();
  const struct {
    const char* name;
    std::string bytes;
    bool isRemoved;
  } cases[] = {
      {"empty", "", true},
      {"zeroed header, old pages after it", std::string(28, '\0') + std::string(4096, 'p'), true},
      {"a live header", std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + std::string(4116, 'p'), false},
      {"shorter than a header", std::string(5, '\0'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(db + "-journal", std::ios::binary | std::ios::trunc) << c.bytes;
    desk::BackupFlow::RemoveRestoreLeftovers(db);
    EXPECT_EQ(!fs::exists(db + "-journal"), c.isRemoved);
  }
}

}  // namespace
