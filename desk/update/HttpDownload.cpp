/*
 * Downloads one http address into a file and replaces the target only after the body has been read
 * to its end, written and synced. Download parses the address, creates a temporary file beside the
 * target, has Fetch fill it and renames it. Fetch sends one GET and reads the answer through
 * Incoming; ReadHead finds out how the body is framed, and the bytes then go through BodySink into
 * TempFile. The steps share one DownloadReport: reading and writing steps note their failure there
 * and return false, which the callers pass up to DownloadFile.
 */
#include "update/HttpDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "taxserver/TcpClient.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {
namespace {

constexpr char kLogPrefix[] = "download: ";
constexpr int kConnectMs = 5000;
constexpr size_t kMaxHeadBytes = 16 * 1024;
// A chunk's size line: the size, its extensions and the line end.
constexpr size_t kMaxSizeLineBytes = 256;
constexpr size_t kReadBytes = 16 * 1024;

using Clock = std::chrono::steady_clock;

// Changes ASCII letters only, whatever the locale, so that the scheme, the status line and header
// names can be compared without regard to case.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// value * base + digit, unless that passes `limit`.
bool Accumulate(uint64_t& value, unsigned base, unsigned digit, uint64_t limit) {
  // Tested by division so that the product cannot overflow. With limit 100, base 10 and value 10,
  // digit 0 gives 100 / 10 = 10 and passes, while digit 1 gives 99 / 10 = 9 and is refused. The
  // first test keeps limit - digit from wrapping below zero.
  if (digit > limit || value > (limit - digit) / base) return false;
  value = value * base + digit;
  return true;
}

// The connection's bytes through one buffer of fixed size, read only when
// the last were used: a chunk is never held whole. Every wait is bounded by
// the idle time and by what is left of the whole download's time.
class Incoming {
 public:
  // The total time starts here. Fetch builds this object after connecting and sending the request,
  // so those two steps are not counted in it.
  Incoming(TcpClient& tcp, const DownloadLimits& limits, DownloadReport& report)
      : m_tcp(tcp),
        m_limits(limits),
        m_report(report),
        m_deadline(Clock::now() + std::chrono::milliseconds(limits.totalMs)) {}

  // The unread bytes lie between m_at and m_end. The pointer must not be used after a More() that
  // refills the buffer.
  const char* Data() const { return m_buffer + m_at; }
  size_t Size() const { return m_end - m_at; }
  void Consume(size_t n) { m_at += std::min(n, Size()); }
  bool IsClosed() const { return m_isClosed; }

  // Refills the buffer once it is used up. False with the failure noted
  // when nothing more can come; a close by the peer is noted as Cut and
  // leaves IsClosed() true.
  bool More() {
    // Unread bytes count as success without a look at the socket or the clock, so callers may call
    // this before each piece they take.
    if (Size() > 0) return true;
    m_at = m_end = 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
    if (left <= 0) return Fail(DownloadFailure::Late);
    const int waitMs = static_cast<int>(std::min<long long>(m_limits.idleMs, left));
    const int ready = m_tcp.WaitReadable(waitMs);
    // The length of the wait tells which limit ran out. With idleMs 5000 and 2000 ms left, the
    // wait is 2000 and its end is Late; with 9000 ms left it is 5000 and its end is Silent.
    if (ready == 0) return Fail(waitMs < m_limits.idleMs ? DownloadFailure::Late : DownloadFailure::Silent);
    if (ready < 0) return Fail(DownloadFailure::Cut);
    const long n = m_tcp.Read(m_buffer, sizeof m_buffer);
    if (n <= 0) {
      // Zero bytes is an orderly close, a negative count a read error. Fetch relies on the
      // difference when a body has no stated length.
      m_isClosed = n == 0;
      return Fail(DownloadFailure::Cut);
    }
    m_end = static_cast<size_t>(n);
    m_report.largestBufferBytes = std::max(m_report.largestBufferBytes, m_end);
    return true;
  }

  bool Fail(DownloadFailure failure) {
    m_report.failure = failure;
    return false;
  }

