/*
 * Converts between calendar dates, day counts with a time fraction, and the text and packed forms.
 * Encoding checks the fields, counts the days and shifts them to the 1899 epoch. Decoding goes
 * through WholeSeconds for both date and time, so the two halves of one value are taken from the
 * same second and cannot disagree at midnight.
 */
#include "time/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace base::time {
namespace {

// Days from 0001-01-01 (proleptic Gregorian) for a civil date.
long DaysFromCivil(int y, int m, int d) {
  // January and February count as the end of the year before, which puts the leap day last in the
  // year.
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  // Months run from March as 0, and the formula gives the days before each: for April, (153 * 1 +
  // 2) / 5 = 31.
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  // Division truncates towards zero, so a negative day count is shifted first to round down to its
  // 400-year era of 146097 days.
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long yy = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Undoes the March start: January and February belong to the next calendar year.
  y = static_cast<int>(yy + (m <= 2));
}

// This is -25569, so subtracting it moves a 1970 day count up to the 1899 epoch.
const long kEpochOffset = DaysFromCivil(1899, 12, 30);

}  // namespace

bool IsValidDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // 2000 is a leap year, 1900 is not.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int max = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= max;
}

bool EncodeDate(int year, int month, int day, TDateTime& out) {
  if (!IsValidDate(year, month, day)) return false;
  out = static_cast<double>(DaysFromCivil(year, month, day) - kEpochOffset);
  return true;
}

bool EncodeDateTime(int year, int month, int day, int hour, int minute, int second, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  TDateTime date;
  if (!EncodeDate(year, month, day, date)) return false;
  // The fraction is added forwards even before the epoch: 18:00 on 29 December 1899 is -1 + 0.75 =
  // -0.25.
  out = date + (hour * 3600 + minute * 60 + second) / 86400.0;
  return true;
}

int64_t WholeSeconds(TDateTime value) {
  // A value built from whole seconds may fall a hair short of them in
  // floating point; the slack is far below a millisecond, so a clock
  // reading is never moved into its next second.
  constexpr double kSlackSeconds = 1e-5;
  return static_cast<int64_t>(std::floor(value * 86400.0 + kSlackSeconds));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t secs = WholeSeconds(value);
  // Rounds down for negative values too: -0.25 is -21600 seconds and gives day -1, where plain
  // division would give day 0.
  int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  CivilFromDays(static_cast<long>(days) + kEpochOffset, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second) {
  int64_t secs = WholeSeconds(value) % 86400;
  // The remainder of a negative value is negative: -21600 + 86400 = 64800, which is 18:00.
  if (secs < 0) secs += 86400;
  hour = static_cast<int>(secs / 3600);
  minute = static_cast<int>(secs / 60 % 60);
  second = static_cast<int>(secs % 60);
}

std::string DateText(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y, m, d);
  return buf;
}

std::string DateDigits(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

bool ParseDateText(std::string_view text, TDateTime& out) {
  int parts[3] = {0, 0, 0};
  int index = 0;
  int digits = 0;
  for (char c : text) {
    if (c == '/') {
      // Refuses an empty part, as in "2024//5", and a third slash, which would index past parts.
      if (digits == 0 || ++index > 2) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      parts[index] = parts[index] * 10 + (c - '0');
      // The limit of four digits a part also keeps the product above far from overflow.
      if (++digits > 4) return false;
    } else {
      return false;
    }
  }
  if (index != 2 || digits == 0) return false;
  return EncodeDate(parts[0], parts[1], parts[2], out);
}

bool DecodePackedDateTime(uint32_t packed, int second, TDateTime& out) {
  int year = static_cast<int>(packed >> 20);
  int month = static_cast<int>(packed >> 16 & 0x0F);
  int day = static_cast<int>(packed >> 11 & 0x1F);
  int hour = static_cast<int>(packed >> 6 & 0x1F);
  int minute = static_cast<int>(packed & 0x3F);
  // The bit fields can hold more than a calendar does, such as month 15 or minute 63, and the
  // encoder refuses those. 0x7E837A9E unpacks to 2024-03-15 10:30.
  return EncodeDateTime(year, month, day, hour, minute, second, out);
}

TDateTime TodayLocal() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  TDateTime out = 0;
  // tm_year counts from 1900 and tm_mon from 0.
  EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, out);
  return out;
}

}  // namespace base::time
