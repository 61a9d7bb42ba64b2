#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/TextRules.h"

namespace base::text {

// Byte strings travel between the layers as upper-case hex text, two digits a
// byte, most significant first.
std::string BytesToHex(std::string_view bytes);
std::string BytesToHex(const uint8_t* bytes, size_t count);
// Strict: false for an odd length or a non-hex digit; `out` is then unchanged.
bool HexToBytes(std::string_view hex, std::string& out);
// Lenient: a trailing odd digit is dropped and non-hex digits count as 0.
std::string HexToBytesLoose(std::string_view hex);

namespace detail {
struct NibbleTable {
  int8_t value[256];
  constexpr NibbleTable() : value() {
    for (int i = 0; i < 256; ++i) value[i] = -1;
    for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) {
      value['A' + i] = static_cast<int8_t>(10 + i);
      value['a' + i] = static_cast<int8_t>(10 + i);
    }
  }
};
inline constexpr NibbleTable kNibbles;
}  // namespace detail

// -1 for a non-hex digit. Inline: framing runs it over every payload digit.
inline int HexDigitValue(char c) { return detail::kNibbles.value[static_cast<uint8_t>(c)]; }
inline bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }
std::string UInt16Hex(uint16_t value);            // four upper-case digits
std::string UIntHex(uint64_t value, int digits);  // `digits` upper-case digits, high ones cut
std::string ToUpperAscii(std::string_view text);

// Trims blanks and control characters from both ends, then fills with `fill`
// once per missing byte on the right ("R") or the left ("L"). A trimmed text
// of `width` bytes or more comes back whole. Any other side: the first
// `width` bytes of the untrimmed text.
std::string PadStr(std::string_view text, std::string_view fill, std::string_view side, int width);

// Each character c becomes "0" c, so decimal digits become one byte each;
// fewer than ten characters are led by "00" once per missing character.
std::string DigitsToByteHex(std::string_view text);

// Hex pairs to bytes with every NUL byte dropped. -3 for an empty text or an
// odd length, 2 for a non-hex digit, else 0. The hex text counts up to its
// first NUL character.
int HexTextToStr(std::string_view hex, std::string& text);

// The first n bytes of `text` as 2n upper-case hex digits; missing bytes are
// written as 00.
std::string StrToHexN(std::string_view text, size_t n);

// 0 when the text (up to its first NUL) is decimal digits only, 2 when it is
// empty, -1 otherwise.
int CheckDigitText(std::string_view text);

}  // namespace base::text
