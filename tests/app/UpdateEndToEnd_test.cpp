// The program update end to end over a temporary copy of the built
// programs: the workstation's login (its main window, the login form, the
// connect sequence and the update check, in this process) finds 4.19 on the
// tax-server simulator, fetches and checks the package and starts the copy's
// K7Renew as a process of its own; the updater waits until the workstation
// lets go of the data root's lock, replaces the files, records the update and
// starts the new K7Desk, here a script that notes it was started.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "AppFixture.h"
#include "OnlineDesk.h"
#include "TempDir.h"
#include "TestZip.h"
#include "UpdateKit.h"
#include "UpdateTestFiles.h"
#include "app/FrmMain.h"
#include "platform/Platform.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

namespace {

namespace fs = std::filesystem;
using desk::ui::ScriptedUi;
using k7test::TempDir;

std::string Read(const fs::path& path) { return k7test::ReadFileBytes(path); }
void Write(const fs::path& path, const std::string& bytes) { k7test::WriteFileBytes(path, bytes); }
std::map<std::string, std::string> Files(const fs::path& dir) { return k7test::FilesBelow(dir); }
using k7test::SettingsAndDatabases;
using k7test::WithoutUpdateKprj;

// The real platform, but the executable's directory is the copy's.
class CopyPlatform : public base::platform::Platform {
 public:
  explicit CopyPlatform(std::string dir) : m_dir(std::move(dir)) {}
  std::string ExecutableDir() override { return m_dir; }
  bool UsbSerialTtyNames(std::vector<std::string>& names) override {
    return base::platform::SystemPlatform().UsbSerialTtyNames(names);
  }
  bool SerialTtyNames(std::vector<std::string>& names) override {
    return base::platform::SystemPlatform().SerialTtyNames(names);
  }
  base::platform::EchoReply Echo(const std::string& host, int port, int timeoutMs) override {
    return base::platform::SystemPlatform().Echo(host, port, timeoutMs);
  }
  std::vector<std::string> LocalIPv4Addresses() override {
    return base::platform::SystemPlatform().LocalIPv4Addresses();
  }

 private:
  std::string m_dir;
};

template <typename Pred>
bool WaitFor(Pred pred, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pred();
}

class UpdateEndToEndTest : public k7test::OnlineDesk<::testing::Test> {
 protected:
  void SetUp() override {
    // The built programs and their libraries, copied.
    fs::create_directories(m_program);
    for (const char* name : {"K7Desk", "K7Start", "libK7K8Link.so", "libaes.so"}) {
      fs::copy_file(fs::path(BUILT_BIN) / name, m_program / name);
    }
    fs::copy_file(RENEW_PATH, m_program / "K7Renew");
    m_before = Files(m_program);
    fs::create_directories(m_record);
    ::setenv("K7_E2E_RECORD", m_record.c_str(), 1);
    // The backup folder in the data root, as older workstations keep it.
    fs::create_directories(m_dir.Path() / base::kit::kBackupDirName);

    fs::create_directories(m_published);
    m_package = k7test::MakeZip({{"K7Desk", m_newDesk, ""}, {"libaes.so", "new aes library", ""}});
    Write(m_published / "code.rar", m_package);
    Write(m_published / "usb_tax_app.bin", "firmware");
    // Firmware 1.00 is older than the collector's: only the program is due.
    Write(m_published / "ver.txt", "4.19\r\n1.00\r\n\r\nMUST\r\n\r\n\r\n" + base::kit::Md5Hex(m_package) + "\r\n" +
                                       base::kit::Md5Hex(m_newDesk) + "\r\n" + base::kit::Md5Hex("firmware") +
                                       "\r\n\r\n");
    m_taxServer.SetUpdateDir(m_published.string());
    ASSERT_NO_FATAL_FAILURE(StartOnline(1, k7test::Link::Serial));
  }
  void TearDown() override {
    ::unsetenv("K7_E2E_RECORD");
    k7test::OnlineDesk<::testing::Test>::TearDown();
  }

