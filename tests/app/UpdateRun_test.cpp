// The program update as the programs themselves run it, each a process of
// its own in a temporary copy of the built programs: the copied K7Desk logs
// in against both simulators, finds 4.19, fetches and checks the package,
// starts its directory's K7Renew and ends; K7Renew waits for the data root's
// lock, which the ending workstation holds here until the test saw the
// updater wait, replaces the files, keeps the copies, records the update and starts
// the new K7Desk, whose login shows and ends K7Start. Nobody sits at the
// counter: every program answers its boxes and forms from a script file of
// the script folder and notes what it showed.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "CardSigner.h"
#include "CollectorSim.h"
#include "InstallJournal.h"
#include "PtyCollector.h"
#include "ScriptedRun.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "TestZip.h"
#include "UpdateKit.h"
#include "UpdateTestFiles.h"
#include "app/DataUi.h"
#include "config/Settings.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using k7test::TempDir;
using Clock = std::chrono::steady_clock;

constexpr char kCardNo[] = "5310000012345678";

std::string Read(const fs::path& path) { return k7test::ReadFileBytes(path); }
void Write(const fs::path& path, const std::string& bytes) { k7test::WriteFileBytes(path, bytes); }
std::map<std::string, std::string> Files(const fs::path& dir) { return k7test::FilesBelow(dir); }
using k7test::SettingsAndDatabases;
using k7test::WithoutUpdateKprj;

template <typename Pred>
bool WaitFor(Pred pred, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pred();
}

// What one program noted: its process id, its parent's, and its lines.
struct Record {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string text;
  bool Has(const std::string& line) const { return text.find(line) != std::string::npos; }
};

class UpdateRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The processes the programs start and leave behind become this
    // process's children, so that they are reaped and ended here.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const fs::path& dir : {m_program, m_data, m_scripts, m_published}) fs::create_directories(dir);
    for (const char* name : {"K7Desk", "K7Start", "K7Renew", "libK7K8Link.so", "libaes.so"}) {
      fs::copy_file(fs::path(BUILT_BIN) / name, m_program / name);
    }
    m_before = Files(m_program);
    // The next release: the same program built as 4.19, and a library of it.
    m_newDesk = Read(NEXT_DESK_PATH);
    m_newAes = m_before["libaes.so"] + "next release\n";
    m_package = k7test::MakeZip({{"K7Desk", m_newDesk, ""}, {"libaes.so", m_newAes, ""}});
    Write(m_published / "code.rar", m_package);
    Write(m_published / "usb_tax_app.bin", "firmware");
    // Firmware 1.00 is older than the collector's: only the program is due.
    Write(m_published / "ver.txt", "4.19\r\n1.00\r\n\r\nMUST\r\n\r\n\r\n" + base::kit::Md5Hex(m_package) + "\r\n" +
                                       base::kit::Md5Hex(m_newDesk) + "\r\n" + base::kit::Md5Hex("firmware") +
                                       "\r\n\r\n");

    m_collector.State()->tradeTypeByte = 1;
    m_business = k7sim::RegisterTaxHandlers(m_taxServer);
    m_taxServer.AddCard(kCardNo, std::string(k7sim::kTestCardKey));
    m_taxServer.SetUpdateDir(m_published.string());
    ASSERT_TRUE(m_pty.IsOpen());
    ASSERT_TRUE(m_taxServer.Start());

    // A workstation set up for this counter: the serial collector, the tax
    // server, its database; the backup folder in the data root.
    base::config::Settings settings(m_data.string() + "/");
    settings.Write(base::config::settings::kTaxServerHost, "127.0.0.1");
    settings.Write(base::config::settings::kTaxServerPort, std::to_string(m_taxServer.Port()));
    settings.Write(base::config::settings::kCommType, 0);
    settings.Write(base::config::settings::kPdfPrinter, 1);
    {
      desk::ui::UiDataPrompts prompts;
      desk::TDm_Tax dm(m_data.string() + "/", prompts);
      ASSERT_EQ(dm.DataModuleCreate(), desk::db::kDbOk) << dm.ErrorText();
    }
    fs::create_directories(m_data / base::kit::kBackupDirName);
  }

  void TearDown() override {
    if (HasFailure()) std::printf("send log:\n%s\n", base::text::GbkToUtf8(Read(m_data / "SendLog.Txt")).c_str());
    // Whatever still runs of the copy's programs is ended by its id.
    for (const Record& r : Records("")) {
      std::error_code ec;
      const fs::path exe = fs::read_symlink("/proc/" + std::to_string(r.pid) + "/exe", ec);
      if (!ec && exe.parent_path() == m_program) ::kill(r.pid, SIGKILL);
    }
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // The program's environment: the copy's data root, the simulator's
  // serial port, the script folder, no display.
  std::vector<std::string> Environment() const {
    std::vector<std::string> env;
    const char* const kOwn[] = {"K7_DATA_ROOT=",         "K7_COM1=",      "K7_UI_SCRIPT_DIR=", "QT_QPA_PLATFORM=",
                                "K7DESK_QUIT_AFTER_MS=", "XDG_DATA_HOME="};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (std::none_of(std::begin(kOwn), std::end(kOwn), [&](const char* own) { return entry.rfind(own, 0) == 0; })) {
        env.push_back(entry);
      }
    }
    env.push_back("K7_DATA_ROOT=" + m_data.string() + "/");
    env.push_back("K7_COM1=" + m_pty.SlavePath());
    env.push_back(std::string(base::kit::kUiScriptVariable) + "=" + m_scripts.string());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_DATA_HOME=" + (m_copy.Path() / "xdg-data").string());
    return env;
  }

  pid_t Start(const fs::path& program) {
    std::vector<std::string> env = Environment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, program.parent_path().c_str());
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
  }

  void Script(int n, const std::string& program, const std::string& lines) {
    Write(m_scripts / (std::to_string(n) + "-" + program + ".txt"), lines);
  }

  // The records of `program` ("" for all).
  std::vector<Record> Records(const std::string& program) const {
    std::vector<Record> records;
    for (const auto& e : fs::directory_iterator(m_scripts)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() != ".record" || (!program.empty() && name.rfind(program + ".", 0) != 0)) continue;
      Record r;
      r.text = Read(e.path());
      if (std::sscanf(r.text.c_str(), "pid %d parent %d", &r.pid, &r.parent) == 2) records.push_back(r);
    }
    return records;
  }
  // The record of the workstation that is not `pid`.
  std::optional<Record> OtherDesk(pid_t pid) const {
    for (const Record& r : Records("K7Desk")) {
      if (r.pid != pid) return r;
    }
    return std::nullopt;
  }
  std::string AllRecords() const {
    std::string all;
    for (const auto& e : fs::directory_iterator(m_scripts)) {
      if (e.path().extension() == ".record") all += "== " + e.path().filename().string() + "\n" + Read(e.path());
    }
    return all;
  }

  TempDir m_copy;
  fs::path m_program = m_copy.Path() / "program";
  fs::path m_data = m_copy.Path() / "data";
  fs::path m_scripts = m_copy.Path() / "scripts";
  fs::path m_published = m_copy.Path() / "published";
  k7sim::CollectorSim m_collector;
  k7sim::PtyCollector m_pty{m_collector};
  k7sim::TaxServerSim m_taxServer;
  std::shared_ptr<k7sim::TaxBusinessState> m_business;
  std::map<std::string, std::string> m_before;
  std::string m_newDesk;
  std::string m_newAes;
  std::string m_package;
};

