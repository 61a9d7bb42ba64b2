#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace k7test {

inline bool IsInstalled(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A virtual X server for the test's lifetime; it picks a free display number
// itself and names it on a pipe (-displayfd). The server writes the number and
// its newline in two writes, so the pipe stays open until the newline has been
// read: closing it after the first write kills the server with "Cannot write
// display number". A server that dies before its socket appears is started
// again; the fixture never falls back to another display, so Display() is
// empty when no server could be started and the test fails there.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    for (int attempt = 0; attempt < 5 && m_display.empty(); ++attempt) Start();
  }
  ~VirtualDisplay() { Stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& Display() const { return m_display; }

  // True while the server still runs.
  bool IsRunning() const { return m_pid > 0 && ::kill(m_pid, 0) == 0; }

 private:
  void Start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    m_pid = ::fork();
    if (m_pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return;
    }
    if (m_pid == 0) {
      // Only the write end crosses into the server, under a fixed number.
      if (fds[1] == 3) {
        if (::fcntl(3, F_SETFD, 0) != 0) ::_exit(127);
      } else if (::dup2(fds[1], 3) < 0) {
        ::_exit(127);
      }
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string text;
    for (;;) {
      char c = 0;
      const ssize_t got = ::read(fds[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n' || text.size() > 8) break;
      text.push_back(c);
    }
    ::close(fds[0]);
    const bool isNumber = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    // Ready once its socket exists and it still runs.
    const std::string socket = "/tmp/.X11-unix/X" + text;
    for (int tick = 0; isNumber && tick < 200; ++tick) {
      if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        return;
      }
      if (::access(socket.c_str(), F_OK) == 0) {
        m_display = ":" + text;
        return;
      }
      ::usleep(50 * 1000);
    }
    Stop();
  }

  void Stop() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
  }

  pid_t m_pid = -1;
  std::string m_display;
};

}  // namespace k7test
