/*
 * Tests two small companion programs: a start window that stays up while the workstation holds its
 * lock, and a probe that decides whether an installer may go ahead. The windows' ways out are
 * replaced by lambdas that count or record, so the tests go on after a window asks to end. The
 * probe's hardware calls are lambdas too, and its version file is written to a temporary folder,
 * so no collector is needed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "FrmK7Probe.h"
#include "FrmStart.h"
#include "ProbeFlow.h"
#include "TempDir.h"
#include "UpdateKit.h"

namespace {

using k7test::TempDir;

// The value runs from 0 to 99 and never reaches 100: 99 is followed by 0.
TEST(K7Start, ProgressWrapsFrom99To0) {
  struct Row {
    int from;
    int to;
  } rows[] = {{0, 1}, {98, 99}, {99, 0}};
  for (const Row& row : rows) EXPECT_EQ(k7start::NextProgress(row.from), row.to);
}

TEST(K7Start, WatchEndsTheWindowOnceTheWorkstationsLockIsFree) {
  TempDir dir;
  base::kit::DeskLock lock;
  ASSERT_TRUE(lock.Acquire(dir.Path().string()));
  k7start::TK7DeskK7Start form(dir.Path().string());
  int ends = 0;
  form.Terminate = [&ends] { ++ends; };
  // The timer's handler is called directly, so the test does not wait out the one-second interval.
  // While the lock is held, a tick must leave the window open.
  form.Timer2Timer();
  EXPECT_EQ(ends, 0);
  lock.Release();
  form.Timer2Timer();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(form.Timer2->interval(), 1000);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("信息"));
  EXPECT_EQ(form.size(), QSize(509, 118));
  EXPECT_TRUE(form.windowFlags() & Qt::Tool);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
  form.show();
  form.grab().save(QString::fromUtf8(COMPANION_SHOTS "/K7Start.png"));
}

// The last dot cannot simply be taken as the start of an extension: "Vesmoria10.02" must keep its
// ".02", while "Vesmoria10.02.run" loses ".run". A name without the mark gives no version.
TEST(K7Probe, InstallerVersionIsAllBetweenTheMarkAndTheExtension) {
  struct Row {
    const char* name;
    std::optional<std::string> version;
  } rows[] = {{"Vesmoria4.18.exe", "4.18"},       {"Vesmoria10.02", "10.02"}, {"Vesmoria10.02.run", "10.02"},
              {"/tmp/x/Vesmoria4.09.sh", "4.09"}, {"Vesmoria418", "418"},     {"setup.exe", std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(k7probe::InstallerVersion(row.name), row.version);
  }
}

TEST(K7Probe, ChecksRefuseOnlyAnOlderInstallerOrAMissingCollector) {
  TempDir dir;
  const std::string ver = dir.File("ver.txt");
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // checks read it. The first line is the version compared: against 10.54, the "equal" row would
  // be refused.
  std::ofstream(ver) << "4.18\r\n10.54\r\n\r\n\r\n\r\n\r\n";
  struct Row {
    const char* name;
    const char* installer;
    std::string verFile;
    int commType;
    bool isReader;
    bool isRefused;
    const char* lbInfo;
  } rows[] = {
      {"equal", "Vesmoria4.18.exe", ver, 0, true, false, ""},
      {"older", "Vesmoria4.09.exe", ver, 0, true, true, "安装程序的版本是<4.09>，在使用的程序版本是<4.18>，         "},
      {"two-digit major", "Vesmoria10.02", ver, 0, true, false, ""},
      {"no dot", "Vesmoria418", ver, 0, true, false, ""},
      {"no description", "Vesmoria4.09.exe", dir.File("none.txt"), 0, true, false, ""},
      {"no installer found", "", ver, 0, true, false, ""},
      {"link set-up fails", "Vesmoria4.18.exe", ver, -1, true, true, "未检测到W730X型采集器，不能进行安装...         "},
      {"no collector", "Vesmoria4.18.exe", ver, 0, false, true, "未检测到W730X型采集器，不能进行安装...      "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    k7probe::ProbeChecks checks;
    // Any kind but 8 fails here, as does any port but 0 below, so the accepted rows also prove
    // which arguments RunChecks passes.
    checks.SetCommType = [&row](int kind) { return kind == 8 ? row.commType : -1; };
    checks.InitReader = [&row](int port) { return port == 0 && row.isReader; };
    checks.verFile = row.verFile;
    checks.installerName = row.installer;
    const k7probe::ProbeOutcome outcome = k7probe::RunChecks(checks);
    EXPECT_EQ(outcome.isRefused, row.isRefused);
    // Trailing spaces count: the two collector refusals differ only in them.
    EXPECT_EQ(outcome.lbInfo, row.lbInfo);
  }
}

TEST(K7Probe, RefusalWindowLeavesWithTheRefusalCode) {
  TempDir dir;
  std::ofstream(dir.File("ver.txt")) << "4.18\r\n";
  k7probe::ProbeChecks checks;
  checks.SetCommType = [](int) { return 0; };
  checks.InitReader = [](int) { return true; };
  checks.verFile = dir.File("ver.txt");
  checks.installerName = "Vesmoria4.09.exe";
  k7probe::TK7PrbForm form(checks);
  std::vector<int> codes;
  form.Terminate = [&codes](int code) { codes.push_back(code); };
  form.show();
  EXPECT_EQ(form.BitBtn1->text(), QString::fromUtf8("退出"));
  EXPECT_EQ(form.lbInfo2->text(), QString::fromUtf8("不能进行安装......         "));
  form.grab().save(QString::fromUtf8(COMPANION_SHOTS "/K7Probe.png"));
  form.BitBtn1->click();
  // Stops the test here if nothing was recorded, as codes[0] would then read past the end.
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], k7probe::kExitRefused);
}

}  // namespace