  // Notes text held besides the buffer (the head, a size line).
  void Holding(size_t bytes) { m_report.largestBufferBytes = std::max(m_report.largestBufferBytes, bytes + Size()); }

 private:
  TcpClient& m_tcp;
  const DownloadLimits& m_limits;
  DownloadReport& m_report;
  Clock::time_point m_deadline;
  char m_buffer[kReadBytes];
  size_t m_at = 0;
  size_t m_end = 0;
  bool m_isClosed = false;
};

// Reads up to and including the next CRLF into `line` (without it); a line
// longer than `maxBytes` is a damaged answer.
bool ReadLine(Incoming& in, std::string& line, size_t maxBytes) {
  line.clear();
  for (;;) {
    if (!in.More()) return false;
    const char* data = in.Data();
    const size_t size = in.Size();
    const char* lf = static_cast<const char*>(std::memchr(data, '\n', size));
    const size_t take = lf ? static_cast<size_t>(lf - data) + 1 : size;
    // Tested before the append and with the line end counted, so the line never grows past
    // maxBytes even when it arrives in many pieces. A limit of 2 therefore admits nothing but a
    // bare CRLF, which ReadChunked uses after each chunk.
    if (line.size() + take > maxBytes) return in.Fail(DownloadFailure::Damaged);
    line.append(data, take);
    in.Consume(take);
    in.Holding(line.size());
    if (lf) break;
  }
  // A line feed without a carriage return before it is refused. The size test comes first because
  // a lone line feed has no character before it to look at.
  if (line.size() < 2 || line[line.size() - 2] != '\r') return in.Fail(DownloadFailure::Damaged);
  line.resize(line.size() - 2);
  return true;
}

// The temporary file the body is written into, closed on every way out and
// removed unless it took the target's name.
class TempFile {
 public:
  explicit TempFile(std::string path) : m_path(std::move(path)) {}
  ~TempFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_isCreated && !m_isKept) ::unlink(m_path.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Create() {
    ::unlink(m_path.c_str());
    // O_EXCL makes the open fail if the name exists again after the unlink, so the body goes into
    // a newly made file and never into a leftover or through a link.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0) {
      std::fprintf(stderr, "%scannot write %s: %s\n", kLogPrefix, m_path.c_str(), std::strerror(errno));
      return false;
    }
    // From here on the destructor removes the file. After a failed open it must not, since the
    // name would belong to something else.
    m_isCreated = true;
    return true;
  }

  bool Write(const char* data, size_t n) {
    size_t done = 0;
    while (done < n) {
      // write may take fewer bytes than it was given, so the loop goes on from where it stopped.
      const ssize_t w = ::write(m_fd, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += static_cast<size_t>(w);
    }
    return true;
  }

  bool FinishAs(const std::string& target) {
    // Synced before the rename, so that a crash cannot leave the target's name on data that never
    // reached the disk. The result is only kept for now because the descriptor must be closed
    // either way.
    const bool isSynced = ::fsync(m_fd) == 0;
    const int fd = m_fd;
    // Given up before close is called, so the destructor cannot close the same number a second
    // time, even when close reports an error.
    m_fd = -1;
    if (::close(fd) != 0 || !isSynced) return false;
    // Replaces an existing target in one step, so a reader finds either the old file or the new
    // one. This needs both names on one file system, which holds because Download only adds a
    // suffix to the target path.
    if (::rename(m_path.c_str(), target.c_str()) != 0) return false;
    m_isKept = true;
    return true;
  }

 private:
  std::string m_path;
  int m_fd = -1;
  bool m_isCreated = false;
  bool m_isKept = false;
};

// The body's bytes go straight to the temporary file, each counted against
// the limit before it is written.
class BodySink {
 public:
  BodySink(TempFile& file, uint64_t maxBytes, const DownloadProgress& progress, DownloadReport& report)
      : m_file(file), m_max(maxBytes), m_progress(progress), m_report(report) {}

