#include "core/Money.h"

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

void ReplaceFirst(std::string& s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

std::string UnitFor(int digit, size_t k, const std::string& r) {
  if (digit == 0) return "";
  static const char* const kLow[] = {"拾", "佰", "仟", "万"};
  if (k >= 2 && k <= 5) return kLow[k - 2];
  if (k >= 6 && k <= 8) return std::string(kLow[k - 6]) + (Contains(r, "万") ? "" : "万");
  if (k >= 10 && k <= 13) return kLow[k - 10];
  return "";
}

std::string MoneyWordsUtf8(double amount) {
  char fixed[64];
  std::snprintf(fixed, sizeof fixed, "%.2f", std::fabs(amount));
  // The shortest form of the two-decimal text: trailing zeros and a bare point go.
  std::string text = fixed;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  size_t point = text.find('.');
  const std::string integer = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);

  std::string r;
  for (size_t k = 1; k <= integer.size(); ++k) {
    const int d = integer[integer.size() - k] - '0';
    if (d == 0 && k == integer.size()) r = "零";
    r = std::string(kDigitChars[d]) + UnitFor(d, k, r) + r;
    if (k == 9) r.insert(std::string_view(kDigitChars[d]).size(), "亿");
  }
  while (Contains(r, "零零")) ReplaceFirst(r, "零零", "零");
  const std::string zero = "零";
  if (r.size() >= zero.size() && r.compare(r.size() - zero.size(), zero.size(), zero) == 0) {
    r.erase(r.size() - zero.size());
  }
  ReplaceFirst(r, "零亿", "亿");
  if (fraction.empty()) {
    r += "元整";
  } else {
    r += std::string("元") + kDigitChars[fraction[0] - '0'] + "角";
    if (fraction.size() > 1) r += std::string(kDigitChars[fraction[1] - '0']) + "分";
  }
  const std::string yuan = "元";
  if (r.compare(0, yuan.size(), yuan) == 0) r.erase(0, yuan.size());
  const std::string trimmed = k7text::TrimBlanks(r);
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
  digits.insert(digits.begin(), '1');
}

}  // namespace

void MoneyToChinese(std::string& Result, double Amount, const IssuingInvoice& invoice) {
  MoneyToChinese(Result, Amount, invoice.RedInvoiceMode);
}

void MoneyToChinese(std::string& Result, double Amount, bool isRedLetter) {
  // A value that is no number has no words; its digits would index nothing.
  std::string words = std::isfinite(Amount) ? MoneyWordsUtf8(Amount) : "";
  if (isRedLetter) words = "(退)" + words;
  Result = k7text::Gbk(words);
}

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
  const long long keep = integerDigits + decimals;
  if (keep >= static_cast<long long>(digits.size())) return X;
  std::string kept = keep > 0 ? digits.substr(0, static_cast<size_t>(keep)) : "";
  const char firstDropped = keep >= 0 ? digits[static_cast<size_t>(keep)] : '0';
  if (firstDropped >= '5') IncrementDigits(kept);
  if (kept.empty()) kept = "0";
  const std::string rounded = kept + "e" + std::to_string(-decimals);
  const double magnitude = std::strtod(rounded.c_str(), nullptr);
  return X < 0 ? -magnitude : magnitude;
}

int64_t YuanToFen(double yuan) { return std::llround(RoundHalfUp(-2, yuan) * 100.0); }

bool DecimalTextToFenHalfUp(std::string_view text, int64_t& fen) {
  std::string t = k7text::TrimBlanks(text);
  fen = 0;
  bool isNegative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    isNegative = t[0] == '-';
    t.erase(0, 1);
  }
  const size_t point = t.find('.');
  std::string whole = point == std::string::npos ? t : t.substr(0, point);
  std::string frac = point == std::string::npos ? "" : t.substr(point + 1);
  if (whole.empty() && frac.empty()) return false;
  if (whole.empty()) whole = "0";
  if (!k7text::IsAllDigits(whole) || (!frac.empty() && !k7text::IsAllDigits(frac))) return false;
  const size_t firstDigit = whole.find_first_not_of('0');
  whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
  if (whole.size() > 15) return false;
  const bool roundsUp = frac.size() > 2 && frac[2] >= '5';
  frac = (frac + "00").substr(0, 2);
  fen = std::stoll(whole) * 100 + std::stoll(frac) + (roundsUp ? 1 : 0);
  if (isNegative) fen = -fen;
  return true;
}

}  // namespace desk
