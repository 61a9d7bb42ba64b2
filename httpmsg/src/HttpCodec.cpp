#include "HttpCodec.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "text/Gbk.h"
#include "text/HexText.h"

namespace httpmsg {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kEndOfHead = "\r\n\r\n";
constexpr std::string_view kSuccess = "200 OK";
constexpr std::string_view kContentLength = "Content-Length:";
// No body this codec reads is anywhere near this long; a larger announced
// length is not a number it takes.
constexpr size_t kWholeBodyMaxBytes = 1u << 30;

// The head is everything before the empty line; an answer without one is all
// head, which is how a truncated answer has to be read.
std::string_view HeadOf(std::string_view answer) {
  size_t end = answer.find(kEndOfHead);
  return end == std::string_view::npos ? answer : answer.substr(0, end);
}

// The first line of the answer, or nothing when no line break ends it.
std::optional<std::string_view> StatusLine(std::string_view answer) {
  size_t eol = answer.find(kCrLf);
  if (eol == std::string_view::npos) return std::nullopt;
  return answer.substr(0, eol);
}

// Success is decided by the status line alone: a body that quotes "200 OK"
// must not turn an error answer into a success.
bool IsSuccess(std::string_view answer, std::string* after) {
  std::optional<std::string_view> line = StatusLine(answer);
  if (!line || line->substr(0, 5) != "HTTP/") return false;
  size_t blank = line->find(' ');
  if (blank == std::string_view::npos) return false;
  std::string_view rest = line->substr(blank + 1);
  if (rest.substr(0, kSuccess.size()) != kSuccess) return false;
  if (after) *after = std::string(rest.substr(kSuccess.size()));
  return true;
}

std::optional<std::string> HeaderValue(std::string_view answer, std::string_view name) {
  std::string value;
  std::string_view head = HeadOf(answer);
  size_t at = head.find(name);
  if (at == std::string_view::npos) return std::nullopt;
  // The line break after the value may be the first one of the empty line, so
  // look in the whole answer from the header on.
  if (FindBetween(answer.substr(at), name, kCrLf, value) != 0) return std::nullopt;
  return value;
}

// Leading blanks skipped, digits until the first other character, none gives
// 0; a value beyond the 32-bit range is held at its top.
int32_t ReadDecimal(std::string_view value) {
  value = value.substr(0, kValueAreaBytes - 1);
  size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  int64_t n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    n = n * 10 + (value[i] - '0');
    if (n > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(n);
}

bool ReadHex(std::string_view digits, size_t& value) {
  if (digits.empty() || digits.size() > 2 * sizeof(size_t)) return false;
  value = 0;
  for (char c : digits) {
    int d = base::text::HexDigitValue(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<size_t>(d);
  }
  return true;
}

// The chunk size of a size line: hex digits, optionally followed by blanks or
// a ";" extension that carries nothing we use.
bool ChunkSize(std::string_view line, size_t& size) {
  size_t end = line.find_first_of("; \t");
  return ReadHex(line.substr(0, end), size);
}

// Joins the data of every chunk. A last chunk cut short by the end of the
// answer, or a missing last-chunk line, keeps what arrived.
int DecodeChunked(std::string_view body, std::string& out) {
  size_t pos = 0;
  bool isFirst = true;
  while (pos < body.size()) {
    size_t eol = body.find(kCrLf, pos);
    if (eol == std::string_view::npos) {
      if (isFirst) return 1;
      break;
    }
    size_t size = 0;
    if (!ChunkSize(body.substr(pos, eol - pos), size)) return 1;
    if (size == 0) break;
    size_t dataStart = eol + kCrLf.size();
    size_t take = std::min(size, body.size() - dataStart);
    out.append(body.substr(dataStart, take));
    pos = dataStart + take;
    if (pos >= body.size()) break;
    if (body.substr(pos, kCrLf.size()) != kCrLf) return 1;
    pos += kCrLf.size();
    isFirst = false;
  }
  return 0;
}

// Strict chunked decoding: every chunk joined, whole once the zero-size
// chunk's line and the empty line after any trailer lines have arrived.
BodyState DecodeChunkedWhole(std::string_view raw, std::string& out) {
  size_t pos = 0;
  for (;;) {
    size_t eol = raw.find(kCrLf, pos);
    if (eol == std::string_view::npos) return BodyState::Incomplete;
    size_t size = 0;
    if (!ChunkSize(raw.substr(pos, eol - pos), size)) return BodyState::Malformed;
    pos = eol + kCrLf.size();
    if (size == 0) break;
    if (size > raw.size() - pos) return BodyState::Incomplete;
    out.append(raw.substr(pos, size));
    pos += size;
    if (raw.size() - pos < kCrLf.size()) return BodyState::Incomplete;
    if (raw.substr(pos, kCrLf.size()) != kCrLf) return BodyState::Malformed;
    pos += kCrLf.size();
  }
  // Trailer lines, if any, end with an empty line.
  for (;;) {
    size_t eol = raw.find(kCrLf, pos);
    if (eol == std::string_view::npos) return BodyState::Incomplete;
    if (eol == pos) return BodyState::Complete;
    pos = eol + kCrLf.size();
  }
}

}  // namespace

int FindBetween(std::string_view text, std::string_view start, std::string_view end, std::string& out, int n) {
  out.clear();
  if (n < 1 || start.empty()) return 1;
  size_t from = 0;
  size_t at = std::string_view::npos;
  for (int i = 0; i < n; ++i) {
    at = text.find(start, from);
    if (at == std::string_view::npos) return 1;
    from = at + start.size();
  }
  std::string_view work = text.substr(from, kWorkAreaBytes - 1);
  size_t stop = work.find(end);
  if (stop == std::string_view::npos) return 1;
  out = std::string(work.substr(0, stop));
  return 0;
}

std::optional<std::string> BuildHttpHead(std::string_view host, int32_t port, std::string_view path,
                                         int32_t contentLength, std::string_view cookie) {
  std::string head;
  auto add = [&head](std::string line) {
    line += kCrLf;
    if (line.size() >= kLineAreaBytes) return false;
    head += line;
    return true;
  };
  const std::string h(host);
  bool fits = add("POST http://" + h + ":" + std::to_string(port) + std::string(path) + " HTTP/1.1") &&
              add("Accept: */*") && add("Accept-Language: zh-cn") && add("Referer: http://" + h) &&
              add("Content-Type: application/x-www-form-urlencoded") && add("Accept-Encoding: gzip, deflate") &&
              add("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)") &&
              add("Host: " + h) && add("Content-Length: " + std::to_string(contentLength)) &&
              add("Connection: Keep-Alive") && add("Cookie:" + std::string(cookie)) && add("Cache-Control: no-cache");
  if (!fits) return std::nullopt;
  head += kCrLf;
  return head;
}

int ReadStatus(std::string_view answer, std::string& text) {
  text.clear();
  if (answer.empty()) {
    text = base::text::Gbk("没有收到数据！");
    return 1;
  }
  if (IsSuccess(answer, &text)) return 0;
  std::optional<std::string_view> line = StatusLine(answer);
  if (line && line->substr(0, 5) == "HTTP/") {
    size_t blank = line->find(' ');
    if (blank != std::string_view::npos) text = std::string(line->substr(blank));
  }
  return 1;
}

int32_t ReadContentLen(std::string_view answer) {
  if (!IsSuccess(answer, nullptr)) return kContentLenNoSuccess;
  if (std::optional<std::string> value = HeaderValue(answer, kContentLength)) return ReadDecimal(*value);
  size_t end = answer.find(kEndOfHead);
  if (end == std::string_view::npos) return kContentLenNoHead;
  std::string_view digits = answer.substr(end + kEndOfHead.size(), 4);
  digits = digits.substr(0, digits.find_first_of("\r\n"));
  size_t size = 0;
  if (!ReadHex(digits, size)) return kContentLenBadChunkSize;
  return static_cast<int32_t>(size);
}

int32_t ReadSessionId(std::string_view answer, std::string& id) {
  if (FindBetween(answer, "JSESSIONID=", ";", id) != 0) return -1;
  return static_cast<int32_t>(id.size());
}

int ReadData(std::string_view answer, std::string& body) {
  if (ReadStatus(answer, body) != 0) return 1;
  body.clear();
  size_t end = answer.find(kEndOfHead);
  if (end == std::string_view::npos) return 1;
  std::string_view raw = answer.substr(end + kEndOfHead.size());
  if (raw.empty()) return 0;
  if (HeaderValue(answer, kContentLength)) {
    body = std::string(raw);
    return 0;
  }
  if (DecodeChunked(raw, body) != 0) {
    body.clear();
    return 1;
  }
  return 0;
}

BodyState ReadWholeBody(std::string_view answer, std::string& body) {
  body.clear();
  size_t end = answer.find(kEndOfHead);
  if (end == std::string_view::npos) return BodyState::NoHead;
  std::string_view raw = answer.substr(end + kEndOfHead.size());
  if (std::optional<std::string> value = HeaderValue(answer, kContentLength)) {
    std::string_view digits = *value;
    digits.remove_prefix(std::min(digits.find_first_not_of(' '), digits.size()));
    digits = digits.substr(0, digits.find_last_not_of(" \t") + 1);
    size_t length = 0;
    bool isNumber = !digits.empty();
    for (char c : digits) {
      if (c < '0' || c > '9' || length > kWholeBodyMaxBytes) {
        isNumber = false;
        break;
      }
      length = length * 10 + static_cast<size_t>(c - '0');
    }
    if (!isNumber || length > kWholeBodyMaxBytes) return BodyState::Malformed;
    if (raw.size() < length) return BodyState::Incomplete;
    body = std::string(raw.substr(0, length));
    return BodyState::Complete;
  }
  BodyState state = DecodeChunkedWhole(raw, body);
  if (state != BodyState::Complete) body.clear();
  return state;
}

}  // namespace httpmsg
