#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The byte and hex converters of the tax-server client.
namespace desk {

// Size of the working buffers of one exchange's answer: answer and body.
constexpr size_t kExchangeBufferBytes = 70001;
// Size of the request buffer (HTTP head and frame). A summary declaration
// carries a day record for every day of its period, so a period of a year
// and more is several times the answer's size; a request beyond this is
// not sent.
constexpr size_t kRequestBufferBytes = 4 * 1024 * 1024;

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
