#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <map>

#include "FrmK7Rnw.h"
#include "RenewFlow.h"
#include "TempDir.h"
#include "TestZip.h"
#include "UpdateKit.h"

namespace {

namespace fs = std::filesystem;
using k7test::TempDir;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string Read(const fs::path& path) {
  std::string bytes;
  k7kit::ReadFileBytes(path.string(), bytes, 1 << 26);
  return bytes;
}

using k7test::Entry;
using k7test::MakeZip;

// Every file below a folder with its bytes (links by their target).
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    if (e.is_symlink()) {
      files[rel] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      files[rel] = Read(e.path());
    }
  }
  return files;
}

const char kUserFile[] = "[Login]\r\nUserName=\xd5\xc5\xc8\xfd\r\nUpdateKPRJ=1\r\nUpdateSuccess=1\r\n[COMMER]\r\nCommPort=3\r\n";

// A program directory that is also the data root, with its settings and a
// database, and a backup folder holding the description and the package.
class RenewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_program);
    fs::create_directories(m_backup);
    Write(m_program / "K7Desk", "old desk");
    Write(m_program / "libK7K8Link.so", "old link");
    Write(m_program / "UserFile.ini", kUserFile);
    Write(m_program / "DB" / "Tax_DB.db", "main database");
    m_paths.programDir = m_program.string() + "/";
    m_paths.dataRoot = m_program.string() + "/";
    m_paths.backupRoot = m_backup.string();
    m_hooks.lockWaitMs = 300;
    m_hooks.endWaitMs = 300;
  }
  void Publish(const std::string& package, const std::string& deskBytes = "new desk") {
    Write(m_backup / "code.rar", package);
    Write(m_backup / "ver.txt", "4.19\r\n10.54\r\n\r\n\r\n\r\n\r\n" + k7kit::Md5Hex(package) + "\r\n" +
                                    k7kit::Md5Hex(deskBytes) + "\r\n\r\n\r\n");
  }

  TempDir m_dir;
  fs::path m_program = m_dir.Path() / "program";
  fs::path m_backup = m_dir.Path() / "bak";
  k7renew::RenewPaths m_paths;
  k7renew::RenewHooks m_hooks;
};

TEST_F(RenewTest, GoodPackageReplacesFilesKeepsDataAndCopiesWhatItReplaced) {
  Publish(MakeZip({{"bin/K7Desk", "new desk", ""},
                   {"libK7K8Link.so", "new link", ""},
                   {"K7Start", "new start", ""},
                   {"UserFile.ini", "[Login]\r\nsneaky=1\r\n", ""},
                   {"DB/Tax_DB.db", "foreign database", ""}}));
  const k7renew::RenewResult result = k7renew::RunUpdate(m_paths, m_hooks);
  ASSERT_EQ(result.outcome, k7renew::RenewOutcome::Installed) << result.detail;
  EXPECT_EQ(Read(m_program / "K7Desk"), "new desk");
  EXPECT_EQ(Read(m_program / "libK7K8Link.so"), "new link");
  EXPECT_EQ(Read(m_program / "K7Start"), "new start");
  EXPECT_TRUE(fs::status(m_program / "K7Desk").permissions() != fs::perms::none);
  EXPECT_EQ((fs::status(m_program / "K7Desk").permissions() & fs::perms::owner_exec), fs::perms::owner_exec);
  // Only UpdateKPRJ changed, every other byte of the settings as it was.
  std::string expected = kUserFile;
  expected.replace(expected.find("UpdateKPRJ=1"), 12, "UpdateKPRJ=0");
  EXPECT_EQ(Read(m_program / "UserFile.ini"), expected);
  EXPECT_EQ(Read(m_program / "DB" / "Tax_DB.db"), "main database");
  // The dated copies.
  const fs::path copies = result.backupDir;
  EXPECT_EQ(Read(copies / "program" / "K7Desk"), "old desk");
  EXPECT_EQ(Read(copies / "program" / "libK7K8Link.so"), "old link");
  EXPECT_FALSE(fs::exists(copies / "program" / "K7Start"));
  EXPECT_EQ(Read(copies / "data" / "UserFile.ini"), kUserFile);
  EXPECT_EQ(Read(copies / "data" / "DB" / "Tax_DB.db"), "main database");
  // No staging folder is left behind.
  for (const auto& e : fs::directory_iterator(m_program)) {
    EXPECT_EQ(e.path().filename().string().find(".k7renew-staging"), std::string::npos);
  }
}

