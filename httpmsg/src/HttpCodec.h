#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The pure message codec behind the exports: it only reads and builds texts,
// so it is tested with literal answers alone.
namespace httpmsg {

// One formatted head line must stay below this many bytes.
constexpr size_t kLineAreaBytes = 1000;
// FindBetween looks for the end text within this many bytes (less one) after
// the start text; an end text further away counts as not found.
constexpr size_t kWorkAreaBytes = 20000;
// The Content-Length value is read from at most this many bytes (less one).
constexpr size_t kValueAreaBytes = 100;

constexpr int kContentLenNoSuccess = -1;
constexpr int kContentLenNoHead = -2;
constexpr int kContentLenBadChunkSize = -3;

// Empties `out`; finds the n-th `start` in `text` (each search resumes right
// after the previous match) and copies into `out` what stands between it and
// the first `end` after it. 0 on success, 1 when `start` occurs fewer than n
// times or `end` is not found.
int FindBetween(std::string_view text, std::string_view start, std::string_view end, std::string& out, int n = 1);

// The POST head, or nothing when one formatted line would not fit its area.
std::optional<std::string> BuildHttpHead(std::string_view host, int32_t port, std::string_view path,
                                         int32_t contentLength, std::string_view cookie);

// 0 when the status line reads "200 OK" (text = what follows it on the line),
// 1 otherwise (text = the status line after its version, or the no-data text).
int ReadStatus(std::string_view answer, std::string& text);

// The announced body length, or one of the kContentLen codes.
int32_t ReadContentLen(std::string_view answer);

// The length of the session id (text between "JSESSIONID=" and ";"), or -1.
int32_t ReadSessionId(std::string_view answer, std::string& id);

// 0 with the decoded body, or 1 with `body` holding the status text (or empty)
// on failure.
int ReadData(std::string_view answer, std::string& body);

// How far an answer received so far carries its body, read as HTTP/1.1 does:
// a Content-Length body is whole at its length, a chunked one (any answer
// without Content-Length) at its last, zero-size chunk and the empty line
// after it.
enum class BodyState {
  NoHead,      // the empty line that ends the head has not arrived
  Incomplete,  // more is due
  Complete,    // `body` holds the whole body, chunks joined
  Malformed,   // a size line or a chunk's end that cannot be read
};
BodyState ReadWholeBody(std::string_view answer, std::string& body);

}  // namespace httpmsg