  bool Put(const char* data, size_t n) {
    // With a limit of 100 and 90 bytes received, 10 more are taken and 11 are refused whole,
    // before a byte of them is written. This also keeps Left() from wrapping below zero.
    if (n > Left()) return Fail(DownloadFailure::TooLarge);
    if (!m_file.Write(data, n)) return Fail(DownloadFailure::CannotWrite);
    m_report.bodyBytes += n;
    // Gets the running total, not the size of this piece, and runs on the downloading thread
    // between reads. An empty callback is skipped.
    if (m_progress) m_progress(m_report.bodyBytes);
    return true;
  }
  uint64_t Received() const { return m_report.bodyBytes; }
  uint64_t Left() const { return m_max - m_report.bodyBytes; }
  bool Fail(DownloadFailure failure) {
    m_report.failure = failure;
    return false;
  }

 private:
  TempFile& m_file;
  uint64_t m_max;
  const DownloadProgress& m_progress;
  DownloadReport& m_report;
};

// Hands the next `count` bytes of the connection to the sink.
bool Pass(Incoming& in, BodySink& sink, uint64_t count) {
  // A count of zero succeeds without reading, so an answer with length 0 yields an empty file and
  // no wait.
  while (count > 0) {
    if (!in.More()) return false;
    // Bytes beyond count stay in the buffer, where ReadChunked finds the chunk's line end and the
    // next size line.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(count, in.Size()));
    if (!sink.Put(in.Data(), take)) return false;
    in.Consume(take);
    count -= take;
  }
  return true;
}

// A chunk's size line: hexadecimal digits, then optional blanks and
// extensions after ";". No sign, no prefix, nothing else. A size that would
// pass `left` stops the parse, so no line can overflow it.
bool ParseChunkSize(const std::string& line, uint64_t left, uint64_t& size, DownloadFailure& failure) {
  size = 0;
  size_t at = 0;
  for (; at < line.size(); ++at) {
    const int digit = base::text::HexDigitValue(line[at]);
    if (digit < 0) break;
    // "1a3;x" runs through 1, 1 * 16 + 10 = 26 and 26 * 16 + 3 = 419, then stops at the semicolon.
    if (!Accumulate(size, 16, static_cast<unsigned>(digit), left)) {
      failure = DownloadFailure::TooLarge;
      return false;
    }
  }
  // No digit at all, as in an empty line, must not pass as size 0, since that would end the body
  // as if it were complete.
  if (at == 0) {
    failure = DownloadFailure::Damaged;
    return false;
  }
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at < line.size() && line[at] != ';') {
    failure = DownloadFailure::Damaged;
    return false;
  }
  return true;
}

bool ReadChunked(Incoming& in, BodySink& sink) {
  std::string line;
  for (;;) {
    if (!ReadLine(in, line, kMaxSizeLineBytes)) return false;
    uint64_t size = 0;
    DownloadFailure failure = DownloadFailure::None;
    // The ceiling is what the sink can still take, so a chunk that is too large is refused by its
    // size line, before its data are read.
    if (!ParseChunkSize(line, sink.Left(), size, failure)) return in.Fail(failure);
    if (size == 0) return true;  // trailers are of no interest
    if (!Pass(in, sink, size)) return false;
    // The chunk's data end with CRLF and nothing else.
    if (!ReadLine(in, line, 2) || !line.empty()) return in.Fail(DownloadFailure::Damaged);
  }
}

// Content-Length: decimal digits only, within the limit.
bool ParseLength(const std::string& text, uint64_t limit, uint64_t& length, DownloadFailure& failure) {
  length = 0;
  if (text.empty()) {
    failure = DownloadFailure::Damaged;
    return false;
  }
  for (char c : text) {
    if (c < '0' || c > '9') {
      failure = DownloadFailure::Damaged;
      return false;
    }
    // A length equal to the limit still passes. Signs, blanks inside the number and lists of
    // values have already failed as Damaged.
    if (!Accumulate(length, 10, static_cast<unsigned>(c - '0'), limit)) {
      failure = DownloadFailure::TooLarge;
      return false;
    }
  }
  return true;
}

// The status line and the header fields that frame the body.
struct Head {
  // Kept as received for the log; the comparison below uses a lowered copy.
  std::string statusLine;
  bool isOk = false;
  bool isChunked = false;
  bool hasLength = false;
  // Kept as text and parsed only when the length decides the body's end, so a malformed length
  // does not matter in a chunked answer.
  std::string lengthText;
};