TEST_F(RenewTest, DamagedAndHostilePackagesLeaveEverythingAsItWas) {
  const std::string good = MakeZip({{"K7Desk", "new desk", ""}, {"libK7K8Link.so", "new link", ""}});
  struct Row {
    const char* name;
    std::string package;
    bool isPublishedDigest;  // the description names this very package
    k7renew::RenewOutcome outcome;
  } rows[] = {
      {"wrong package digest", good, false, k7renew::RenewOutcome::PackageMismatch},
      // The writer pads the archive with zeros: the cut falls inside the second entry.
      {"cut archive", good.substr(0, good.find("libK7K8Link.so") + 20), true, k7renew::RenewOutcome::PackageRefused},
      {"entry named ../x", MakeZip({{"K7Desk", "new desk", ""}, {"../x", "escape", ""}}), true,
       k7renew::RenewOutcome::PackageRefused},
      {"absolute entry", MakeZip({{"K7Desk", "new desk", ""}, {(m_dir.Path() / "abs").string(), "escape", ""}}),
       true, k7renew::RenewOutcome::PackageRefused},
      {"link out", MakeZip({{"K7Desk", "new desk", ""}, {"out", "", m_dir.Path().string()}}), true,
       k7renew::RenewOutcome::PackageRefused},
      {"file written through a link",
       MakeZip({{"K7Desk", "new desk", ""}, {"lib", "", "libK7K8Link.so"}, {"dir/lib", "through", ""}}), true,
       k7renew::RenewOutcome::PackageRefused},
      {"new program with another digest", MakeZip({{"K7Desk", "tampered desk", ""}}), true,
       k7renew::RenewOutcome::ProgramMismatch},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.isPublishedDigest) {
      Publish(row.package);
    } else {
      Publish(good);
      Write(m_backup / "code.rar", row.package + "x");
    }
    const auto programBefore = Snapshot(m_program);
    const auto outsideBefore = Snapshot(m_dir.Path());
    const k7renew::RenewResult result = k7renew::RunUpdate(m_paths, m_hooks);
    EXPECT_EQ(result.outcome, row.outcome) << result.detail;
    EXPECT_EQ(Snapshot(m_program), programBefore);
    EXPECT_EQ(Snapshot(m_dir.Path()), outsideBefore);
  }
}

TEST_F(RenewTest, EmptyDescriptionAndMissingPackageNeverPass) {
  // Both digests empty: no installation at all.
  EXPECT_EQ(k7renew::RunUpdate(m_paths, m_hooks).outcome, k7renew::RenewOutcome::PackageMismatch);
}

TEST_F(RenewTest, WaitsForTheWorkstationsLockAndStopsWhenItStaysHeld) {
  Publish(MakeZip({{"K7Desk", "new desk", ""}}));
  k7kit::DeskLock lock;
  ASSERT_TRUE(lock.Acquire(m_paths.dataRoot));
  int asked = 0;
  m_hooks.endProcess = [&asked](pid_t) { return ++asked, true; };
  // The holder is no K7Desk of this directory: it is never signalled.
  EXPECT_EQ(k7renew::RunUpdate(m_paths, m_hooks).outcome, k7renew::RenewOutcome::DeskStillRunning);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Read(m_program / "K7Desk"), "old desk");
  lock.Release();
  EXPECT_EQ(k7renew::RunUpdate(m_paths, m_hooks).outcome, k7renew::RenewOutcome::Installed);
}

TEST_F(RenewTest, ProtectedNames) {
  for (const char* name : {"UserFile.ini", "userfile.INI", "K7Desk.ini", "Tax_DB.db", "TAXBk.db", "SendLog.Txt", "K7Desk.lock"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(k7renew::IsProtectedName(name));
  }
  EXPECT_FALSE(k7renew::IsProtectedName("K7Desk"));
}

TEST_F(RenewTest, WindowReportsAndStartsTheNewWorkstation) {
  Publish(MakeZip({{"K7Desk", "new desk", ""}}));
  k7renew::TK7RnwForm form(m_paths, false);
  std::vector<QString> messages;
  QString started;
  int ends = 0;
  form.ShowMessage = [&](const QString& text) { messages.push_back(text); };
  form.StartDesk = [&](const QString& program) { return started = program, true; };
  form.Terminate = [&] { ++ends; };
  form.Hooks = m_hooks;
  form.show();
  form.Btn1->click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], QString::fromUtf8("开票软件自动升级已成功！"));
  EXPECT_EQ(started.toStdString(), m_paths.programDir + "K7Desk");
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("开票软件自动升级"));
  EXPECT_EQ(form.size(), QSize(362, 121));
  form.grab().save(QString::fromUtf8(COMPANION_SHOTS "/K7Renew.png"));
}

TEST_F(RenewTest, PackageMismatchKeepsTheUpdaterWaiting) {
  Write(m_backup / "code.rar", "package");
  Write(m_backup / "ver.txt", "4.19\n\n\n\n\n\nAAAA\n\n\n\n");
  k7renew::TK7RnwForm form(m_paths, false);
  std::vector<QString> messages;
  int ends = 0;
  form.ShowMessage = [&](const QString& text) { messages.push_back(text); };
  form.Terminate = [&] { ++ends; };
  form.Btn1->click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], QString::fromUtf8("升级压缩包文件MD5校验出错！"));
  EXPECT_EQ(ends, 0);
  EXPECT_FALSE(form.Btn1->isEnabled());
}

TEST_F(RenewTest, NewProgramWithAnotherDigestNamesThePackageAndOpensItForUnpackingByHand) {
  Publish(MakeZip({{"K7Desk", "tampered desk", ""}}));
  k7renew::TK7RnwForm form(m_paths, false);
  std::vector<QString> messages;
  std::vector<QString> opened;
  QString started;
  form.ShowMessage = [&](const QString& text) { messages.push_back(text); };
  form.OpenPackage = [&](const QString& path) { opened.push_back(path); };
  form.StartDesk = [&](const QString& program) { return started = program, true; };
  form.Terminate = [] {};
  form.Hooks = m_hooks;
  form.Btn1->click();
  const QString package = QString::fromStdString(m_backup.string() + "/code.rar");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("开票升级文件MD5校验出错，升级不成功！")));
  EXPECT_TRUE(messages[0].contains(package)) << messages[0].toStdString();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], package);
  EXPECT_TRUE(started.isEmpty());
  EXPECT_EQ(Read(m_program / "K7Desk"), "old desk");
}

}  // namespace
