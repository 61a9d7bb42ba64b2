#include "data/Database.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "text/Gbk.h"

namespace {

using namespace desk::db;

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_db.Open(m_dir.File("t.db"), "secret", true), kDbOk) << m_db.LastError().text; }
  k7test::TempDir m_dir;
  Database m_db;
};

TEST_F(DatabaseTest, WrongKeyIsRefusedAtOpening) {
  ASSERT_GE(m_db.Exec("CREATE TABLE t (a TEXT)"), 0);
  ASSERT_EQ(m_db.Exec("INSERT INTO t VALUES (?)", {std::string("x")}), 1);
  m_db.Close();
  Database other;
  EXPECT_EQ(other.Open(m_dir.File("t.db"), "not the key", false), kDbWrongKey);
  EXPECT_FALSE(other.IsOpen());
  EXPECT_EQ(other.Open(m_dir.File("t.db"), "secret", false), kDbOk);
}

TEST_F(DatabaseTest, FileIsUnreadableWithoutTheKey) {
  ASSERT_GE(m_db.Exec("CREATE TABLE t (a TEXT)"), 0);
  ASSERT_EQ(m_db.Exec("INSERT INTO t VALUES (?)", {std::string("plain-marker-text")}), 1);
  m_db.Close();
  const std::string bytes = k7test::ReadFile(m_dir.File("t.db"));
  EXPECT_EQ(bytes.find("plain-marker-text"), std::string::npos);
  EXPECT_EQ(bytes.find("SQLite format"), std::string::npos);
}

// A commit counts only once it is on the disk: the write-ahead log is
// synced at every commit, so a power cut loses no invoice already issued.
TEST_F(DatabaseTest, EveryCommitIsSyncedToTheDisk) {
  RowSet rows;
  ASSERT_EQ(m_db.Query("PRAGMA synchronous", {}, rows), 1);
  EXPECT_EQ(AsInt(rows.At(0, 0)), 2) << "2 is FULL";
  ASSERT_EQ(m_db.Query("PRAGMA journal_mode", {}, rows), 1);
  EXPECT_EQ(AsText(rows.At(0, 0)), "wal");
}

TEST_F(DatabaseTest, MissingFileIsNotCreatedUnlessAsked) {
  Database other;
  EXPECT_EQ(other.Open(m_dir.File("none.db"), "k", false), kDbCannotOpen);
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("none.db")));
}

TEST_F(DatabaseTest, TextValuesRoundTripUnchanged) {
  ASSERT_GE(m_db.Exec("CREATE TABLE t (a TEXT)"), 0);
  const std::string values[] = {"O'Brien", "a'); DROP TABLE t; --", "\"double\"", base::text::Gbk("顾客'名称"), ""};
  for (const auto& v : values) {
    SCOPED_TRACE(v);
    ASSERT_GE(m_db.Exec("DELETE FROM t"), 0);
    ASSERT_EQ(m_db.Exec("INSERT INTO t VALUES (?)", {v}), 1);
    RowSet rows;
    ASSERT_EQ(m_db.Query("SELECT a FROM t WHERE a = ?", {v}, rows), 1);
    EXPECT_EQ(AsText(rows.At(0, "a")), v);
  }
}

TEST_F(DatabaseTest, TextIsStoredAsUtf8) {
  ASSERT_GE(m_db.Exec("CREATE TABLE t (a TEXT)"), 0);
  ASSERT_EQ(m_db.Exec("INSERT INTO t VALUES (?)", {base::text::Gbk("发票")}), 1);
  RowSet rows;
  ASSERT_EQ(m_db.Query("SELECT length(a) AS n, hex(a) AS h FROM t", {}, rows), 1);
  EXPECT_EQ(AsInt(rows.At(0, "n")), 2);  // two characters, not four GBK bytes
  EXPECT_EQ(AsText(rows.At(0, "h")), "E58F91E7A5A8");
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
  ASSERT_GE(m_db.Exec("CREATE TABLE t (a INTEGER)"), 0);
  {
    Transaction tx(m_db);
    ASSERT_TRUE(tx.IsActive());
    ASSERT_EQ(m_db.Exec("INSERT INTO t VALUES (1)"), 1);
  }
  RowSet rows;
  EXPECT_EQ(m_db.Query("SELECT * FROM t", {}, rows), 0);
  {
    Transaction outer(m_db);
    ASSERT_EQ(m_db.Exec("INSERT INTO t VALUES (2)"), 1);
    {
      Transaction inner(m_db);
      ASSERT_EQ(m_db.Exec("INSERT INTO t VALUES (3)"), 1);
    }
    EXPECT_EQ(outer.Commit(), kDbOk);
  }
  ASSERT_EQ(m_db.Query("SELECT a FROM t", {}, rows), 1);
  EXPECT_EQ(AsInt(rows.At(0, "a")), 2);
  EXPECT_EQ(m_db.Depth(), 0);
}