bool ReadHead(Incoming& in, Head& head) {
  std::string line;
  if (!ReadLine(in, line, kMaxHeadBytes)) return false;
  head.statusLine = line;
  const std::string status = Lower(line);
  const size_t sp = status.find(' ');
  // In "HTTP/1.0 200 OK" the first space is at 8 and the code is compared from 9. Any other code,
  // a redirect included, leaves isOk false and Fetch reports Refused.
  head.isOk = status.compare(0, 5, "http/") == 0 && sp != std::string::npos && status.compare(sp + 1, 3, "200") == 0;
  size_t headBytes = line.size();
  for (;;) {
    // All header lines share one budget: each may use only what the lines before it left of
    // kMaxHeadBytes. When nothing is left the next line is Damaged, so an endless head cannot hold
    // the download.
    if (!ReadLine(in, line, kMaxHeadBytes - std::min(headBytes, kMaxHeadBytes))) return false;
    // The empty line ends the head. Body bytes that came with it remain in the buffer for the body
    // readers.
    if (line.empty()) return true;
    headBytes += line.size() + 2;
    // The first colon divides name from value, so later colons stay in the value.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return in.Fail(DownloadFailure::Damaged);
    const std::string name = Lower(base::text::TrimSpacesAndTabs(line.substr(0, colon)));
    const std::string value = Lower(base::text::TrimSpacesAndTabs(line.substr(colon + 1)));
    if (name == "transfer-encoding") {
      // The last coding decides how the body ends.
      head.isChunked = value.size() >= 7 && value.compare(value.size() - 7, 7, "chunked") == 0;
    } else if (name == "content-length") {
      // A repeated length is accepted if it says the same; two different ones leave the body's end
      // undecided.
      if (head.hasLength && head.lengthText != value) return in.Fail(DownloadFailure::Damaged);
      head.hasLength = true;
      head.lengthText = value;
    }
  }
}

bool Fetch(const HttpUrl& url, TempFile& file, const DownloadProgress& progress, const DownloadLimits& limits,
           DownloadReport& report) {
  TcpClient tcp;
  tcp.SetRemote(url.host, url.port);
  // Connecting gets at most kConnectMs, less when the whole download has less, and at least 1 ms:
  // a totalMs of 2000 gives 2000, a totalMs of 0 gives 1.
  if (tcp.Open(std::min(kConnectMs, std::max(limits.totalMs, 1))) != 0) {
    report.failure = DownloadFailure::CannotConnect;
    return false;
  }
  // Connection: close asks the server to hang up after its answer, which the body without length
  // or chunks needs to find its end.
  const std::string request = "GET " + url.target + " HTTP/1.1\r\nHost: " + url.host + ":" + std::to_string(url.port) +
                              "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
  if (tcp.Send(request.data(), request.size()) != static_cast<long>(request.size())) {
    report.failure = DownloadFailure::CannotConnect;
    return false;
  }
  Incoming in(tcp, limits, report);
  Head head;
  if (!ReadHead(in, head)) return false;
  if (!head.isOk) {
    std::fprintf(stderr, "%s%s answered: %s\n", kLogPrefix, url.target.c_str(), head.statusLine.c_str());
    return in.Fail(DownloadFailure::Refused);
  }
  BodySink sink(file, limits.maxBytes, progress, report);
  // Chunks are tried first, so a length sent along with them is ignored.
  if (head.isChunked) return ReadChunked(in, sink);
  if (head.hasLength) {
    uint64_t length = 0;
    DownloadFailure failure = DownloadFailure::None;
    if (!ParseLength(head.lengthText, limits.maxBytes, length, failure)) return in.Fail(failure);
    return Pass(in, sink, length);
  }
  // Neither length nor chunks: the body ends with the connection.
  for (;;) {
    if (!in.More()) {
      if (!in.IsClosed()) return false;
      // More() has noted the peer's close as Cut, but for this kind of body it is the regular end,
      // so the note is cleared. A time-out or read error leaves IsClosed() false and stays a
      // failure.
      report.failure = DownloadFailure::None;
      return true;
    }
    if (!sink.Put(in.Data(), in.Size())) return false;
    in.Consume(in.Size());
  }
}

