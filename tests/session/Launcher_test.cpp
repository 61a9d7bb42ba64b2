/*
 * Checks that the launcher starts a wait screen as a child process, finds it by name and ends it,
 * using a shell script in a temporary directory as the program. Real process ids are probed, so a
 * passing test means the child is truly gone. The UI wrapper is tested with a recorder that asks
 * the launcher for its state each time a box opens.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "TempDir.h"
#include "session/Launcher.h"

namespace {

using namespace desk;

// A stand-in wait screen: a script that waits until it is ended.
void WriteStandIn(const std::string& dir) {
  const std::string path = dir + "/" + kLauncherFileName;
  // With exec, sleep takes over the shell's process id, so ending that id leaves no process
  // behind. The temporary stream closes the file before it is run.
  std::ofstream(path) << "#!/bin/sh\nexec sleep 300\n";
  ::chmod(path.c_str(), 0755);
}

class Recorder : public SessionUi {
 public:
  explicit Recorder(CompanionLauncher& launcher) : m_launcher(launcher) {}
  void Box(const std::string&, const std::string&, BoxIcon) override { runningAtBox.push_back(m_launcher.IsRunning()); }
  bool Ask(const std::string&, const std::string&) override { return false; }
  bool ShowForm(SessionForm) override { return false; }
  void SetBusy(bool) override {}
  void EndProgram() override {}
  std::vector<bool> runningAtBox;

 private:
  CompanionLauncher& m_launcher;
};

TEST(LauncherTest, StartedWaitScreenIsEndedByItsOwnProcessId) {
  k7test::TempDir dir;
  WriteStandIn(dir.Path().string());
  CompanionLauncher launcher(dir.Path().string());
  ASSERT_TRUE(launcher.Start());
  const pid_t pid = launcher.Pid();
  ASSERT_GT(pid, 0);
  // Signal 0 sends nothing and just tests that the process exists.
  EXPECT_EQ(::kill(pid, 0), 0);

  std::string name;
  FindLauncherProcess(launcher, name);
  EXPECT_EQ(name, kLauncherFileName);
  // Another name ends nothing.
  EXPECT_EQ(KillProcessByName(launcher, "K7Desk"), 0);
  EXPECT_TRUE(launcher.IsRunning());

  EXPECT_EQ(KillProcessByName(launcher, "k7start"), 0);
  EXPECT_FALSE(launcher.IsRunning());
  EXPECT_EQ(launcher.Pid(), 0);
  EXPECT_NE(::kill(pid, 0), 0);  // ended and reaped

  std::string after = "unchanged";
  FindLauncherProcess(launcher, after);
  EXPECT_EQ(after, "unchanged");
}

TEST(LauncherTest, NothingStartsWithoutTheProgramFile) {
  k7test::TempDir dir;
  CompanionLauncher launcher(dir.Path().string());
  EXPECT_FALSE(launcher.Start());
  EXPECT_EQ(launcher.Pid(), 0);
  EXPECT_EQ(launcher.End(), 0);
}

TEST(LauncherTest, WaitScreenIsEndedBeforeEveryBox) {
  k7test::TempDir dir;
  WriteStandIn(dir.Path().string());
  CompanionLauncher launcher(dir.Path().string());
  Recorder inner(launcher);
  LauncherAwareUi ui(inner, launcher);
  ASSERT_TRUE(launcher.Start());
  ui.Warn("a");
  // Started again because the first box ended it; otherwise the second check would prove nothing.
  ASSERT_TRUE(launcher.Start());
  ui.Inform("b");
  EXPECT_EQ(inner.runningAtBox, (std::vector<bool>{false, false}));
}

TEST(LauncherTest, DestroyingTheLauncherEndsItsChild) {
  k7test::TempDir dir;
  WriteStandIn(dir.Path().string());
  pid_t pid = 0;
  {
    CompanionLauncher launcher(dir.Path().string());
    ASSERT_TRUE(launcher.Start());
    // Saved outside the block, as the launcher is gone when the process is probed.
    pid = launcher.Pid();
  }
  EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
