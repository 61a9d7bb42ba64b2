/*
 * Turns values into the fixed-width hex digits of a request and reads them back out of an answer.
 * The field functions each produce one field; those that can refuse a value return false and leave
 * the output as it was. AnswerReader walks an answer from front to back: its reads take their
 * digits through Take, which moves one shared position, so they must follow the order of the
 * layout. The first failure clears m_ok and later reads then yield zero or empty, so a caller may
 * read several fields and check once.
 */
#include "commands/FieldCodec.h"

#include <cmath>
#include <cstdio>

#include "text/HexText.h"

using base::time::DateDigits;
using base::time::DecodeTime;
using base::time::EncodeDate;
using base::time::EncodeDateTime;

namespace k7cmd {

std::string TextField(std::string_view value, size_t widthBytes) {
  return base::text::StrToHexN(base::text::PadStr(value, " ", "R", static_cast<int>(widthBytes)), widthBytes);
}

bool ParseInt(std::string_view text, int64_t& value) {
  std::string t = base::text::TrimBlanks(text);
  if (t.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (t[0] == '-' || t[0] == '+') {
    negative = t[0] == '-';
    i = 1;
  }
  if (i == t.size()) return false;
  uint64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(t[i] - '0');
    if (v > (1ull << 62)) return false;
  }
  value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

bool NumberField(uint64_t value, size_t widthBytes, std::string& hex) {
  // The width is tested first because shifting a 64-bit value by 64 is undefined. In one byte 255
  // passes, while 256 >> 8 leaves 1 and is refused.
  if (widthBytes < 8 && value >> (8 * widthBytes) != 0) return false;
  hex = base::text::UIntHex(value, static_cast<int>(widthBytes * 2));
  return true;
}

bool NumberField(std::string_view decimalText, size_t widthBytes, std::string& hex) {
  int64_t v = 0;
  if (!ParseInt(decimalText, v) || v < 0) return false;
  return NumberField(static_cast<uint64_t>(v), widthBytes, hex);
}

// Stricter than NumberField on text, which would take "+5". The number travels in binary: "25" in
// one byte becomes 19 hex, where DigitField would send 25.
bool DecimalField(std::string_view digitText, size_t widthBytes, std::string& hex) {
  std::string trimmed = base::text::TrimBlanks(digitText);
  if (trimmed.empty()) return false;
  for (char c : trimmed) {
    if (c < '0' || c > '9') return false;
  }
  return NumberField(trimmed, widthBytes, hex);
}

bool DigitField(std::string_view digitText, size_t digits, std::string& hex) {
  if (digitText.size() != digits || base::text::CheckDigitText(digitText) != 0) return false;
  hex = std::string(digitText);
  return true;
}

// The upper bound is exclusive so that times during the last day still pass.
bool IsWireDate(TDateTime value) {
  // 1 January of the year 1 and the last second of 9999, in days from 1899-12-30.
  return std::isfinite(value) && value >= -693593.0 && value < 2958466.0;
}

std::string DateField(TDateTime value) { return DateDigits(value); }

std::string DateTimeField(TDateTime value) {
  int hour, minute, second;
  DecodeTime(value, hour, minute, second);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", hour, minute, second);
  return DateDigits(value) + buf;
}

bool InvCodeField(std::string_view code, std::string& hex) {
  return DigitField(base::text::PadStr(code, "0", "L", 20), 20, hex);
}

// An empty payload passes.
bool IsHexPayload(std::string_view hex) {
  if (hex.size() % 2 != 0) return false;
  for (char c : hex) {
    if (!base::text::IsHexDigit(c)) return false;
  }
  return true;
}

// Gives the longest prefix that fits without splitting a character. With width 3 and two
// double-byte characters, the second would end at byte 4, so the result is 2.
size_t GbkFitBytes(std::string_view gbk, size_t widthBytes) {
  size_t pos = 0;
  while (pos < gbk.size()) {
    auto lead = static_cast<uint8_t>(gbk[pos]);
    // A lead byte 0x81..0xFE opens a double-byte character; a lone one at
    // the end counts as one byte.
    size_t charBytes = (lead >= 0x81 && lead <= 0xFE && pos + 1 < gbk.size()) ? 2 : 1;
    if (pos + charBytes > widthBytes) break;
    pos += charBytes;
  }
  return pos;
}

std::string WholeTextField(std::string_view value, size_t widthBytes) {
  std::string trimmed = base::text::TrimBlanks(value);
  trimmed.resize(GbkFitBytes(trimmed, widthBytes));
  // The cut above never leaves more than widthBytes, so this subtraction cannot wrap.
  trimmed.append(widthBytes - trimmed.size(), ' ');
  return base::text::BytesToHex(trimmed);
}

bool SignedField(int64_t value, size_t widthBytes, std::string& hex) {
  if (widthBytes == 0 || widthBytes > 8) return false;
  if (widthBytes < 8) {
    // Two's complement range: one byte holds -128 to 127. Eight bytes hold any int64_t, so they
    // skip the check.
    int64_t limit = int64_t{1} << (8 * widthBytes - 1);
    if (value < -limit || value >= limit) return false;
  }
  hex = base::text::UIntHex(static_cast<uint64_t>(value), static_cast<int>(widthBytes * 2));
  return true;
}

bool AnswerReader::Take(size_t widthBytes, std::string_view& digits) {
  // Comparing against what is left avoids reading past the end; a refused read leaves the position
  // where it was.
  if (!m_ok || m_hex.size() - m_pos < widthBytes * 2) {
    m_ok = false;
    return false;
  }
  digits = m_hex.substr(m_pos, widthBytes * 2);
  m_pos += widthBytes * 2;
  return true;
}

// Big-endian: "0102" gives 258. A failure also gives 0, so only Ok() tells it from a real zero.
uint64_t AnswerReader::Number(size_t widthBytes) {
  std::string_view digits;
  if (!Take(widthBytes, digits)) return 0;
  uint64_t v = 0;
  for (char c : digits) {
    int n = base::text::HexDigitValue(c);
    if (n < 0) {
      m_ok = false;
      return 0;
    }
    v = v << 4 | static_cast<uint64_t>(n);
  }
  return v;
}

std::string AnswerReader::Text(size_t widthBytes) {
  std::string_view digits;
  if (!Take(widthBytes, digits)) return {};
  std::string text;
  if (widthBytes == 0) return text;
  if (base::text::HexTextToStr(digits, text) != 0) {
    // Kept apart from m_ok so that callers can report undecodable text differently from a short
    // answer.
    m_textFailed = true;
    m_ok = false;
    return {};
  }
  return text;
}

std::string AnswerReader::Hex(size_t widthBytes) {
  std::string_view digits;
  if (!Take(widthBytes, digits)) return {};
  return std::string(digits);
}

TDateTime AnswerReader::BcdDate() {
  std::string_view d;
  if (!Take(4, d)) return 0;
  // Must come before std::stoi, which throws when it finds no digits.
  if (base::text::CheckDigitText(d) != 0) {
    m_ok = false;
    return 0;
  }
  auto num = [&](size_t pos, size_t len) { return std::stoi(std::string(d.substr(pos, len))); };
  TDateTime out = 0;
  if (!EncodeDate(num(0, 4), num(4, 2), num(6, 2), out)) m_ok = false;
  return out;
}

TDateTime AnswerReader::BcdDateTime() {
  std::string_view d;
  if (!Take(7, d)) return 0;
  if (base::text::CheckDigitText(d) != 0) {
    m_ok = false;
    return 0;
  }
  auto num = [&](size_t pos, size_t len) { return std::stoi(std::string(d.substr(pos, len))); };
  TDateTime out = 0;
  if (!EncodeDateTime(num(0, 4), num(4, 2), num(6, 2), num(8, 2), num(10, 2), num(12, 2), out)) m_ok = false;
  return out;
}

// Only peeks: neither the position nor m_ok changes. It wants a whole 4-byte date left, though it
// looks at the year alone.
bool AnswerReader::NextDateIsZeroYear() const {
  if (!m_ok || m_hex.size() - m_pos < 8) return false;
  std::string_view year = m_hex.substr(m_pos, 4);
  return base::text::CheckDigitText(year) == 0 && year == "0000";
}

TDateTime AnswerReader::BcdClock() {
  std::string_view d;
  if (!Take(5, d)) return 0;
  if (base::text::CheckDigitText(d) != 0) {
    m_ok = false;
    return 0;
  }
  auto num = [&](size_t pos) { return std::stoi(std::string(d.substr(pos, 2))); };
  TDateTime out = 0;
  // Two-digit years count from 2000 and seconds are zero: 2403151230 is 15 March 2024, 12:30:00.
  if (!EncodeDateTime(2000 + num(0), num(2), num(4), num(6), num(8), 0, out)) m_ok = false;
  return out;
}

// Skipping past the end fails the reader just as a read would.
void AnswerReader::Skip(size_t widthBytes) {
  std::string_view d;
  Take(widthBytes, d);
}

}  // namespace k7cmd
