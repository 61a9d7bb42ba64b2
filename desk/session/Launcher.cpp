/*
 * Controls one child process through its process id and wraps the user interface so that this
 * child is stopped before a box, question, form or program end is passed on. The id in m_pid is
 * the shared state: Start sets it, and IsRunning and End clear it once the child is gone. The
 * wrapper's calls reach End through FindLauncherProcess and KillProcessByName.
 */
#include "session/Launcher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "text/HexText.h"

extern char** environ;

namespace desk {

namespace {

// How long the wait screen gets to end after it was asked to before it is
// ended by force.
constexpr auto kEndGrace = std::chrono::seconds(2);
constexpr auto kEndPoll = std::chrono::milliseconds(10);

}  // namespace

CompanionLauncher::CompanionLauncher(std::string programDir)
    : m_path((std::filesystem::path(programDir) / kLauncherFileName).string()) {}

CompanionLauncher::~CompanionLauncher() { End(); }

bool CompanionLauncher::Start() {
  if (IsRunning()) return true;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(m_path, ec)) return false;
  // The program takes no arguments.
  char* argv[] = {m_path.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, m_path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  m_pid = pid;
  return true;
}

// Asks with waitpid, which also reaps a child that has ended, so this question can change m_pid.
// Clearing the id matters because the system may give a reaped id to another process, which End
// would then signal.
bool CompanionLauncher::IsRunning() {
  if (m_pid <= 0) return false;
  int status = 0;
  const pid_t rc = waitpid(m_pid, &status, WNOHANG);
  if (rc == 0) return true;
  // Ended on its own (it does when no workstation runs) or reaped elsewhere.
  m_pid = 0;
  return false;
}

int CompanionLauncher::End() {
  if (!IsRunning()) return 0;
  if (kill(m_pid, SIGTERM) != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + kEndGrace;
  int status = 0;
  // Zero means that the child still runs; its id or an error ends the loop. SIGKILL cannot be
  // ignored, so after the grace time a blocking waitpid is enough to reap the child.
  while (waitpid(m_pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kEndPoll);
  }
  m_pid = 0;
  return 0;
}

void FindLauncherProcess(CompanionLauncher& launcher, std::string& Name) {
  if (launcher.IsRunning()) Name = launcher.FileName();
}

int KillProcessByName(CompanionLauncher& launcher, const std::string& Name) {
  if (Name.empty() || base::text::ToUpperAscii(Name) != base::text::ToUpperAscii(launcher.FileName())) return 0;
  return launcher.End();
}

void LauncherAwareUi::EndWaitScreen() {
  std::string name;
  FindLauncherProcess(m_launcher, name);
  if (!name.empty()) KillProcessByName(m_launcher, name);
}

void LauncherAwareUi::Box(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon) {
  EndWaitScreen();
  m_inner.Box(textGbk, captionGbk, icon);
}

bool LauncherAwareUi::Ask(const std::string& textGbk, const std::string& captionGbk) {
  EndWaitScreen();
  return m_inner.Ask(textGbk, captionGbk);
}

bool LauncherAwareUi::ShowForm(SessionForm form) {
  EndWaitScreen();
  return m_inner.ShowForm(form);
}

void LauncherAwareUi::EndProgram() {
  EndWaitScreen();
  m_inner.EndProgram();
}

}  // namespace desk
