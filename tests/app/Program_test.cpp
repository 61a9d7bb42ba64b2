#include "app/Program.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../backup/FileSizeLimit.h"
#include "ScriptedRun.h"
#include "TempDir.h"
#include "UpdateKit.h"

extern char** environ;

namespace {

// Starts the built program offscreen in `root`, made to quit by itself, and
// answers its exit code (-1 when it did not end normally).
int RunProgram(const std::filesystem::path& root, const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> env = {
      "K7_DATA_ROOT=" + root.string(), "QT_QPA_PLATFORM=offscreen", "XDG_DATA_HOME=" + (root / "xdg-data").string(),
      "XDG_CACHE_HOME=" + (root / "xdg-cache").string(), std::string(desk::kQuitAfterVariable) + "=300"};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  for (char** e = environ; *e; ++e) {
    std::string v(*e);
    if (v.rfind("K7_DATA_ROOT=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("XDG_DATA_HOME=", 0) != 0 &&
        v.rfind("XDG_CACHE_HOME=", 0) != 0) {
      env.push_back(v);
    }
  }
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string program = K7DESK_PATH;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

TEST(K7DeskProgram, StartsOnEmptyDataRootAndCreatesItsDatabase) {
  k7test::TempDir root;
  EXPECT_EQ(RunProgram(root.Path()), 0);
  EXPECT_TRUE(std::filesystem::exists(root.Path() / "DB" / "Tax_DB.db"));
  EXPECT_EQ(RunProgram(root.Path()), 0);  // and opens it again the next time
}

TEST(K7DeskProgram, EndsWithNonZeroCodeWhenTheDatabaseDoesNotOpen) {
  struct Case {
    const char* name;
    const char* programConfig;  // K7Desk.ini after a first start, nullptr: none
    const char* userFile;       // UserFile.ini, nullptr: none
  };
  const Case cases[] = {
      {"database key differs from the file's", "[Database]\r\nPassword=not-the-key\r\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    k7test::TempDir root;
    ASSERT_EQ(RunProgram(root.Path()), 0);
    if (c.programConfig) WriteText(root.Path() / "K7Desk.ini", c.programConfig);
    if (c.userFile) WriteText(root.Path() / "UserFile.ini", c.userFile);
    EXPECT_EQ(RunProgram(root.Path()), 1);
  }
}

// This platform has one database engine: a workstation set up for the other
// driver's data source starts on the same main database.
TEST(K7DeskProgram, OtherConnectSettingStartsOnTheSameDatabase) {
  k7test::TempDir root;
  ASSERT_EQ(RunProgram(root.Path()), 0);
  WriteText(root.Path() / "UserFile.ini", "[Login]\r\nConnect=ODBC\r\n");
  EXPECT_EQ(RunProgram(root.Path()), 0);
  EXPECT_TRUE(std::filesystem::exists(root.Path() / "DB" / "Tax_DB.db"));
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every record the scripted programs of `dir` wrote.
std::string AllRecords(const std::filesystem::path& dir) {
  std::string all;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == ".record") all += ReadText(e.path());
  }
  return all;
}

// The start read only the table list: a database file with no database in it
// ended the program, but an empty one became a new database and the
// invoices were gone without a word.
TEST(K7DeskProgram, DamagedOrEmptyDatabaseFileIsToldAndEndsTheProgramLeavingTheFile) {
  const struct {
    const char* name;
    std::string bytes;
    const char* told;
    const char* answer;  // a damaged file's box offers the restore: declined
  } cases[] = {
      {"no database in the file", std::string(4096, 'x'), "主数据库已损坏", "no"},
      {"a zero-length file", std::string(), "主数据库已损坏", "no"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    k7test::TempDir root;
    k7test::TempDir scripts;
    std::filesystem::create_directories(root.Path() / "DB");
    WriteText(root.Path() / "DB" / "Tax_DB.db", c.bytes);
    WriteText(scripts.Path() / "1-K7Desk.txt", std::string(c.answer) + "\n");
    EXPECT_EQ(RunProgram(root.Path(), {std::string(base::kit::kUiScriptVariable) + "=" + scripts.Path().string()}), 1);
    const std::string records = AllRecords(scripts.Path());
    EXPECT_NE(records.find(c.told), std::string::npos) << records;
    EXPECT_EQ(records.find("unexpected"), std::string::npos) << records;
    EXPECT_EQ(ReadText(root.Path() / "DB" / "Tax_DB.db"), c.bytes);
  }
}

// A database whose first page does not decrypt ended the program with "file
// is encrypted or is not a database" and no way on; its restore is offered.
TEST(K7DeskProgram, GarbageFirstPageIsOfferedTheRestore) {
  k7test::TempDir root;
  k7test::TempDir scripts;
  ASSERT_EQ(RunProgram(root.Path()), 0);
  const std::filesystem::path file = root.Path() / "DB" / "Tax_DB.db";
  std::string bytes = ReadText(file);
  ASSERT_GT(bytes.size(), 4096u);
  for (size_t i = 0; i < 4096; ++i) bytes[i] = static_cast<char>(i * 13 + 5);
  WriteText(file, bytes);
  WriteText(scripts.Path() / "1-K7Desk.txt", "no\n");
  EXPECT_EQ(RunProgram(root.Path(), {std::string(base::kit::kUiScriptVariable) + "=" + scripts.Path().string()}), 1);
  const std::string records = AllRecords(scripts.Path());
  EXPECT_NE(records.find("主数据库已损坏"), std::string::npos) << records;
  EXPECT_NE(records.find("是否现在选择备份文件恢复数据库"), std::string::npos) << records;
  EXPECT_NE(records.find("-> no"), std::string::npos) << records;
  EXPECT_EQ(records.find("unexpected"), std::string::npos) << records;
  EXPECT_EQ(ReadText(file), bytes);
}

// A start on a disk without room said "disk I/O error", and a damaged
// database would have been offered the restore: the way on is room.
TEST(K7DeskProgram, StartOnAFullDiskNamesTheDiskAndOffersNoRestore) {
  k7test::TempDir root;
  k7test::TempDir scripts;
  ASSERT_EQ(RunProgram(root.Path()), 0);
  ASSERT_FALSE(std::filesystem::exists(root.Path() / "DB" / "Tax_DB.db-shm"));
  WriteText(scripts.Path() / "1-K7Desk.txt", "ok\n");
  int code = 0;
  {
    // The program started under it can grow no file past 16 KiB.
    k7test::FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.IsSet());
    code = RunProgram(root.Path(), {std::string(base::kit::kUiScriptVariable) + "=" + scripts.Path().string()});
  }
  EXPECT_EQ(code, 1);
  const std::string records = AllRecords(scripts.Path());
  EXPECT_NE(records.find("磁盘已满"), std::string::npos) << records;
  EXPECT_NE(records.find((root.Path() / "DB").string()), std::string::npos) << records;
  EXPECT_EQ(records.find("恢复"), std::string::npos) << records;
  EXPECT_EQ(records.find("unexpected"), std::string::npos) << records;
}

// A pipe in place of UserFile.ini held the start for ever.
TEST(K7DeskProgram, SettingsFileThatIsNoRegularFileIsRefusedWithABox) {
  k7test::TempDir root;
  k7test::TempDir scripts;
  ASSERT_EQ(::mkfifo((root.Path() / "UserFile.ini").c_str(), 0644), 0);
  WriteText(scripts.Path() / "1-K7Desk.txt", "ok\n");
  EXPECT_EQ(RunProgram(root.Path(), {std::string(base::kit::kUiScriptVariable) + "=" + scripts.Path().string()}), 1);
  const std::string records = AllRecords(scripts.Path());
  EXPECT_NE(records.find("设置文件不是普通文件"), std::string::npos) << records;
  EXPECT_NE(records.find("UserFile.ini"), std::string::npos) << records;
}

TEST(K7DeskProgram, SecondProgramOnALockedDataRootIsRefusedWithABox) {
  k7test::TempDir root;
  k7test::TempDir scripts;
  // This test's process holds the lock as a running workstation does.
  base::kit::DeskLock lock;
  ASSERT_TRUE(lock.Acquire(root.Path().string()));
  WriteText(scripts.Path() / "1-K7Desk.txt", "ok\n");
  EXPECT_EQ(RunProgram(root.Path(), {std::string(base::kit::kUiScriptVariable) + "=" + scripts.Path().string()}), 1);
  const std::string records = AllRecords(scripts.Path());
  EXPECT_NE(records.find("同一数据目录只能运行一个开票系统"), std::string::npos) << records;
  EXPECT_NE(records.find("进程号" + std::to_string(::getpid())), std::string::npos) << records;
  // Refused before it touched a file of the data root.
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "DB" / "Tax_DB.db"));
  lock.Release();
  EXPECT_EQ(RunProgram(root.Path()), 0);
}

}  // namespace