bool Download(const std::string& url, const std::string& targetPath, const DownloadProgress& progress,
              const DownloadLimits& limits, DownloadReport& report) {
  HttpUrl parsed;
  if (!ParseHttpUrl(url, parsed)) {
    report.failure = DownloadFailure::BadUrl;
    return false;
  }
  // Made before connecting, so a folder that cannot be written to is reported without any network
  // traffic. Each return below that comes before a successful rename removes the file through the
  // destructor.
  TempFile file(targetPath + ".download");
  if (!file.Create()) {
    report.failure = DownloadFailure::CannotWrite;
    return false;
  }
  if (!Fetch(parsed, file, progress, limits, report)) return false;
  if (!file.FinishAs(targetPath)) {
    report.failure = DownloadFailure::CannotWrite;
    return false;
  }
  return true;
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
  // Without a colon the count is npos, which takes the whole authority as the host.
  parsed.host = authority.substr(0, colon);
  parsed.port = 80;
  if (colon != std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    // At most five digits keeps atoi within an int; the range up to 65535 is tested at the end.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    parsed.port = std::atoi(port.c_str());
  }
  // The target goes into the request line as it stands, so a blank or line break in it would split
  // that line and is refused.
  return !parsed.host.empty() && parsed.port > 0 && parsed.port <= 65535 &&
         parsed.target.find_first_of(" \r\n") == std::string::npos;
}

// Callers of this form get only success or failure; the reason goes to stderr and the report is
// dropped.
bool DownloadFile(const std::string& url, const std::string& targetPath, const DownloadProgress& progress,
                  uint64_t maxBytes) {
  DownloadLimits limits;
  limits.maxBytes = maxBytes;
  DownloadReport report;
  return DownloadFile(url, targetPath, progress, limits, report);
}

bool DownloadFile(const std::string& url, const std::string& targetPath, const DownloadProgress& progress,
                  const DownloadLimits& limits, DownloadReport& report) {
  // BodySink counts on from bodyBytes, so a report used before would otherwise take its old count
  // off the new limit.
  report = {};
  bool isOk = false;
  try {
    isOk = Download(url, targetPath, progress, limits, report);
  } catch (const std::exception& e) {
    // Whatever went wrong in here is this download's failure, not the login's.
    std::fprintf(stderr, "%sinternal error: %s\n", kLogPrefix, e.what());
    report.failure = DownloadFailure::Internal;
  } catch (...) {
    report.failure = DownloadFailure::Internal;
  }
  // Gives a failed download a reason even if no step noted one, so a caller never sees false
  // together with None.
  if (!isOk && report.failure == DownloadFailure::None) report.failure = DownloadFailure::Internal;
  if (!isOk) {
    std::fprintf(stderr, "%s%s failed: %s after %llu bytes\n", kLogPrefix, targetPath.c_str(),
                 DownloadFailureName(report.failure), static_cast<unsigned long long>(report.bodyBytes));
  }
  return isOk;
}

const char* DownloadFailureName(DownloadFailure failure) {
  switch (failure) {
    case DownloadFailure::None:
      return "none";
    case DownloadFailure::BadUrl:
      return "not an http address";
    case DownloadFailure::CannotWrite:
      return "cannot write the file";
    case DownloadFailure::CannotConnect:
      return "no connection";
    case DownloadFailure::Refused:
      return "refused by the server";
    case DownloadFailure::Damaged:
      return "damaged answer";
    case DownloadFailure::TooLarge:
      return "larger than the limit";
    case DownloadFailure::Silent:
      return "server silent";
    case DownloadFailure::Late:
      return "out of time";
    case DownloadFailure::Cut:
      return "connection cut";
    case DownloadFailure::Internal:
      return "internal error";
  }
  // Reached only by a value that matches none of the cases above.
  return "internal error";
}

}  // namespace desk
