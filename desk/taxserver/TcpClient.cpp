/*
 * Wraps one IPv4 stream socket in connect, send, wait and read calls that answer -1 on failure
 * instead of throwing. Open must succeed first: while the descriptor is -1, Send, WaitReadable and
 * Read return -1 at once. Once Open returns the socket is blocking again, so a caller bounds its
 * wait for an answer by calling WaitReadable before Read. An interrupted poll, send or recv is
 * repeated here and never reaches the caller as an error.
 */
#include "taxserver/TcpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace desk {
namespace {

struct AddrInfoFree {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

// poll() with EINTR retried against the same deadline.
int PollFor(pollfd& pfd, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    // Worked out anew on each pass so that repeated signals cannot stretch the wait: interrupted
    // after 400 of 1000 ms, the next poll gets about 600. With nothing left, poll looks once
    // without waiting.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int rc = ::poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

}  // namespace

TcpClient::~TcpClient() { Close(); }

void TcpClient::SetRemote(const std::string& host, int port) {
  m_host = host;
  m_port = port;
}

int TcpClient::Open(int timeoutMs) {
  Close();
  if (m_port <= 0 || m_port > 65535 || m_host.empty()) return -1;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(m_host.c_str(), std::to_string(m_port).c_str(), &hints, &found) != 0 || !found) return -1;
  std::unique_ptr<addrinfo, AddrInfoFree> info(found);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Connect without blocking so that an unanswered host costs timeoutMs, not
  // the system's much longer connect time-out.
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = ::connect(fd, info->ai_addr, info->ai_addrlen);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd pfd{fd, POLLOUT, 0};
    rc = -1;
    if (PollFor(pfd, timeoutMs) == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      // A failed connection attempt also makes the socket writable, so only SO_ERROR tells a made
      // connection from a refused one.
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) rc = 0;
    }
  }
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, flags);
  m_fd = fd;
  return 0;
}

void TcpClient::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

long TcpClient::Send(const char* data, size_t count) {
  if (m_fd < 0) return -1;
  size_t sent = 0;
  while (sent < count) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return; without it SIGPIPE would by
    // default end the process.
    const ssize_t n = ::send(m_fd, data + sent, count - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    sent += static_cast<size_t>(n);
  }
  return static_cast<long>(sent);
}

int TcpClient::WaitReadable(int timeoutMs) {
  if (m_fd < 0) return -1;
  pollfd pfd{m_fd, POLLIN, 0};
  const int rc = PollFor(pfd, timeoutMs);
  if (rc < 0) return -1;
  return rc == 0 ? 0 : 1;
}

long TcpClient::Read(char* buffer, size_t capacity) {
  if (m_fd < 0) return -1;
  for (;;) {
    const ssize_t n = ::recv(m_fd, buffer, capacity, 0);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<long>(n);
  }
}

}  // namespace desk
