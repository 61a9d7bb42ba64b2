#pragma once

#include <sys/types.h>

#include <string>

#include "session/SessionUi.h"

// The wait-screen program K7Start, which the workstation shows while the
// login's connect sequence and the firmware transfer run. The workstation
// starts it itself and, when the wait is over or before any box those paths
// show, ends exactly the process it started, by that process's id: a process
// that merely carries the same name (another user's, another workstation's)
// is never touched.
namespace desk {

constexpr char kLauncherFileName[] = "K7Start";

class CompanionLauncher {
 public:
  // `programDir`: the directory the program file K7Start is looked for in.
  explicit CompanionLauncher(std::string programDir);
  ~CompanionLauncher();
  CompanionLauncher(const CompanionLauncher&) = delete;
  CompanionLauncher& operator=(const CompanionLauncher&) = delete;

  // Starts the program when its file exists beside the workstation and it
  // is not running already. True when a process of ours runs afterwards.
  bool Start();
  // True while the process we started has not ended.
  bool IsRunning();
  // Process id of the running child; 0 when none.
  pid_t Pid() const { return m_pid; }
  // The program file's name as the process list would show it.
  std::string FileName() const { return kLauncherFileName; }
  // Ends the process we started and reaps it: 0 when it ended or none ran,
  // -1 when it could not be signalled.
  int End();

 private:
  std::string m_path;
  pid_t m_pid = 0;
};

// Name := the program file name of our running K7Start; unchanged when none
// of ours runs.
void FindLauncherProcess(CompanionLauncher& launcher, std::string& Name);

// Ends our K7Start when `Name` is its file name (compared without regard to
// letter case); an empty or other name ends nothing. 0 when nothing needed
// ending or the process ended; -1 when it could not be ended.
int KillProcessByName(CompanionLauncher& launcher, const std::string& Name);

// Ends the wait screen before every box and form of the wrapped interface, so
// that no message hides behind it.
class LauncherAwareUi : public SessionUi {
 public:
  LauncherAwareUi(SessionUi& inner, CompanionLauncher& launcher) : m_inner(inner), m_launcher(launcher) {}
  void Box(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon) override;
  bool Ask(const std::string& textGbk, const std::string& captionGbk = {}) override;
  bool ShowForm(SessionForm form) override;
  void SetBusy(bool isBusy) override { m_inner.SetBusy(isBusy); }
  void EndProgram() override;

 private:
  void EndWaitScreen();
  SessionUi& m_inner;
  CompanionLauncher& m_launcher;
};

}  // namespace desk
