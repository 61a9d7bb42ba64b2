/*
 * Converts between raw bytes and hex text, and pads or checks short digit fields. Hex input is
 * read through HexDigitValue, whose -1 for a foreign character becomes a refusal in the strict
 * conversion and a zero in the loose one. HexTextToStr builds on the strict conversion, StrToHexN
 * on BytesToHex.
 */
#include "text/HexText.h"

namespace base::text {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Returns a view into the caller's characters, so it must not outlive them.
std::string_view UpToNul(std::string_view text) {
  size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

}  // namespace

std::string BytesToHex(const uint8_t* bytes, size_t count) {
  std::string hex(count * 2, '0');
  for (size_t i = 0; i < count; ++i) {
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return hex;
}

std::string BytesToHex(std::string_view bytes) {
  return BytesToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool HexToBytes(std::string_view hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  std::string bytes(hex.size() / 2, '\0');
  int bad = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    int hi = HexDigitValue(hex[2 * i]);
    int lo = HexDigitValue(hex[2 * i + 1]);
    bad |= hi | lo;  // any -1 sets the sign bit
    bytes[i] = static_cast<char>((hi << 4) | (lo & 0x0F));
  }
  if (bad < 0) return false;
  // The result is built apart and moved in last, so hex may even view the characters of out.
  out = std::move(bytes);
  return true;
}

std::string HexToBytesLoose(std::string_view hex) {
  std::string bytes(hex.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    int hi = HexDigitValue(hex[2 * i]);
    int lo = HexDigitValue(hex[2 * i + 1]);
    // A bad digit is zeroed on its own and its partner kept: "G5" becomes 0x05.
    bytes[i] = static_cast<char>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
  }
  return bytes;
}

std::string UInt16Hex(uint16_t value) { return UIntHex(value, 4); }

std::string UIntHex(uint64_t value, int digits) {
  // digits must not be negative, as the cast would turn it into a huge length. With 4 digits,
  // 0x12345 comes out as "2345".
  std::string hex(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    hex[static_cast<size_t>(i)] = kDigits[value & 0x0F];
    value >>= 4;
  }
  return hex;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string PadStr(std::string_view text, std::string_view fill, std::string_view side, int width) {
  if (side != "R" && side != "L") {
    return std::string(text.substr(0, width < 0 ? 0 : static_cast<size_t>(width)));
  }
  std::string trimmed = TrimBlanks(text);
  if (width <= 0 || trimmed.size() >= static_cast<size_t>(width)) return trimmed;
  std::string padding;
  // The loop counts missing bytes, not the length of fill: "7" at width 3 takes two fills, so "0"
  // on the left gives "007" and a two-byte fill gives five bytes.
  for (size_t i = trimmed.size(); i < static_cast<size_t>(width); ++i) padding += fill;
  return side == "R" ? trimmed + padding : padding + trimmed;
}

std::string DigitsToByteHex(std::string_view text) {
  std::string hex;
  // "12" gets eight "00" and then "0102", ten bytes in hex. Longer texts are not cut, and the
  // characters are copied unchecked.
  for (size_t i = text.size(); i < 10; ++i) hex += "00";
  for (char c : text) {
    hex += '0';
    hex += c;
  }
  return hex;
}

int HexTextToStr(std::string_view hex, std::string& text) {
  std::string_view digits = UpToNul(hex);
  // The length is judged after the cut at the NUL. Both error returns leave text unchanged.
  if (digits.empty() || digits.size() % 2 != 0) return -3;
  std::string bytes;
  if (!HexToBytes(digits, bytes)) return 2;
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // "410042" gives the bytes 41 00 42 and so the text "AB".
    if (c != '\0') out += c;
  }
  text = std::move(out);
  return 0;
}

std::string StrToHexN(std::string_view text, size_t n) {
  std::string hex = BytesToHex(text.substr(0, n < text.size() ? n : text.size()));
  // The comparison keeps the unsigned subtraction from wrapping when text is longer than n. "A"
  // with n = 3 gives "410000".
  hex.append((n > text.size() ? n - text.size() : 0) * 2, '0');
  return hex;
}

int CheckDigitText(std::string_view text) {
  std::string_view digits = UpToNul(text);
  if (digits.empty()) return 2;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
  }
  return 0;
}

}  // namespace base::text
