#include "app/Program.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"

extern char** environ;

namespace {

// Starts the built program offscreen in `root`, made to quit by itself, and
// answers its exit code (-1 when it did not end normally).
int RunProgram(const std::filesystem::path& root) {
  std::vector<std::string> env = {"K7_DATA_ROOT=" + root.string(), "QT_QPA_PLATFORM=offscreen",
                                  "XDG_DATA_HOME=" + (root / "xdg-data").string(),
                                  std::string(desk::kQuitAfterVariable) + "=300"};
  for (char** e = environ; *e; ++e) {
    std::string v(*e);
    if (v.rfind("K7_DATA_ROOT=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("XDG_DATA_HOME=", 0) != 0) {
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

TEST(K7DeskProgram, DamagedDatabaseFileEndsTheProgram) {
  k7test::TempDir root;
  std::filesystem::create_directories(root.Path() / "DB");
  WriteText(root.Path() / "DB" / "Tax_DB.db", std::string(4096, 'x'));
  EXPECT_EQ(RunProgram(root.Path()), 1);
}

}  // namespace
