#pragma once

#include <string>
#include <string_view>

// The text rules every layer shares. Texts are GBK bytes: the trims remove
// bytes up to 0x20 only, and a trail byte is never below 0x40, so no
// character is ever cut.
namespace base::text {

// Blanks and control characters (every byte up to 0x20) off both ends: the
// rule for record fields and values read from files.
std::string TrimBlanks(std::string_view text);
// Spaces only off both ends, or off the right end: the rule of the entry and
// preview forms, where a tab or a line break belongs to the text.
std::string TrimSpaces(std::string_view text);
std::string TrimRightSpaces(std::string_view text);
// Spaces and tabs off both ends: the rule for numbers typed into grids.
std::string TrimSpacesAndTabs(std::string_view text);

// True for a text of decimal digits only; false for an empty one.
bool IsAllDigits(std::string_view text);
// Decimal digits only, at most 18 of them: a number that fits any 64-bit
// integer, signed or not, so that converting it never throws.
bool IsDigitNumber(std::string_view text);

// The whole text as a decimal integer with an optional minus sign; false
// for anything else (blanks included) or a value beyond the type.
bool ParseWholeNumber(std::string_view text, long long& value);
// The same with spaces around the number allowed, as settings and grid
// cells hold them.
bool ParseSpacedNumber(std::string_view text, long long& value);

// The last twelve bytes of a text, or the whole of a shorter one: invoice
// codes and machine numbers are stored longer and shown and compared by
// their last twelve digits.
std::string LastTwelve(std::string_view text);

}  // namespace base::text
