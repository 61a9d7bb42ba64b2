#include "update/HttpDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "taxserver/TcpClient.h"

namespace desk {
namespace {

constexpr char kLogPrefix[] = "download: ";
constexpr int kConnectMs = 5000;
constexpr size_t kMaxHeadBytes = 16 * 1024;

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Reads from the connection into `buffer`; false on an error, on silence or
// when the peer closed (then `isClosed`).
bool ReadMore(TcpClient& tcp, std::string& buffer, bool& isClosed) {
  isClosed = false;
  if (tcp.WaitReadable(kDownloadIdleMs) != 1) return false;
  char chunk[16 * 1024];
  const long n = tcp.Read(chunk, sizeof chunk);
  if (n < 0) return false;
  if (n == 0) {
    isClosed = true;
    return false;
  }
  buffer.append(chunk, static_cast<size_t>(n));
  return true;
}

// The body's bytes go straight to the temporary file.
class BodySink {
 public:
  BodySink(int fd, uint64_t maxBytes, const DownloadProgress& progress)
      : m_fd(fd), m_max(maxBytes), m_progress(progress) {}
  bool Put(const char* data, size_t n) {
    if (m_received + n > m_max) return false;
    size_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(m_fd, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += static_cast<size_t>(w);
    }
    m_received += n;
    if (m_progress) m_progress(m_received);
    return true;
  }
  uint64_t Received() const { return m_received; }

 private:
  int m_fd;
  uint64_t m_max;
  const DownloadProgress& m_progress;
  uint64_t m_received = 0;
};

bool ReadChunked(TcpClient& tcp, std::string& pending, BodySink& sink) {
  for (;;) {
    size_t eol;
    bool isClosed = false;
    while ((eol = pending.find("\r\n")) == std::string::npos) {
      if (pending.size() > 64 || !ReadMore(tcp, pending, isClosed)) return false;
    }
    const std::string sizeText = pending.substr(0, eol);
    char* end = nullptr;
    const unsigned long long size = std::strtoull(sizeText.c_str(), &end, 16);
    if (end == sizeText.c_str() || (*end != '\0' && *end != ';')) return false;
    pending.erase(0, eol + 2);
    if (size == 0) return true;  // trailers are of no interest
    while (pending.size() < size + 2) {
      if (!ReadMore(tcp, pending, isClosed)) return false;
    }
    if (pending.compare(size, 2, "\r\n") != 0 || !sink.Put(pending.data(), size)) return false;
    pending.erase(0, size + 2);
  }
}

bool Fetch(const HttpUrl& url, int fd, const DownloadProgress& progress, uint64_t maxBytes) {
  TcpClient tcp;
  tcp.SetRemote(url.host, url.port);
  if (tcp.Open(kConnectMs) != 0) return false;
  const std::string request = "GET " + url.target + " HTTP/1.1\r\nHost: " + url.host + ":" + std::to_string(url.port) +
                              "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
  if (tcp.Send(request.data(), request.size()) != static_cast<long>(request.size())) return false;
  std::string data;
  size_t headEnd;
  bool isClosed = false;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxHeadBytes || !ReadMore(tcp, data, isClosed)) return false;
  }
  const std::string head = Lower(data.substr(0, headEnd));
  data.erase(0, headEnd + 4);
  const size_t sp = head.find(' ');
  if (head.compare(0, 5, "http/") != 0 || sp == std::string::npos || head.compare(sp + 1, 3, "200") != 0) {
    std::fprintf(stderr, "%s%s answered: %s\n", kLogPrefix, url.target.c_str(),
                 head.substr(0, head.find("\r\n")).c_str());
    return false;
  }
  BodySink sink(fd, maxBytes, progress);
  if (head.find("\r\ntransfer-encoding: chunked") != std::string::npos) return ReadChunked(tcp, data, sink);
  const size_t lengthAt = head.find("\r\ncontent-length:");
  if (lengthAt != std::string::npos) {
    const unsigned long long length = std::strtoull(head.c_str() + lengthAt + 17, nullptr, 10);
    if (length > maxBytes) return false;
    for (;;) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(data.size(), length - sink.Received()));
      if (!sink.Put(data.data(), take)) return false;
      data.erase(0, take);
      if (sink.Received() == length) return true;
      if (!ReadMore(tcp, data, isClosed)) return false;  // cut short
    }
  }
  // Neither length nor chunks: the body ends with the connection.
  for (;;) {
    if (!sink.Put(data.data(), data.size())) return false;
    data.clear();
    if (!ReadMore(tcp, data, isClosed)) return isClosed;
  }
}

}  // namespace

bool ParseHttpUrl(const std::string& url, HttpUrl& parsed) {
  const std::string scheme = "http://";
  if (Lower(url.substr(0, scheme.size())) != scheme) return false;
  const size_t hostAt = scheme.size();
  const size_t slash = url.find('/', hostAt);
  const std::string authority = url.substr(hostAt, slash == std::string::npos ? std::string::npos : slash - hostAt);
  parsed.target = slash == std::string::npos ? "/" : url.substr(slash);
  const size_t colon = authority.rfind(':');
  parsed.host = authority.substr(0, colon);
  parsed.port = 80;
  if (colon != std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    parsed.port = std::atoi(port.c_str());
  }
  return !parsed.host.empty() && parsed.port > 0 && parsed.port <= 65535 &&
         parsed.target.find_first_of(" \r\n") == std::string::npos;
}

bool DownloadFile(const std::string& url, const std::string& targetPath, const DownloadProgress& progress,
                  uint64_t maxBytes) {
  HttpUrl parsed;
  if (!ParseHttpUrl(url, parsed)) return false;
  const std::string temp = targetPath + ".download";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "%scannot write %s: %s\n", kLogPrefix, temp.c_str(), std::strerror(errno));
    return false;
  }
  bool isOk = Fetch(parsed, fd, progress, maxBytes);
  isOk = isOk && ::fsync(fd) == 0;
  isOk = ::close(fd) == 0 && isOk;
  if (isOk && ::rename(temp.c_str(), targetPath.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace desk
