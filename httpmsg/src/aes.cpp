/*
 * Wraps the message codec in C functions that turn its strings and optionals into caller-owned
 * buffers and integer codes. Pointers are checked first, the codec then runs inside Guarded, and
 * CopyOut delivers any text. A failed copy takes precedence over the codec's own result, so a
 * caller never gets a length or status for text it did not receive.
 */
#include "aes.h"

#include <cstring>
#include <exception>
#include <string>

#include "HttpCodec.h"

namespace {

// GetContentLen passes the codec's code through unchanged, so both constants must stay equal.
static_assert(httpmsg::kContentLenBadChunkSize == AES_ERR_CHUNK_SIZE, "one code for a bad chunk size");

bool HasOut(const char* out, size_t cap) { return out != nullptr && cap > 0; }

// Copies a result into the caller's buffer, or empties the buffer when the
// result and its NUL do not fit.
int32_t CopyOut(const std::string& text, char* out, size_t cap) {
  // The NUL needs a byte of its own: a 5-byte text fits only from cap 6. The second test keeps the
  // callers' casts of the size to int32_t in range.
  if (text.size() >= cap || text.size() > static_cast<size_t>(INT32_MAX)) {
    // Needs cap of at least 1, which HasOut has established before any call.
    out[0] = '\0';
    return AES_ERR_BUFFER_TOO_SMALL;
  }
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return 0;
}

// No exception may cross the C boundary: whatever escapes the codec (only
// allocation failure can) becomes a code.
template <typename F>
int32_t Guarded(F&& body) {
  try {
    return body();
  } catch (...) {
    return AES_ERR_INTERNAL;
  }
}

}  // namespace

extern "C" {

int32_t GetHttpHead(const char* Host, int32_t Port, const char* Path, int32_t ContentLength, const char* Cookie,
                    char* Out, size_t OutCap) {
  if (!Host || !Path || !Cookie || !HasOut(Out, OutCap)) return AES_ERR_BAD_ARGUMENT;
  return Guarded([&]() -> int32_t {
    std::optional<std::string> head = httpmsg::BuildHttpHead(Host, Port, Path, ContentLength, Cookie);
    // No head means that some line, its CR LF included, reached 1000 bytes.
    if (!head) {
      Out[0] = '\0';
      return AES_ERR_BAD_ARGUMENT;
    }
    int32_t rc = CopyOut(*head, Out, OutCap);
    return rc != 0 ? rc : static_cast<int32_t>(head->size());
  });
}

int32_t GetStatus(const char* Answer, char* Out, size_t OutCap) {
  if (!Answer || !HasOut(Out, OutCap)) return AES_ERR_BAD_ARGUMENT;
  return Guarded([&]() -> int32_t {
    std::string text;
    int status = httpmsg::ReadStatus(Answer, text);
    int32_t rc = CopyOut(text, Out, OutCap);
    return rc != 0 ? rc : status;
  });
}

int32_t GetContentLen(const char* Answer) {
  if (!Answer) return AES_ERR_BAD_ARGUMENT;
  return Guarded([&]() -> int32_t { return httpmsg::ReadContentLen(Answer); });
}

int32_t GetSessionIdFromCookie(const char* Answer, char* Out, size_t OutCap) {
  if (!Answer || !HasOut(Out, OutCap)) return AES_ERR_BAD_ARGUMENT;
  return Guarded([&]() -> int32_t {
    std::string id;
    int32_t length = httpmsg::ReadSessionId(Answer, id);
    // When no id is found the codec has emptied id, so Out becomes an empty text and -1 is
    // answered.
    int32_t rc = CopyOut(id, Out, OutCap);
    return rc != 0 ? rc : length;
  });
}

int32_t GetData(const char* Answer, char* Out, size_t OutCap) {
  if (!Answer || !HasOut(Out, OutCap)) return AES_ERR_BAD_ARGUMENT;
  return Guarded([&]() -> int32_t {
    std::string body;
    int status = httpmsg::ReadData(Answer, body);
    // Copied before the status is looked at, because on failure body may carry the status text the
    // caller is to see.
    int32_t rc = CopyOut(body, Out, OutCap);
    if (rc != 0) return rc;
    return status != 0 ? 1 : static_cast<int32_t>(body.size());
  });
}

int32_t test(void) { return 1; }

}  // extern "C"
