/*
 * Thin wrappers over string views and the shared hex routines; only BytesToStr caps its length.
 */
#include "taxserver/ServerHex.h"

#include <algorithm>

#include "text/HexText.h"

namespace desk {

void BytesToStr(std::string_view Buffer, size_t N, std::string& Text) {
  // substr also stops at Buffer's end, so N may exceed it.
  Text.assign(Buffer.substr(0, std::min(N, kExchangeBufferBytes)));
}

void BytesToHex(std::string_view Text, size_t N, std::string& Hex) { Hex = base::text::BytesToHex(Text.substr(0, N)); }

int HexToBytes(std::string_view Hex, std::string& Bytes) { return base::text::HexToBytes(Hex, Bytes) ? 0 : -1; }

}  // namespace desk
