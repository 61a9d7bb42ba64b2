#pragma once

// Field encodings of the collector's payloads and answers, all in hex text:
//   text field of W bytes   trimmed, blank-filled on the right to W, cut at W
//   number field of W bytes big-endian, 2W hex digits
//   digit field             decimal digits placed as they are (packed BCD)
//   date field              "YYYYMMDD" as four BCD bytes; with "hhmmss" seven
// Commands describe their answers as a list of fields read in order through
// AnswerReader, so no command slices hex text by hand.

#include <cstdint>
#include <string>
#include <string_view>

#include "time/DateTime.h"

namespace k7cmd {

// ---- encoding: each answers false when the value cannot form the field ----

std::string TextField(std::string_view value, size_t widthBytes);
// A decimal text (blanks around it allowed) that fits `widthBytes`.
bool NumberField(std::string_view decimalText, size_t widthBytes, std::string& hex);
bool NumberField(uint64_t value, size_t widthBytes, std::string& hex);
// Decimal digits only (blanks around them allowed, no sign), fitting `widthBytes`.
bool DecimalField(std::string_view digitText, size_t widthBytes, std::string& hex);
// Exactly `digits` decimal digits.
bool DigitField(std::string_view digitText, size_t digits, std::string& hex);
// A date the wire can carry: a finite value within the years 1 to 9999.
bool IsWireDate(TDateTime value);
std::string DateField(TDateTime value);      // YYYYMMDD
std::string DateTimeField(TDateTime value);  // YYYYMMDDhhmmss
// An invoice (roll) code: filled on the left with "0" to 20 decimal digits,
// ten BCD bytes. A longer code or one with other characters forms no field.
bool InvCodeField(std::string_view code, std::string& hex);
// A hex argument passed on unchanged: an even number of hex digits.
bool IsHexPayload(std::string_view hex);

// A text field that never splits a double-byte GBK character: trimmed, cut
// to the last whole character within `widthBytes`, then blank-filled.
std::string WholeTextField(std::string_view value, size_t widthBytes);
// How many leading bytes of a GBK text fit `widthBytes` without splitting a
// double-byte character.
size_t GbkFitBytes(std::string_view gbk, size_t widthBytes);
// A signed number in two's complement over `widthBytes` (1..8); false when
// it does not fit.
bool SignedField(int64_t value, size_t widthBytes, std::string& hex);

// Parses a whole decimal text (optional sign, blanks trimmed).
bool ParseInt(std::string_view text, int64_t& value);

// ---- decoding ----

// Reads fields one after another from an answer's data (hex text). The first
// field that does not fit or does not convert marks the reader failed; later
// reads then answer empty values, and Ok() tells the caller.
class AnswerReader {
 public:
  explicit AnswerReader(std::string_view dataHex) : m_hex(dataHex) {}

  // The next `widthBytes` bytes as a big-endian number.
  uint64_t Number(size_t widthBytes);
  std::string NumberText(size_t widthBytes) { return std::to_string(Number(widthBytes)); }
  // The next `widthBytes` bytes as text, NUL bytes dropped.
  std::string Text(size_t widthBytes);
  // The next `widthBytes` bytes as their hex digits.
  std::string Hex(size_t widthBytes);
  // The next four BCD bytes YYYYMMDD; seven with hhmmss.
  TDateTime BcdDate();
  TDateTime BcdDateTime();
  // The next five BCD bytes YYMMDDhhmm, the collector's clock: always in the
  // years 2000-2099, seconds 0.
  TDateTime BcdClock();
  void Skip(size_t widthBytes);

  bool Ok() const { return m_ok; }
  bool TextFailed() const { return m_textFailed; }
  size_t BytesLeft() const { return (m_hex.size() - m_pos) / 2; }
  // Four BCD bytes whose year digits read 0: the collector's "no date".
  bool NextDateIsZeroYear() const;

 private:
  bool Take(size_t widthBytes, std::string_view& digits);

  std::string_view m_hex;
  size_t m_pos = 0;
  bool m_ok = true;
  bool m_textFailed = false;
};

}  // namespace k7cmd
