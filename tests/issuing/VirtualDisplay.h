#pragma once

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

// A virtual X server for the test's lifetime; it names its display itself.
// Under a loaded machine a server can die right after naming its display
// (another one was still leaving that number), so a server that is gone
// before its socket appears is started again.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    for (int attempt = 0; attempt < 5 && m_display.empty(); ++attempt) Start();
  }
  ~VirtualDisplay() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& Display() const { return m_display; }

 private:
  void Start() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[32] = {};
    ssize_t got = -1;
    do {
      got = ::read(fds[0], buffer, sizeof buffer - 1);
    } while (got < 0 && errno == EINTR);
    ::close(fds[0]);
    std::string number;
    if (got > 0) {
      const std::string text(buffer, static_cast<size_t>(got));
      number = text.substr(0, text.find('\n'));
    }
    // Ready once its socket exists and it still runs.
    const std::string socket = "/tmp/.X11-unix/X" + number;
    for (int tick = 0; !number.empty() && tick < 100; ++tick) {
      if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) break;
      if (::access(socket.c_str(), F_OK) == 0) {
        m_display = ":" + number;
        return;
      }
      ::usleep(50 * 1000);
    }
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  pid_t m_pid = -1;
  std::string m_display;
};

}  // namespace k7test