TEST_F(DatabaseTest, FailedStatementReportsItsStatus) {
  ASSERT_GE(m_db.Exec("CREATE TABLE t (a INTEGER PRIMARY KEY)"), 0);
  ASSERT_EQ(m_db.Exec("INSERT INTO t VALUES (?)", {int64_t{1}}), 1);
  EXPECT_EQ(m_db.Exec("INSERT INTO t VALUES (?)", {int64_t{1}}), kDbConstraint);
  EXPECT_FALSE(m_db.LastError().text.empty());
  RowSet rows;
  EXPECT_EQ(m_db.Query("SELECT * FROM nowhere", {}, rows), kDbError);
  EXPECT_EQ(m_db.Exec("INSERT INTO t VALUES (?)", {}), kDbError);  // a value missing is no NULL
  // A second statement is refused, not silently dropped.
  EXPECT_EQ(m_db.Exec("DELETE FROM t; DROP TABLE t"), kDbError);
  EXPECT_EQ(m_db.Query("SELECT a FROM t", {}, rows), 1);
  EXPECT_EQ(m_db.Exec("DELETE FROM t;  "), 1);
}

// A full disk made the engine roll the whole transaction back; the guard's
// own rollback then failed and its "no such savepoint: k7_1" replaced the
// reason, so the operator never learnt that the disk was full.
TEST_F(DatabaseTest, FullDiskSaysTheDiskIsFullWithItsFolderNotNoSuchSavepoint) {
  ASSERT_GE(m_db.Exec("CREATE TABLE t (a TEXT)"), 0);
  RowSet rows;
  ASSERT_EQ(m_db.Query("PRAGMA page_count", {}, rows), 1);
  // The file may not grow by one page more: what a full disk does to it.
  ASSERT_EQ(m_db.Query("PRAGMA max_page_count = " + std::to_string(AsInt(rows.At(0, 0))), {}, rows), 1);
  int status = kDbOk;
  {
    Transaction tx(m_db);
    for (int i = 0; i < 100 && status >= 0; ++i)
      status = m_db.Exec("INSERT INTO t VALUES (?)", {std::string(3000, 'x')});
    if (status >= 0) status = tx.Commit();
  }
  EXPECT_LT(status, 0);
  const std::string text = base::text::GbkToUtf8(m_db.LastError().text);
  EXPECT_NE(text.find("磁盘已满"), std::string::npos) << text;
  EXPECT_NE(text.find(m_dir.Path().string()), std::string::npos) << text;
  EXPECT_EQ(text.find("savepoint"), std::string::npos) << text;
  EXPECT_EQ(m_db.Depth(), 0);
  // The connection goes on once there is room again.
  ASSERT_EQ(m_db.Query("PRAGMA max_page_count = 100000", {}, rows), 1);
  EXPECT_EQ(m_db.Exec("INSERT INTO t VALUES ('y')"), 1);
}

// What a database on a small disk that has just filled up says, found in a
// child process that mounts a disk of its own (in a user namespace, where
// the machine allows one): 0 when every expectation held, 77 when no disk
// could be made, another code for the first that failed.
int FullDiskChild(const std::string& mountPoint) {
  // Taken before the namespace, where they read as the overflow ids.
  const std::string uid = "0 " + std::to_string(::getuid()) + " 1";
  const std::string gid = "0 " + std::to_string(::getgid()) + " 1";
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
  std::ofstream("/proc/self/setgroups") << "deny";
  std::ofstream("/proc/self/uid_map") << uid;
  std::ofstream("/proc/self/gid_map") << gid;
  if (::mount("none", mountPoint.c_str(), "tmpfs", 0, "size=512k") != 0) return 77;
  Database db;
  if (db.Open(mountPoint + "/t.db", "secret", true) != kDbOk) return 1;
  if (db.Exec("CREATE TABLE t (a TEXT)") < 0) return 2;
  if (db.Exec("INSERT INTO t VALUES (?)", {std::string(20000, 'x')}) != 1) return 3;
  db.Close();
  {
    // Everything the disk has left goes to another file.
    std::ofstream fill(mountPoint + "/fill", std::ios::binary);
    const std::string block(4096, 'f');
    while (fill.write(block.data(), block.size())) {
    }
  }
  // The shared-memory file of the first connection cannot grow: the engine
  // says "disk I/O error", the system's reason ENOSPC beside it.
  if (db.Open(mountPoint + "/t.db", "secret", false) >= 0) return 10;
  const std::string text = base::text::GbkToUtf8(db.LastError().text);
  if (!db.LastError().isDiskFull) return 11;
  if (text.find("磁盘已满") == std::string::npos) return 12;
  if (text.find(mountPoint) == std::string::npos) return 13;
  return 0;
}

