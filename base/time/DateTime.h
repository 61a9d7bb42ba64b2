#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Date-time values as the records carry them: days since 30 December 1899,
// the time of day as the fraction.
using TDateTime = double;

namespace base::time {

bool IsValidDate(int year, int month, int day);
// false for an impossible date or time; `out` is then unchanged.
bool EncodeDate(int year, int month, int day, TDateTime& out);
bool EncodeDateTime(int year, int month, int day, int hour, int minute, int second, TDateTime& out);
// The one rule by which a value becomes whole seconds, for every date and
// time the library writes or reads: the seconds since 30 December 1899,
// rounded down (a time is never sent as the next second).
int64_t WholeSeconds(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second);

// "yyyy/mm/dd", the library's date form; "yyyymmdd" for the wire.
std::string DateText(TDateTime value);
std::string DateDigits(TDateTime value);
// "yyyy/mm/dd" (single-digit month and day allowed) back to a date.
bool ParseDateText(std::string_view text, TDateTime& out);

// The collector's packed issue time: a 32-bit number with the year in bits
// 31-20, month 19-16, day 15-11, hour 10-6 and minute 5-0; the seconds come
// apart. false for a time that does not exist.
bool DecodePackedDateTime(uint32_t packed, int second, TDateTime& out);

// Today's local date, time 0.
TDateTime TodayLocal();

}  // namespace base::time
