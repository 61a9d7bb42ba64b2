#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The byte and hex converters of the tax-server client.
namespace desk {

// Size of every working buffer of one exchange: request, answer and body.
constexpr size_t kExchangeBufferBytes = 70001;

// Text = the first N bytes of Buffer; never more than the buffer holds, nor
// more than kExchangeBufferBytes.
void BytesToStr(std::string_view Buffer, size_t N, std::string& Text);

// Hex = the first N bytes of Text as upper-case hex, two digits a byte; a
// Text shorter than N gives the hex of all its bytes.
void BytesToHex(std::string_view Text, size_t N, std::string& Hex);

// Bytes = every two hex digits (either case) as one byte. 0 on success; -1
// for an odd length or a pair that is not hex, Bytes then left as it was.
int HexToBytes(std::string_view Hex, std::string& Bytes);

}  // namespace desk