TEST_F(UpdateRunTest, TheCopiedWorkstationUpdatesItselfAndTheNewOneLogsInOnce) {
  const std::string login = "form Frm_UserLogin edOperator_ID=admin edPassword=580317 BtnOK\n";
  // The old workstation: the login, then the box announcing the update; it
  // holds on to its lock at its end until the updater was seen waiting.
  Script(1, "K7Desk", login + "ok\nwait released\n");
  // The updater: its success box waits until the installed state was looked at.
  Script(1, "K7Renew", "wait installed-seen\nok\n");
  // The new workstation: the login and its notice, then it ends.
  Script(2, "K7Desk", login + "form Frm_PrtTest btnOk\nquit 0\n");
  // The collector asks the host to wait while it reads the void invoices,
  // as the new login does with its wait screen up: long enough for that
  // program to come up on a busy machine.
  k7sim::Script slowVoidList;
  slowVoidList.cmd = 0xBF;
  slowVoidList.waits = 30;
  slowVoidList.waitGapMs = 200;
  m_collector.Push(slowVoidList);

  const pid_t oldDesk = Start(m_program / "K7Desk");
  ASSERT_GT(oldDesk, 0);
  // The workstation ends and still holds the lock; its updater runs and
  // waits, given time to do wrong.
  ASSERT_TRUE(WaitFor([&] { return !Records("K7Renew").empty(); }, std::chrono::seconds(480))) << AllRecords();
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<Record> r = Records("K7Desk");
        return !r.empty() && r[0].Has("wait released");
      },
      std::chrono::seconds(300)))
      << AllRecords();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  pid_t holder = 0;
  EXPECT_TRUE(base::kit::IsDeskLockHeld(m_data.string() + "/", &holder));
  EXPECT_EQ(holder, oldDesk);
  EXPECT_EQ(Files(m_program), m_before);
  EXPECT_FALSE(Records("K7Renew")[0].Has("box ")) << AllRecords();
  Write(m_scripts / "released", "");
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return ::waitpid(oldDesk, &status, WNOHANG) == oldDesk; }, std::chrono::seconds(300)))
      << AllRecords();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::vector<Record> oldRecords = Records("K7Desk");
  ASSERT_EQ(oldRecords.size(), 1u) << AllRecords();
  // The login announced the update and ended the program instead of logging in.
  EXPECT_TRUE(
      oldRecords[0].Has("开票软件有新的升级程序,系统将退出并进行升级处理！ -> ok\nform Frm_UserLogin -> rejected"))
      << oldRecords[0].text;
  EXPECT_FALSE(oldRecords[0].Has("unexpected")) << oldRecords[0].text;
  EXPECT_EQ(Read(m_data / base::kit::kBackupDirName / "code.rar"), m_package);

  // The updater installed the package once the workstation had let go of the
  // lock, and now shows its success.
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<Record> r = Records("K7Renew");
        return !r.empty() && r[0].Has("wait installed-seen");
      },
      std::chrono::seconds(480)))
      << AllRecords();
  const std::vector<Record> renewRecords = Records("K7Renew");
  ASSERT_EQ(renewRecords.size(), 1u);
  EXPECT_FALSE(base::kit::IsDeskLockHeld(m_data.string() + "/"));
  EXPECT_EQ(Records("K7Desk").size(), 1u) << "the new workstation started before the updater's box was answered";

  std::map<std::string, std::string> installed = Files(m_program);
  EXPECT_EQ(installed["K7Desk"], m_newDesk);
  EXPECT_EQ(installed["libaes.so"], m_newAes);
  installed.erase("K7Desk");
  installed.erase("libaes.so");
  std::map<std::string, std::string> untouched = m_before;
  untouched.erase("K7Desk");
  untouched.erase("libaes.so");
  EXPECT_EQ(installed, untouched);  // nothing else written, no staging left

  // One dated folder of copies: the replaced files, the settings and DB/ as
  // the workstation left them. The settings and databases now are the same,
  // but for UpdateKPRJ=0.
  const fs::path backupRoot = m_data / base::kit::kBackupDirName;
  std::vector<fs::path> copies;
  for (const auto& e : fs::directory_iterator(backupRoot)) {
    if (e.is_directory() && e.path().filename().string().rfind("K7Renew-", 0) == 0) copies.push_back(e.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  const std::map<std::string, std::string> kept = Files(copies[0]);
  ASSERT_TRUE(kept.count("program/K7Desk") && kept.count("program/libaes.so"));
  EXPECT_EQ(kept.at("program/K7Desk"), m_before["K7Desk"]);
  EXPECT_EQ(kept.at("program/libaes.so"), m_before["libaes.so"]);
  EXPECT_EQ(kept.count("program/K7Start"), 0u);  // not replaced, not copied
  const std::map<std::string, std::string> now = SettingsAndDatabases(m_data);
  ASSERT_TRUE(now.count("UserFile.ini"));
  EXPECT_TRUE(std::any_of(now.begin(), now.end(), [](const auto& f) { return f.first.rfind("DB/", 0) == 0; }));
  for (const auto& [name, bytes] : now) {
    ASSERT_TRUE(kept.count("data/" + name)) << name;
    if (name == "UserFile.ini") {
      EXPECT_EQ(WithoutUpdateKprj(bytes), WithoutUpdateKprj(kept.at("data/" + name)));
      EXPECT_NE(bytes.find("UpdateKPRJ=0"), std::string::npos);
    } else {
      EXPECT_EQ(bytes, kept.at("data/" + name)) << name;
    }
  }
  Write(m_scripts / "installed-seen", "");

  // The new workstation logs in, shows the wait screen during its connect
  // sequence and ends it itself, and finds nothing newer: no second round.
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::optional<Record> r = OtherDesk(oldDesk);
        return r && r->Has("exit ");
      },
      std::chrono::seconds(600)))
      << AllRecords();
  const Record newDesk = *OtherDesk(oldDesk);
  EXPECT_TRUE(newDesk.Has("form Frm_UserLogin -> accepted")) << AllRecords();
  EXPECT_TRUE(newDesk.Has("exit 0")) << newDesk.text;
  EXPECT_FALSE(newDesk.Has("开票软件有新的升级程序")) << newDesk.text;
  EXPECT_FALSE(newDesk.Has("unexpected")) << newDesk.text;
  const Record renew = Records("K7Renew")[0];
  EXPECT_TRUE(renew.Has("box 提示框 [ok] 开票软件自动升级已成功！ -> ok")) << renew.text;
  EXPECT_TRUE(renew.Has("start " + (m_program / "K7Desk").string() + "\n")) << renew.text;
  EXPECT_TRUE(WaitFor([&] { return Records("K7Renew")[0].Has("exit 0"); }, std::chrono::seconds(120)))
      << Records("K7Renew")[0].text;

  std::vector<Record> waitScreens;
  for (const Record& r : Records("K7Start")) {
    if (r.parent == newDesk.pid) waitScreens.push_back(r);
  }
  ASSERT_EQ(waitScreens.size(), 1u) << AllRecords();
  EXPECT_TRUE(waitScreens[0].Has("shown")) << waitScreens[0].text;
  EXPECT_TRUE(waitScreens[0].Has("ended by signal")) << waitScreens[0].text;
  EXPECT_FALSE(waitScreens[0].Has("ended by watch")) << waitScreens[0].text;

  // No second round: one package fetched, one updater, two workstations.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(m_taxServer.DownloadsOf("code.rar"), 1u);
  EXPECT_EQ(Records("K7Renew").size(), 1u);
  EXPECT_EQ(Records("K7Desk").size(), 2u);
}

TEST_F(UpdateRunTest, WorkstationStartedWhileTheUpdaterInstallsSaysSoAndEnds) {
  // An updater at work: the lock of the data root held over its journal.
  base::kit::DeskLock updaterLock;
  ASSERT_TRUE(updaterLock.Acquire(m_data.string() + "/"));
  ASSERT_TRUE(base::kit::WriteInstallJournal(m_program.string() + "/", base::kit::InstallJournal{}));
  Script(1, "K7Desk", "ok\n");
  const pid_t desk = Start(m_program / "K7Desk");
  ASSERT_GT(desk, 0);
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return ::waitpid(desk, &status, WNOHANG) == desk; }, std::chrono::seconds(480)))
      << AllRecords();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::vector<Record> records = Records("K7Desk");
  ASSERT_EQ(records.size(), 1u) << AllRecords();
  EXPECT_TRUE(records[0].Has("开票软件正在升级，请等升级程序完成后再启动开票软件。 -> ok")) << records[0].text;
  EXPECT_FALSE(records[0].Has("Frm_UserLogin")) << records[0].text;
  // The updater's journal is its own: the refused start left it alone.
  EXPECT_TRUE(fs::exists(m_program / base::kit::kInstallJournalName));
}

}  // namespace
