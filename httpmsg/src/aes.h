#pragma once

// Exports of the HTTP message library. Every text is a NUL-terminated byte
// buffer owned by the caller; every output buffer comes with its capacity in
// bytes (the terminating NUL included) and is always NUL-terminated when the
// capacity is at least 1. An answer that does not fit gives
// AES_ERR_BUFFER_TOO_SMALL and leaves the buffer empty; nothing is ever
// written past the capacity.

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define AES_EXPORT __attribute__((visibility("default")))
#else
#define AES_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Status codes beyond the ones each export documents. The buffer and argument
// codes lie well below the small negative values the exports answer for
// "not found", so a caller can tell the two apart.
#define AES_ERR_CHUNK_SIZE (-3)         // GetContentLen: chunk size is not hexadecimal
#define AES_ERR_BUFFER_TOO_SMALL (-20)  // the result does not fit into the output buffer
#define AES_ERR_BAD_ARGUMENT (-21)      // a null pointer, or a head line of 1000 bytes or more
#define AES_ERR_INTERNAL (-22)          // the library itself failed (out of memory)

// Writes the POST head for the tax server into Out. Port and ContentLength
// are written in decimal as given; Cookie follows "Cookie:" with no blank
// (empty gives the line "Cookie:"). Answers the head's length in bytes (the
// closing empty line included), AES_ERR_BAD_ARGUMENT or
// AES_ERR_BUFFER_TOO_SMALL.
AES_EXPORT int32_t GetHttpHead(const char* Host, int32_t Port, const char* Path, int32_t ContentLength,
                               const char* Cookie, char* Out, size_t OutCap);

// Answers 0 when the answer's status line says "200 OK" (Out then holds what
// follows "200 OK" on that line, normally nothing), 1 otherwise (Out holds the
// status line after "HTTP/1.1", empty when there is none, or the no-data text
// for an empty answer); or AES_ERR_BAD_ARGUMENT / AES_ERR_BUFFER_TOO_SMALL.
AES_EXPORT int32_t GetStatus(const char* Answer, char* Out, size_t OutCap);

// Answers the body length announced by the Content-Length header, or for a
// chunked answer the size of its first chunk (at most four hex digits are
// read). -1: the status line is not "200 OK"; -2: no Content-Length and no
// end of head; AES_ERR_CHUNK_SIZE: the chunk size is not hexadecimal;
// AES_ERR_BAD_ARGUMENT for a null Answer.
AES_EXPORT int32_t GetContentLen(const char* Answer);

// Out receives the text between "JSESSIONID=" and the next ";". Answers its
// length (0 for an empty id), -1 when either is missing, or
// AES_ERR_BAD_ARGUMENT / AES_ERR_BUFFER_TOO_SMALL.
AES_EXPORT int32_t GetSessionIdFromCookie(const char* Answer, char* Out, size_t OutCap);

// Out receives the body as HTTP delivers it: the whole body after a
// Content-Length head, the data of every chunk (without the size lines) of a
// chunked one. Answers the body's length, 1 on failure (status not "200 OK",
// with Out holding the status text; no end of head; a broken chunk size
// line), or AES_ERR_BAD_ARGUMENT / AES_ERR_BUFFER_TOO_SMALL. A body of one
// byte also answers 1: callers tell it from a failure by Out.
AES_EXPORT int32_t GetData(const char* Answer, char* Out, size_t OutCap);

// Answers 1; lets a caller check that the library loaded.
AES_EXPORT int32_t test(void);

#ifdef __cplusplus
}
#endif
