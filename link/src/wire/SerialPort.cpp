#include "wire/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace k7wire {
namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& device) {
  if (device.empty()) return nullptr;
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<SerialPort> port(new SerialPort(fd));
  // Not shared: a second program on the same line would eat the answers.
  if (::ioctl(fd, TIOCEXCL) != 0) return nullptr;
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return nullptr;
  port->m_saved = tio;
  port->m_haveSaved = true;
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, B57600);
  ::cfsetospeed(&tio, B57600);
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return nullptr;
  // Whatever the collector sent before this request belongs to no one.
  ::tcflush(fd, TCIFLUSH);
  return port;
}

SerialPort::~SerialPort() {
  if (m_fd < 0) return;
  ::ioctl(m_fd, TIOCNXCL);
  if (m_haveSaved) ::tcsetattr(m_fd, TCSANOW, &m_saved);
  ::close(m_fd);
}

bool SerialPort::Write(const uint8_t* bytes, size_t count, int totalMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(totalMs);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(m_fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    int left = MsLeft(deadline);
    if (left == 0) return false;
    pollfd p{m_fd, POLLOUT, 0};
    if (::poll(&p, 1, left) < 0 && errno != EINTR) return false;
  }
  // The bytes must leave the adapter before the answer is awaited, but a
  // stalled adapter must not hold the caller beyond the write time-out, as
  // a blocking drain would.
  for (;;) {
    int pending = 0;
    if (::ioctl(m_fd, TIOCOUTQ, &pending) != 0) {
      if (errno == EINTR) continue;
      return true;  // a driver that cannot tell has taken the bytes
    }
    if (pending <= 0) return true;
    int left = MsLeft(deadline);
    if (left == 0) return false;
    ::poll(nullptr, 0, left < 2 ? left : 2);
  }
}

long SerialPort::Read(std::string& into, size_t maxBytes, int intervalMs, int totalMs,
                      const std::function<bool(std::string_view)>& isComplete) {
  auto deadline = Clock::now() + std::chrono::milliseconds(totalMs);
  size_t start = into.size();
  uint8_t chunk[4096];
  while (into.size() - start < maxBytes) {
    int wait = MsLeft(deadline);
    // After the first byte the answer is over once the line goes quiet.
    if (into.size() > start && intervalMs < wait) wait = intervalMs;
    if (wait == 0) break;
    pollfd p{m_fd, POLLIN, 0};
    int rc = ::poll(&p, 1, wait);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (rc == 0) break;
    if (p.revents & (POLLERR | POLLNVAL)) return -1;
    size_t room = maxBytes - (into.size() - start);
    ssize_t n = ::read(m_fd, chunk, room < sizeof chunk ? room : sizeof chunk);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return -1;
    }
    if (n == 0) {
      // A hung-up line (the far end went away) reads as end of file: no more
      // bytes will come, so wait out the time-out like a silent line.
      if (p.revents & POLLHUP) {
        int left = MsLeft(deadline);
        if (into.size() > start && intervalMs < left) left = intervalMs;
        if (left > 0) ::poll(nullptr, 0, left);
        break;
      }
      continue;
    }
    into.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
    if (isComplete && isComplete(into)) break;
  }
  return static_cast<long>(into.size() - start);
}

}  // namespace k7wire
