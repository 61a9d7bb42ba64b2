#pragma once

#include <string>
#include <string_view>

namespace base::text {

// --- Texts in GBK: a double-byte character is a lead byte 0x81-0xFE and a
// trail byte 0x40-0xFE (not 0x7F); lengths and positions count bytes.

// True when the text ends on a character boundary, that is when cutting right
// after it splits no double-byte character.
bool IsWholeDBCS(std::string_view Text);

// Moves the first Count bytes of S into Head, one byte more when the cut
// would split a double-byte character, so Head never ends inside a
// character; Head may then hold Count + 1 bytes.
void TakeHeadDBCS(int Count, std::string& S, std::string& Head);
void TakeHeadDBCS2(std::string& S, int Count, std::string& Head);
// The same, one byte fewer instead of more: Head never exceeds Count bytes.
// For fixed-width fields and columns, which a longer head would overrun.
void TakeHeadWithin(int Count, std::string& S, std::string& Head);

// --- Text files from outside (batch, catalogue and buyer imports).

// The largest text file an import reads.
constexpr size_t kMaxTextImportBytes = 16u << 20;

// Why `bytes` is no GBK text an import may store, as a message (GBK); empty
// when it is one. A UTF-8 byte-order mark is refused outright, and the first
// line that holds a byte sequence GBK does not have, or a NUL, is named.
std::string GbkTextFault(std::string_view bytes);

// Reads a text file for an import: at most kMaxTextImportBytes, GBK text
// only. False with the message (GBK, naming the file) when it cannot be used.
bool ReadGbkTextFile(const std::string& path, std::string& bytes, std::string& faultGbk);

}  // namespace base::text
