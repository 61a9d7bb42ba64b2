/*
 * Trims texts and reads decimal numbers from them. The trims share one loop and differ in which
 * bytes they drop and whether the left end is touched. The number readers accept a text only as a
 * whole, never just its leading digits.
 */
#include "text/TextRules.h"

#include <algorithm>
#include <charconv>

namespace base::text {

namespace {

// The test receives unsigned bytes: as signed values, GBK bytes from 0x80 up would be negative and
// pass c <= ' ' as blanks.
template <typename IsTrimmed>
std::string TrimBy(std::string_view text, IsTrimmed isTrimmed, bool isLeftToo) {
  size_t begin = 0;
  size_t end = text.size();
  while (isLeftToo && begin < end && isTrimmed(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && isTrimmed(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
  return TrimBy(
      text, [](unsigned char c) { return c <= ' '; }, true);
}

std::string TrimSpaces(std::string_view text) {
  return TrimBy(
      text, [](unsigned char c) { return c == ' '; }, true);
}

std::string TrimRightSpaces(std::string_view text) {
  return TrimBy(
      text, [](unsigned char c) { return c == ' '; }, false);
}

std::string TrimSpacesAndTabs(std::string_view text) {
  return TrimBy(
      text, [](unsigned char c) { return c == ' ' || c == '\t'; }, true);
}

bool IsAllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Leading zeros count towards the 18 characters.
bool IsDigitNumber(std::string_view text) { return text.size() <= 18 && IsAllDigits(text); }

bool ParseWholeNumber(std::string_view text, long long& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first foreign character, so the end is compared too. For "12a" the
  // result is false, yet value already holds 12.
  return ec == std::errc() && end == text.data() + text.size();
}

// The trimmed copy is a temporary that lives until the parse returns, long enough for the view of
// it.
bool ParseSpacedNumber(std::string_view text, long long& value) { return ParseWholeNumber(TrimSpaces(text), value); }

std::string LastTwelve(std::string_view text) {
  return std::string(text.size() > 12 ? text.substr(text.size() - 12) : text);
}

}  // namespace base::text
