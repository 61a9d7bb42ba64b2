#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace k7test {

// An HTTP peer that answers whatever bytes a test gives it, for answers no
// real server sends: it serves up to `connections` connections on
// 127.0.0.1, one after the other, reads each request's head and lets the
// script write to the socket. Writes stop as soon as the client has gone.
class RawHttpServer {
 public:
  using Script = std::function<void(RawHttpServer&)>;

  explicit RawHttpServer(Script script, int connections = 1) : m_script(std::move(script)), m_left(connections) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 4) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~RawHttpServer() { Join(); }
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  std::string Url(const std::string& file = "code.rar") const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/inv/downfile?file=rql" + file;
  }
  bool IsUp() const { return m_port != 0; }
  // Waits for the connection being served, takes no new one, and closes the
  // listening socket.
  void Join() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) ::close(m_listen);
    m_listen = -1;
  }
  int Served() const { return m_served; }

  // False once the client has closed or reset the connection.
  bool Send(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
      m_sent += static_cast<uint64_t>(n);
    }
    return true;
  }
  // Bytes the client took off the server, heads included.
  uint64_t Sent() const { return m_sent; }
  // True when the client closed its end within `ms`.
  bool ClientGone(int ms) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char byte;
    return ::recv(m_fd, &byte, 1, MSG_DONTWAIT) <= 0;
  }

 private:
  void Serve() {
    while (m_left > 0 && !m_stop) {
      pollfd p{m_listen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      m_fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (m_fd < 0) return;
      --m_left;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      m_script(*this);
      ::shutdown(m_fd, SHUT_WR);
      // Let the client read what was sent before the connection goes.
      while (!ClientGone(2000) && ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
      }
      ::close(m_fd);
      m_fd = -1;
      ++m_served;
    }
  }

  Script m_script;
  int m_left;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_served{0};
  int m_listen = -1;
  int m_fd = -1;
  int m_port = 0;
  std::atomic<uint64_t> m_sent{0};
  std::thread m_thread;
};

}  // namespace k7test
