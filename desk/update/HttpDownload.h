#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Fetches one file from the tax server's download service with a plain HTTP
// GET. The body lands under a temporary name beside the target and replaces
// the target only when it arrived whole, so a cut or refused download leaves
// the file that was there.
namespace desk {

// Called with the bytes received so far.
using DownloadProgress = std::function<void(uint64_t received)>;

// Nothing larger than this is taken from the server.
constexpr uint64_t kMaxDownloadBytes = 256ull * 1024 * 1024;
// A server that sends nothing for this long has given up.
constexpr int kDownloadIdleMs = 30000;

struct HttpUrl {
  std::string host;
  int port = 80;
  std::string target;  // path and query, "/" at least
};

// "http://host[:port][/path]"; false for anything else.
bool ParseHttpUrl(const std::string& url, HttpUrl& parsed);

// True when the answer was "200", its body complete (by Content-Length, by
// chunks, or by the end of the connection when it announced neither) and
// renamed over `targetPath`.
bool DownloadFile(const std::string& url, const std::string& targetPath, const DownloadProgress& progress,
                  uint64_t maxBytes = kMaxDownloadBytes);

}  // namespace desk
