#include "PtyCollector.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace k7sim {
namespace {

constexpr useconds_t kTrickleGapUs = 300;
constexpr size_t kTrickleSpacedBytes = 32;

}  // namespace

PtyCollector::PtyCollector(CollectorSim& sim) : m_sim(sim) {
  m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (m_master < 0) return;
  if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
    ::close(m_master);
    m_master = -1;
    return;
  }
  m_slavePath = ::ptsname(m_master);
  m_slave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  if (m_slave >= 0 && ::tcgetattr(m_slave, &tio) == 0) {
    // No echo, no line editing: the line carries binary frames.
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
  }
  if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) return;
  m_thread = std::thread([this] { Run(); });
}

PtyCollector::~PtyCollector() {
  if (m_stopPipe[1] >= 0) {
    char c = 'x';
    (void)!::write(m_stopPipe[1], &c, 1);
  }
  if (m_thread.joinable()) m_thread.join();
  for (int fd : {m_stopPipe[0], m_stopPipe[1], m_slave, m_master}) {
    if (fd >= 0) ::close(fd);
  }
}

// Writes one emission. Bytes nobody reads for a second are dropped: the host
// has closed the port and will flush them when it opens it again.
bool PtyCollector::WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(m_master, bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno != EINTR && errno != EAGAIN) return true;
    pollfd fds[2] = {{m_master, POLLOUT, 0}, {m_stopPipe[0], POLLIN, 0}};
    int rc = ::poll(fds, 2, 1000);
    if (rc == 0) return true;
    if (rc > 0 && fds[1].revents) return false;
  }
  return true;
}

void PtyCollector::Run() {
  char buf[4096];
  for (;;) {
    pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    int rc = ::poll(fds, 2, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) {
      // Only our own slave is open between requests; wait a little rather
      // than spin on a hang-up.
      ::poll(nullptr, 0, 5);
      continue;
    }
    ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n <= 0) continue;
    for (const Emission& e : m_sim.Feed(std::string_view(buf, static_cast<size_t>(n)))) {
      if (e.delayMs > 0) {
        pollfd stop{m_stopPipe[0], POLLIN, 0};
        if (::poll(&stop, 1, e.delayMs) > 0) return;
      }
      if (m_sim.Trickles()) {
        // The head of every emission one byte a write, a little apart, so
        // that reads see every cut where the status and length lie; the
        // rest follows in one write.
        const size_t head = std::min(e.bytes.size(), kTrickleSpacedBytes);
        for (size_t i = 0; i < head; ++i) {
          if (!WriteAll(std::string(1, e.bytes[i]))) return;
          ::usleep(kTrickleGapUs);
        }
        if (head < e.bytes.size() && !WriteAll(e.bytes.substr(head))) return;
      } else if (!WriteAll(e.bytes)) {
        return;
      }
    }
  }
}

}  // namespace k7sim
