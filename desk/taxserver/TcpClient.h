#pragma once

#include <cstddef>
#include <string>

// A blocking TCP client: the data module's one connection component, shared
// by the tax-server and the collection-server clients. It is opened for each
// exchange and closed at its end; nothing stays connected in between.
namespace desk {

class TcpClient {
 public:
  TcpClient() = default;
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  void SetRemote(const std::string& host, int port);
  const std::string& RemoteHost() const { return m_host; }
  int RemotePort() const { return m_port; }

  // Connects to the remote host (name or dotted IPv4 address) within
  // timeoutMs. 0, or -1 when the host is unknown or the connection is
  // refused or not made in time.
  int Open(int timeoutMs);
  bool IsOpen() const { return m_fd >= 0; }
  void Close();

  // Sends all `count` bytes; answers the bytes sent, or -1 on an error.
  long Send(const char* data, size_t count);
  // 1 when data (or the peer's close) is ready to read within timeoutMs, 0
  // when the wait ran out, -1 on an error or a closed client.
  int WaitReadable(int timeoutMs);
  // Reads what is there, at most `capacity` bytes: the count, 0 when the peer
  // closed the connection, -1 on an error.
  long Read(char* buffer, size_t capacity);

 private:
  std::string m_host;
  int m_port = 0;
  int m_fd = -1;
};

}  // namespace desk
