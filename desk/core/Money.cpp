/*
 * Converts money and exact decimals between text, whole fen, scaled integers and Chinese amount
 * words. The parsers trim the text, split off the sign and work on the written digits, so no
 * binary fraction enters; only RoundHalfUp and YuanToFen take a double. Products and quotients go
 * through __int128 and RoundedQuotient, which puts every half away from zero in one place. The
 * functions share no mutable state, and input that cannot be converted comes back as nullopt
 * rather than as a substitute amount.
 */
#include "core/Money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/SessionState.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {
namespace {

// Amount words are assembled in UTF-8, where a search for "零零" can only
// match whole characters, and turned into GBK once at the end.
const char* const kDigitChars[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};

// Changes one occurrence only; a caller that wants no match left repeats the call until Contains
// is false.
void ReplaceFirst(std::string& s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The unit after the digit at place k, counted from 1 at the right; r holds the words already
// built for the lower places. Places 6 to 8 add 万 only if no lower place brought it: 120000 gives
// 壹拾贰万 from the 2 at place 5, while 100000 has a zero there and takes 拾万 at place 6. Place 9 has
// no unit here because the caller inserts 亿.
std::string UnitFor(int digit, size_t k, const std::string& r) {
  if (digit == 0) return "";
  static const char* const kLow[] = {"拾", "佰", "仟", "万"};
  if (k >= 2 && k <= 5) return kLow[k - 2];
  if (k >= 6 && k <= 8) return std::string(kLow[k - 6]) + (Contains(r, "万") ? "" : "万");
  if (k >= 10 && k <= 13) return kLow[k - 10];
  return "";
}

// Negates in unsigned arithmetic, since the lowest 64-bit value has no positive counterpart in
// int64_t.
uint64_t Magnitude(Fen fen) { return fen < 0 ? 0 - static_cast<uint64_t>(fen) : static_cast<uint64_t>(fen); }

// Builds the words from the lowest digit up, one 零 for each zero digit, then tidies the zeros:
// 1005.30 yuan first gives 壹仟零零伍, then 壹仟零伍, and ends as 壹仟零伍元叁角.
std::string MoneyWordsUtf8(Fen amount) {
  const uint64_t magnitude = Magnitude(amount);
  const std::string integer = std::to_string(magnitude / 100);
  // The jiao and the fen, a fen of zero left out, nothing for whole yuan.
  std::string fraction;
  // Five fen become "05", so the words keep 零角 before 伍分; fifty become "5" and end at 角.
  if (const uint64_t cents = magnitude % 100; cents != 0) {
    fraction += static_cast<char>('0' + cents / 10);
    if (cents % 10 != 0) fraction += static_cast<char>('0' + cents % 10);
  }
  std::string r;
  for (size_t k = 1; k <= integer.size(); ++k) {
    const int d = integer[integer.size() - k] - '0';
    if (d == 0 && k == integer.size()) r = "零";
    r = std::string(kDigitChars[d]) + UnitFor(d, k, r) + r;
    // The digit just put in front carries no unit at place 9, so 亿 goes right behind its bytes. It
    // is inserted for a zero digit too, which keeps 亿 in 1000000000.
    if (k == 9) r.insert(std::string_view(kDigitChars[d]).size(), "亿");
  }
  while (Contains(r, "零零")) ReplaceFirst(r, "零零", "零");
  // The runs are already collapsed, so at most one 零 is left at the end, and it must go before 元
  // is added.
  const std::string zero = "零";
  if (r.size() >= zero.size() && r.compare(r.size() - zero.size(), zero.size(), zero) == 0) {
    r.erase(r.size() - zero.size());
  }
  // A zero at place 9 leaves 零亿: 1000000000 yuan stands here as 壹拾零亿 and becomes 壹拾亿.
  ReplaceFirst(r, "零亿", "亿");
  if (fraction.empty()) {
    r += "元整";
  } else {
    r += std::string("元") + kDigitChars[fraction[0] - '0'] + "角";
    if (fraction.size() > 1) r += std::string(kDigitChars[fraction[1] - '0']) + "分";
  }
  // With no whole yuan the integer words are empty and the text starts with 元: 0.50 goes from 元伍角
  // to 伍角. A zero amount is left as 整 and is cleared below.
  const std::string yuan = "元";
  if (r.compare(0, yuan.size(), yuan) == 0) r.erase(0, yuan.size());
  const std::string trimmed = base::text::TrimBlanks(r);
  if (trimmed == "整" || trimmed == "元整") r.clear();
  return r;
}

// Increments a string of decimal digits by one; "99" becomes "100".
void IncrementDigits(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  // Reached when every digit was 9, and also for an empty string, which becomes "1"; RoundHalfUp
  // relies on that when it keeps no digit.
  digits.insert(digits.begin(), '1');
}

__int128 Pow10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// num / den rounded half away from zero; den > 0.
__int128 RoundedQuotient(__int128 num, __int128 den) {
  const bool isNegative = num < 0;
  // Division truncates toward zero, so the half is added to the magnitude and the sign put back
  // after: 5/2 is (10 + 2) / 4 = 3, and -5/2 is -3.
  if (isNegative) num = -num;
  const __int128 q = (2 * num + den) / (2 * den);
  return isNegative ? -q : q;
}

}  // namespace

// The loop yields no digits for zero, hence the answer of its own. It yields none for a negative
// number either, so callers pass a magnitude.
std::string Int128Text(__int128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v > 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

std::string FenText(Fen fen) {
  const uint64_t magnitude = Magnitude(fen);
  std::string cents = std::to_string(magnitude % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  // The sign comes from fen itself, because the whole part of -5 fen is 0 and could not carry it.
  return (fen < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + cents;
}

// FenText always writes a point, which stops the stripping before the zeros of the whole yuan:
// 10000 fen go from "100.00" to "100." to "100".
std::string FenGeneralText(Fen fen) {
  std::string text = FenText(fen);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

void MoneyToChinese(std::string& Result, Fen amount, const IssuingInvoice& invoice) {
  MoneyToChinese(Result, amount, invoice.RedInvoiceMode);
}

void MoneyToChinese(std::string& Result, Fen amount, bool isRedLetter) {
  std::string words = MoneyWordsUtf8(amount);
  if (isRedLetter) words = "(退)" + words;
  Result = base::text::Gbk(words);
}

// Cuts the decimal digits of X and rounds by the first one dropped: 1.005 to two decimals has the
// digits "1005", keeps "100", drops a 5 and reads "101e-2" back as 1.01. Zero, infinities and NaN
// come back unchanged.
double RoundHalfUp(int8_t Digits, double X) {
  if (X == 0 || !std::isfinite(X)) return X;
  const int decimals = -static_cast<int>(Digits);
  // The shortest text that reads back as X, in plain notation: its digits are
  // the value the operator typed or the program computed.
  char text[1200];
  auto [end, ec] = std::to_chars(text, text + sizeof text, std::fabs(X), std::chars_format::fixed);
  if (ec != std::errc()) return X;
  std::string_view written(text, static_cast<size_t>(end - text));
  size_t point = written.find('.');
  std::string digits(written.substr(0, point));
  if (point != std::string_view::npos) digits += written.substr(point + 1);
  const long long integerDigits = static_cast<long long>(point == std::string_view::npos ? written.size() : point);
  // How many leading digits survive; zero or negative when rounding left of the point reaches past
  // the first digit.
  const long long keep = integerDigits + decimals;
  if (keep >= static_cast<long long>(digits.size())) return X;
  std::string kept = keep > 0 ? digits.substr(0, static_cast<size_t>(keep)) : "";
  // With keep at 0 the first digit still decides, so 7 rounded to tens is 10; below 0 the value is
  // under a tenth of the unit and becomes 0.
  const char firstDropped = keep >= 0 ? digits[static_cast<size_t>(keep)] : '0';
  if (firstDropped >= '5') IncrementDigits(kept);
  if (kept.empty()) kept = "0";
  const std::string rounded = kept + "e" + std::to_string(-decimals);
  const double magnitude = std::strtod(rounded.c_str(), nullptr);
  return X < 0 ? -magnitude : magnitude;
}

// Rounds to the fen before scaling: 1.005 * 100 is just under 100.5 in binary and would give 100
// instead of 101. llround then only removes the product's binary error.
int64_t YuanToFen(double yuan) { return std::llround(RoundHalfUp(-2, yuan) * 100.0); }

std::optional<Fen> TextToFen(std::string_view text, Fen maxMagnitudeFen, SubFen subFen) {
  const std::string trimmed = base::text::TrimBlanks(text);
  std::string_view t = trimmed;
  bool isNegative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    isNegative = t[0] == '-';
    t.remove_prefix(1);
  }
  const size_t point = t.find('.');
  std::string_view whole = t.substr(0, point);
  const std::string_view frac = point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
  if (whole.empty() && frac.empty()) return std::nullopt;
  if ((!whole.empty() && !base::text::IsAllDigits(whole)) || (!frac.empty() && !base::text::IsAllDigits(frac))) {
    return std::nullopt;
  }
  // For zeros alone the search gives npos, and min turns that into the whole length.
  whole.remove_prefix(std::min(whole.size(), whole.find_first_not_of('0')));
  // Beyond sixteen digits of yuan no bound can hold the amount; stopping
  // here keeps the fen below from overflowing.
  if (whole.size() > 16) return std::nullopt;
  Fen fen = 0;
  for (char c : whole) fen = fen * 10 + (c - '0');
  // Appends exactly two fen digits, zero where the text has none: "12.5" goes from 12 to 125 to
  // 1250.
  for (size_t i = 0; i < 2; ++i) fen = fen * 10 + (i < frac.size() ? frac[i] - '0' : 0);
  if (frac.size() > 2) {
    // Zeros beyond the fen lose nothing, so "12.500" passes even under Refuse. Otherwise the third
    // decimal alone decides the rounding.
    if (subFen == SubFen::Refuse && frac.find_first_not_of('0', 2) != std::string_view::npos) return std::nullopt;
    if (frac[2] >= '5') ++fen;
  }
  // Tested after rounding, so an amount that only rounding lifts over the bound is refused too.
  if (fen > maxMagnitudeFen) return std::nullopt;
  return isNegative ? -fen : fen;
}

std::optional<Decimal> ParseDecimal(std::string_view text) {
  const std::string trimmed = base::text::TrimBlanks(text);
  std::string_view t = trimmed;
  bool isNegative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    isNegative = t[0] == '-';
    t.remove_prefix(1);
  }
  const size_t point = t.find('.');
  const std::string_view whole = t.substr(0, point);
  const std::string_view frac = point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
  if (whole.empty() && frac.empty()) return std::nullopt;
  if ((!whole.empty() && !base::text::IsAllDigits(whole)) || (!frac.empty() && !base::text::IsAllDigits(frac))) {
    return std::nullopt;
  }
  // Joins both parts into one integer and lets the scale remember the point: "0.005" becomes
  // digits 5 with scale 3. Leading zeros do not count toward the 18 digits, but they do count in
  // the scale.
  std::string digits = std::string(whole) + std::string(frac);
  digits.erase(0, std::min(digits.size(), digits.find_first_not_of('0')));
  // Eighteen digits always fit 64 bits.
  if (digits.size() > 18) return std::nullopt;
  Decimal d;
  for (char c : digits) d.digits = d.digits * 10 + (c - '0');
  if (isNegative) d.digits = -d.digits;
  d.scale = static_cast<int>(frac.size());
  return d;
}

std::string DecimalText(const Decimal& value) {
  // Widened before the negation, which would overflow 64 bits for the lowest value.
  __int128 magnitude = value.digits < 0 ? -static_cast<__int128>(value.digits) : value.digits;
  int scale = value.scale;
  while (scale > 0 && magnitude % 10 == 0) {
    magnitude /= 10;
    --scale;
  }
  if (magnitude == 0) return "0";
  std::string text = Int128Text(magnitude);
  if (scale > 0) {
    // Pads so that one digit stands before the point: 25 at scale 3 becomes "0025", then "0.025".
    if (text.size() <= static_cast<size_t>(scale)) text.insert(0, static_cast<size_t>(scale) + 1 - text.size(), '0');
    text.insert(text.size() - static_cast<size_t>(scale), ".");
  }
  return (value.digits < 0 ? "-" : "") + text;
}

std::optional<int64_t> ScaledRoundHalfUp(const Decimal& value, int decimals) {
  const int drop = value.scale - decimals;
  // Beyond 36 dropped digits every 64-bit value rounds to 0.
  if (drop > 36) return 0;
  // Any value but zero times 10^19 is already beyond 64 bits.
  if (drop < -18) return std::nullopt;
  const __int128 scaled =
      drop >= 0 ? RoundedQuotient(value.digits, Pow10(drop)) : static_cast<__int128>(value.digits) * Pow10(-drop);
  // The range is symmetric: INT64_MIN is refused, so a result can be negated without overflow.
  if (scaled > INT64_MAX || scaled < -INT64_MAX) return std::nullopt;
  return static_cast<int64_t>(scaled);
}

std::optional<PriceSplit> SplitByRate(Fen totalFen, const Decimal& ratePercent) {
  if (ratePercent.scale < 0 || ratePercent.scale > 18) return std::nullopt;
  // Scales the 100 like the rate so that both are whole numbers: 17.5% is 175 at scale 1, giving
  // 1000 over 1175, and 11750 fen split into 10000 and 1750. Each part is rounded by itself, so
  // the two can add up to a fen more than the total.
  const __int128 hundred = 100 * Pow10(ratePercent.scale);
  const __int128 den = hundred + ratePercent.digits;
  if (den <= 0) return std::nullopt;
  PriceSplit split;
  split.priceExclFen = static_cast<Fen>(RoundedQuotient(static_cast<__int128>(totalFen) * hundred, den));
  split.vatFen = static_cast<Fen>(RoundedQuotient(static_cast<__int128>(totalFen) * ratePercent.digits, den));
  return split;
}

std::string ShareLeftText(Fen amountFen, Fen allowanceFen) {
  if (amountFen == 0) return "0.00";
  __int128 left = static_cast<__int128>(amountFen) - allowanceFen;
  __int128 whole = amountFen;
  // Taken before both become magnitudes; the share is negative when the allowance exceeds a
  // positive amount.
  const bool isNegative = (left < 0) != (whole < 0) && left != 0;
  if (left < 0) left = -left;
  if (whole < 0) whole = -whole;
  // Hundredths with the half added: 7000 left of 10000 is 1410000 / 20000 = 70, printed "0.70".
  const __int128 hundredths = (left * 200 + whole) / (whole * 2);
  std::string cents = Int128Text(hundredths % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  // A share that rounds to nothing loses its sign, so "-0.00" does not appear.
  return (isNegative && hundredths != 0 ? "-" : "") + Int128Text(hundredths / 100) + "." + cents;
}

}  // namespace desk