  TempDir m_copy;
  fs::path m_program = m_copy.Path() / "program";
  fs::path m_record = m_copy.Path() / "record";
  fs::path m_published = m_copy.Path() / "published";
  std::map<std::string, std::string> m_before;
  std::string m_newDesk = "#!/bin/sh\necho \"started $(pwd)\" >> \"$K7_E2E_RECORD/desk.txt\"\n";
  std::string m_package;
};

TEST_F(UpdateEndToEndTest, LoginFindsTheNewProgramAndTheUpdaterInstallsItAndStartsIt) {
  const fs::path root = m_dir.Path();
  const fs::path backupRoot = root / base::kit::kBackupDirName;

  // The workstation holds the data root's lock while it runs, as K7Desk does.
  base::kit::DeskLock lock;
  ASSERT_TRUE(lock.Acquire(root.string() + "/"));
  CopyPlatform platform(m_program.string() + "/");
  base::platform::ScopedPlatform usePlatform(platform);

  ScriptedUi script;
  script.QueueForm(k7test::AdminLogin());
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  std::map<std::string, std::string> atEnd;
  int terminations = 0;
  frm.SetTerminate([&] {
    // The login and the main window both ask the program to end.
    if (terminations++ > 0) return;
    // What the workstation leaves when it ends; the lock goes with it.
    atEnd = SettingsAndDatabases(root);
    // The updater is running already and waits for the lock.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(m_record / "renew.txt"); }, 120000));
    // Given time to do wrong: nothing is replaced while the lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_FALSE(fs::exists(m_record / "desk.txt"));
    EXPECT_EQ(Files(m_program)["K7Desk"], m_before["K7Desk"]);
    lock.Release();
  });
  frm.show();
  ASSERT_GE(terminations, 1);
  bool isAnnounced = false;
  for (const auto& m : script.Messages()) {
    if (base::text::GbkToUtf8(m.text) == "开票软件有新的升级程序,系统将退出并进行升级处理！") isAnnounced = true;
  }
  EXPECT_TRUE(isAnnounced);
  EXPECT_EQ(Read(backupRoot / "code.rar"), m_package);
  EXPECT_EQ(m_taxServer.DownloadsOf("code.rar"), 1u);

  // The updater replaced the files and started the new workstation once.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(m_record / "desk.txt"); }, 600000)) << Read(m_record / "renew.txt");
  const std::string renew = Read(m_record / "renew.txt");
  EXPECT_NE(renew.find("message 开票软件自动升级已成功！"), std::string::npos) << renew;
  const pid_t renewPid = std::atoi(renew.substr(renew.find("pid ") + 4).c_str());
  ASSERT_GT(renewPid, 0);
  // The updater is this process's child: reaped here once it ended.
  EXPECT_TRUE(WaitFor([&] { return ::waitpid(renewPid, nullptr, WNOHANG) == renewPid; }, 120000))
      << "the updater did not end";

  std::map<std::string, std::string> after = Files(m_program);
  EXPECT_EQ(after["K7Desk"], m_newDesk);
  EXPECT_EQ(after["libaes.so"], "new aes library");
  after.erase("K7Desk");
  after.erase("libaes.so");
  std::map<std::string, std::string> untouched = m_before;
  untouched.erase("K7Desk");
  untouched.erase("libaes.so");
  EXPECT_EQ(after, untouched);  // nothing else written, no staging left

  // Settings and databases as the workstation left them; only UpdateKPRJ=0.
  const std::map<std::string, std::string> now = SettingsAndDatabases(root);
  ASSERT_EQ(now.size(), atEnd.size());
  for (const auto& [name, bytes] : atEnd) {
    ASSERT_TRUE(now.count(name)) << name;
    if (name == "UserFile.ini") {
      EXPECT_EQ(WithoutUpdateKprj(now.at(name)), WithoutUpdateKprj(bytes));
      EXPECT_NE(now.at(name).find("UpdateKPRJ=0"), std::string::npos);
    } else {
      EXPECT_EQ(now.at(name), bytes) << name;
    }
  }

  // One dated folder of copies: the replaced files, the settings, DB/.
  std::vector<fs::path> copies;
  for (const auto& e : fs::directory_iterator(backupRoot)) {
    if (e.is_directory() && e.path().filename().string().rfind("K7Renew-", 0) == 0) copies.push_back(e.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  const std::map<std::string, std::string> kept = Files(copies[0]);
  for (const char* name : {"program/K7Desk", "program/libaes.so", "data/UserFile.ini"}) {
    ASSERT_TRUE(kept.count(name)) << name;
  }
  EXPECT_EQ(kept.at("program/K7Desk"), m_before["K7Desk"]);
  EXPECT_EQ(kept.at("program/libaes.so"), m_before["libaes.so"]);
  EXPECT_EQ(kept.count("program/K7Start"), 0u);  // not replaced, not copied
  for (const auto& [name, bytes] : atEnd) {
    if (name.rfind("DB/", 0) == 0 || name == "UserFile.ini") {
      ASSERT_TRUE(kept.count("data/" + name)) << name;
      EXPECT_EQ(kept.at("data/" + name), bytes) << name;
    }
  }

  // No second round: the new workstation was started once and the updater
  // installed once.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string desk = Read(m_record / "desk.txt");
  EXPECT_EQ(std::count(desk.begin(), desk.end(), '\n'), 1) << desk;
  const std::string messages = Read(m_record / "renew.txt");
  EXPECT_EQ(messages.find("开票软件自动升级已成功！"), messages.rfind("开票软件自动升级已成功！"));
}

}  // namespace
