#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace k7test {

// A pseudo-terminal standing in for a serial roll printer: the program
// writes to the slave side, the test reads what arrived on the master side.
// The test keeps a slave descriptor open itself, so that the printer's close
// does not hang up the line before everything was read.
class PtySink {
 public:
  PtySink() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
    const char* name = ::ptsname(m_master);
    if (name) m_slavePath = name;
    m_slaveHold = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY);
  }
  ~PtySink() {
    if (m_slaveHold >= 0) ::close(m_slaveHold);
    if (m_master >= 0) ::close(m_master);
  }
  PtySink(const PtySink&) = delete;
  PtySink& operator=(const PtySink&) = delete;

  const std::string& SlavePath() const { return m_slavePath; }
  int SlaveFd() const { return m_slaveHold; }

  // Reads until `count` bytes arrived or nothing more comes within `quietMs`.
  std::string Read(size_t count, int quietMs = 2000) {
    std::string out;
    char buf[4096];
    while (out.size() < count) {
      pollfd pfd{m_master, POLLIN, 0};
      if (::poll(&pfd, 1, quietMs) <= 0) break;
      const ssize_t n = ::read(m_master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int m_master = -1;
  int m_slaveHold = -1;
  std::string m_slavePath;
};

}  // namespace k7test