// A disk without room (ENOSPC) was "disk I/O error" wherever it was not the
// database file's own page that found it.
TEST_F(DatabaseTest, DiskWithoutRoomIsNamedWithItsFolder) {
  k7test::TempDir mountPoint;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(FullDiskChild(mountPoint.Path().string()));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no disk of its own can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the first expectation that failed";
}

TEST_F(DatabaseTest, EmptyKeySaysTheKeyIsMissing) {
  m_db.Close();
  for (const char* file : {"t.db", "new.db"}) {
    SCOPED_TRACE(file);
    Database other;
    EXPECT_EQ(other.Open(m_dir.File(file), "", true), kDbWrongKey);
    const std::string text = base::text::GbkToUtf8(other.LastError().text);
    EXPECT_NE(text.find("密钥缺失"), std::string::npos) << text;
    EXPECT_EQ(text.find("not an error"), std::string::npos) << text;
  }
  // No unencrypted file was made for the empty key.
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("new.db")));
}

TEST_F(DatabaseTest, HoldAloneIsRefusedWhileAnotherConnectionIsOpenAndKeepsOthersOut) {
  ASSERT_GE(m_db.Exec("CREATE TABLE t (a TEXT)"), 0);
  ASSERT_EQ(m_db.Exec("INSERT INTO t VALUES ('before')"), 1);
  Database guard;
  ASSERT_EQ(guard.Open(m_dir.File("t.db"), "secret", false), kDbOk);
  EXPECT_EQ(guard.HoldAlone(), kDbInUse);
  // Refused, nothing changed: the other connection writes on.
  EXPECT_EQ(m_db.Exec("INSERT INTO t VALUES ('during')"), 1);
  m_db.Close();
  ASSERT_EQ(guard.HoldAlone(), kDbOk) << guard.LastError().text;
  // The log is in the file now and none is left beside it.
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("t.db") + "-wal"));
  RowSet rows;
  EXPECT_EQ(guard.Query("SELECT a FROM t", {}, rows), 2);
  Database late;
  EXPECT_NE(late.Open(m_dir.File("t.db"), "secret", false), kDbOk) << "kept out while held";
  guard.Close();
  ASSERT_EQ(late.Open(m_dir.File("t.db"), "secret", false), kDbOk);
  EXPECT_EQ(late.Query("SELECT a FROM t", {}, rows), 2);
}

TEST_F(DatabaseTest, CheckWritableTellsReadOnlyAndLockedFiles) {
  ASSERT_GE(m_db.Exec("CREATE TABLE t (a TEXT)"), 0);
  EXPECT_EQ(m_db.CheckWritable(), kDbOk);
  Database other;
  ASSERT_EQ(other.Open(m_dir.File("t.db"), "secret", false), kDbOk);
  {
    Transaction writing(other);
    ASSERT_EQ(other.Exec("INSERT INTO t VALUES ('x')"), 1);
    EXPECT_EQ(m_db.CheckWritable(), kDbLocked);
    EXPECT_NE(base::text::GbkToUtf8(m_db.LastError().text).find("锁定"), std::string::npos);
  }
  // Read-only as a read-only mount or file makes it.
  ASSERT_GE(m_db.Exec("PRAGMA query_only = 1"), 0);
  EXPECT_EQ(m_db.CheckWritable(), kDbReadOnly);
  EXPECT_NE(base::text::GbkToUtf8(m_db.LastError().text).find("只读"), std::string::npos);
}

}  // namespace
