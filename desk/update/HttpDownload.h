#pragma once

#include <cstddef>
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
// No download, however steadily the bytes come, holds the login longer: a
// server that trickles a byte now and then never reaches the idle limit.
constexpr int kDownloadTotalMs = 10 * 60 * 1000;

struct HttpUrl {
  std::string host;
  int port = 80;
  std::string target;  // path and query, "/" at least
};

// "http://host[:port][/path]"; false for anything else.
bool ParseHttpUrl(const std::string& url, HttpUrl& parsed);

struct DownloadLimits {
  uint64_t maxBytes = kMaxDownloadBytes;  // the body, counted as it arrives
  int idleMs = kDownloadIdleMs;           // the longest silence
  int totalMs = kDownloadTotalMs;         // the whole download, head to last byte
};

// Why a download failed.
enum class DownloadFailure {
  None,
  BadUrl,         // the address is no "http://" address
  CannotWrite,    // the temporary file could not be made or written
  CannotConnect,  // no connection, or the request could not be sent
  Refused,        // an answer other than "200"
  Damaged,        // a head, chunk size or chunk end not as HTTP frames them
  TooLarge,       // the body would pass the limit
  Silent,         // nothing arrived for the idle time
  Late,           // the whole download took longer than its time
  Cut,            // the connection ended before the body was whole
  Internal,       // a fault of this program while downloading
};

struct DownloadReport {
  DownloadFailure failure = DownloadFailure::None;
  uint64_t bodyBytes = 0;         // body bytes written to the temporary file
  size_t largestBufferBytes = 0;  // the most received bytes held in memory at once
};

// True when the answer was "200", its body complete (by Content-Length, by
// chunks, or by the end of the connection when it announced neither) and
// renamed over `targetPath`. On any failure the connection and the
// temporary file are closed and the temporary file removed; nothing is
// thrown.
bool DownloadFile(const std::string& url, const std::string& targetPath, const DownloadProgress& progress,
                  uint64_t maxBytes = kMaxDownloadBytes);
bool DownloadFile(const std::string& url, const std::string& targetPath, const DownloadProgress& progress,
                  const DownloadLimits& limits, DownloadReport& report);

// A short English name of the failure for the log.
const char* DownloadFailureName(DownloadFailure failure);

}  // namespace desk
