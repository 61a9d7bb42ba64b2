/*
 * Splits a vehicle's total into price and tax with integer arithmetic in fen. LevyRateText first
 * brings a typed rate to the text that is stored, and the split is calculated from that text, so
 * the amounts agree with the rate shown. For a red-letter invoice the original's amounts come back
 * negative.
 */
#include "issuing/VehicleRules.h"

#include "issuing/FieldText.h"
#include "issuing/InvoiceLines.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

struct Scaled {
  __int128 value = 0;  // the rate times 10^decimals
  int decimals = 0;
};

// Turns the text into an exact integer and a count of decimals: "3.5" gives 35 and 1.
std::optional<Scaled> ScaleRate(const std::string& rateText) {
  Scaled s;
  bool isNegative = false;
  bool hasDigit = false;
  bool hasPoint = false;
  for (const char c : rateText) {
    if (c == '-' && !hasDigit && !hasPoint && !isNegative) {
      isNegative = true;
    } else if (c == '.' && !hasPoint) {
      hasPoint = true;
    } else if (c >= '0' && c <= '9') {
      if (s.decimals > 20) return std::nullopt;
      s.value = s.value * 10 + (c - '0');
      if (hasPoint) ++s.decimals;
      hasDigit = true;
    } else {
      return std::nullopt;
    }
  }
  if (!hasDigit) return std::nullopt;
  if (isNegative) s.value = -s.value;
  return s;
}

__int128 Pow10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// num / den rounded half away from zero; den > 0.
int64_t RoundedQuotient(__int128 num, __int128 den) {
  const bool isNegative = num < 0;
  if (isNegative) num = -num;
  // Adding half the divisor before dividing rounds up at one half: 5 / 2 becomes 12 / 4 = 3, and
  // -5 / 2 gives -3.
  const __int128 q = (2 * num + den) / (2 * den);
  return static_cast<int64_t>(isNegative ? -q : q);
}

std::string TrimZeros(std::string text) {
  // Without a point the zeros belong to the number, so "10" must stay "10".
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

std::optional<std::string> LevyRateText(const std::string& typed) {
  const std::string trimmed = k7text::TrimBlanks(typed);
  if (!ParseNumber(trimmed)) return std::nullopt;
  // Room for the decimals once the sign and the whole part are written.
  const auto whole = RoundDecimalText(trimmed, 0);
  if (!whole || whole->size() > kLevyRateBytes) return std::nullopt;
  // Starts from the most decimals and drops one at a time, so the text keeps as much precision as
  // its width allows.
  for (int decimals = static_cast<int>(kLevyRateBytes) - 1; decimals >= 0; --decimals) {
    const auto rounded = RoundDecimalText(trimmed, decimals);
    if (!rounded) return std::nullopt;
    const std::string text = TrimZeros(*rounded);
    if (text.size() <= kLevyRateBytes) return text;
  }
  return std::nullopt;
}

LevyRateExit CheckLevyRateExit(const std::string& typed) {
  if (k7text::TrimBlanks(typed).empty()) return {"0", false};
  const auto value = ParseNumber(typed);
  const auto text = LevyRateText(typed);
  // The rounded text is tested too, because a tiny positive rate can round to zero.
  if (!value || !text || *value <= 0 || ParseNumber(*text).value_or(0) <= 0) return {typed, true};
  return {*text, false};
}

// For 10350 fen at "3.5", hundred is 1000 and den 1035, giving a price of 10000 and tax of 350.
std::optional<VehicleSplit> SplitVehiclePrice(int64_t totalFen, const std::string& rateText) {
  const auto text = LevyRateText(rateText);
  if (!text) return std::nullopt;
  const auto rate = ScaleRate(*text);
  if (!rate) return std::nullopt;
  const __int128 hundred = 100 * Pow10(rate->decimals);
  const __int128 den = hundred + rate->value;
  // A rate of -100 or lower would make the divisor zero or negative.
  if (den <= 0) return std::nullopt;
  VehicleSplit split;
  split.priceExclFen = RoundedQuotient(static_cast<__int128>(totalFen) * hundred, den);
  split.vatFen = RoundedQuotient(static_cast<__int128>(totalFen) * rate->value, den);
  return split;
}

// The sign comes from isRedLetter alone, whatever sign the price has. On TooLarge, ybf is left
// untouched.
VehicleYbfCheck VehicleYbf(int64_t priceExclFen, bool isRedLetter, std::string& ybf) {
  const int64_t magnitude = priceExclFen < 0 ? -priceExclFen : priceExclFen;
  if (magnitude > kMaxSignedFieldFen) return VehicleYbfCheck::TooLarge;
  ybf = std::to_string(isRedLetter ? -magnitude : magnitude);
  return VehicleYbfCheck::Ok;
}

std::string VehicleYbfRefusalText() { return k7text::Gbk("不含税价不能超过21474836.47元，请重新输入！"); }

// A stored price of zero means the split is worked out again at the current rate. Otherwise 10300
// fen with 10000 stored gives -10000 and a tax of -300.
std::optional<VehicleOriginal> OriginalVehicleSplit(int64_t storedYbfFen, const std::string& storedBz,
                                                    int64_t invoiceMoneyFen, const std::string& currentRate) {
  const int64_t money = invoiceMoneyFen < 0 ? -invoiceMoneyFen : invoiceMoneyFen;
  VehicleOriginal original;
  int64_t price = 0;
  if (storedYbfFen != 0) {
    const auto rate = LevyRateText(storedBz);
    if (!rate) return std::nullopt;
    original.rateText = *rate;
    price = storedYbfFen < 0 ? -storedYbfFen : storedYbfFen;
  } else {
    const auto split = SplitVehiclePrice(money, currentRate);
    if (!split) return std::nullopt;
    original.rateText = *LevyRateText(currentRate);
    price = split->priceExclFen;
  }
  original.priceExclFen = -price;
  original.vatFen = -(money - price);
  return original;
}

}  // namespace desk
