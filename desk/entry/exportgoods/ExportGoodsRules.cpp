#include "entry/exportgoods/ExportGoodsRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/GbkText.h"
#include "data/StagedFamilyColumns.h"
#include "entry/FieldText.h"
#include "entry/InvoiceLines.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

// Widths of the export fields as the collector stores them.
constexpr size_t kFromAddrBytes = 60;
constexpr size_t kToAddrBytes = 40;
constexpr size_t kCurrencyBytes = 8;
constexpr size_t kContractBytes = 20;
constexpr size_t kTermsBytes = 20;

double ValueOf(const std::string& text) { return ParseNumber(text).value_or(0); }

std::string CheckDerivedQuantity(const std::string& num) {
  if (ValueOf(num) > kMaxQuantity) return k7text::Gbk("数量不能大于167772.15！");
  if (!QuantityFitsField(ShortestDecimal(ValueOf(num)))) {
    return k7text::Gbk("数量的有效位数超出范围，请减少数量的小数位数！");
  }
  return {};
}

// The digits of a decimal text without its sign, and how many of them
// follow the point; false for anything else (exponents included).
bool DecimalDigits(const std::string& text, std::string& digits, int& scale) {
  std::string t = k7text::TrimBlanks(text);
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.erase(0, 1);
  const size_t point = t.find('.');
  const std::string whole = point == std::string::npos ? t : t.substr(0, point);
  const std::string frac = point == std::string::npos ? std::string() : t.substr(point + 1);
  if (whole.empty() && frac.empty()) return false;
  for (const std::string* part : {&whole, &frac})
    for (char c : *part)
      if (c < '0' || c > '9') return false;
  digits = whole + frac;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) digits = "0";
  scale = static_cast<int>(frac.size());
  return true;
}

// True for a text that is no number or spells zero, on its digits: nothing
// to divide by.
bool IsZeroOrNoNumber(const std::string& text) {
  std::string digits;
  int scale = 0;
  return !DecimalDigits(text, digits, scale) || digits == "0";
}

// |dividend / divisor| at `decimals` decimals, rounded half up once on the
// decimal digits typed (0.25 / 2 is 0.13, where the binary 0.125 gives
// 0.12); through doubles only for texts too long to hold exactly.
std::string QuotientText(const std::string& dividend, const std::string& divisor, int decimals) {
  std::string a, b;
  int sa = 0, sb = 0;
  const bool isExact = DecimalDigits(dividend, a, sa) && DecimalDigits(divisor, b, sb) && b != "0" &&
                       a.size() + static_cast<size_t>(sb + decimals) <= 36 && b.size() + static_cast<size_t>(sa) <= 36;
  if (!isExact) return FixedDecimal(std::fabs(ValueOf(dividend) / ValueOf(divisor)), decimals);
  const auto value = [](const std::string& digits, int zeros) {
    __int128 v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    for (int i = 0; i < zeros; ++i) v *= 10;
    return v;
  };
  const __int128 n = value(a, sb + decimals), d = value(b, sa);
  __int128 q = (2 * n + d) / (2 * d);
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(q % 10)));
    q /= 10;
  } while (q > 0);
  if (decimals <= 0) return text;
  if (text.size() <= static_cast<size_t>(decimals))
    text.insert(0, static_cast<size_t>(decimals) + 1 - text.size(), '0');
  text.insert(text.size() - static_cast<size_t>(decimals), ".");
  return text;
}

}  // namespace

FreightCheck FreightFen(const std::string& text, int64_t& fen) {
  fen = 0;
  if (k7text::TrimBlanks(text).empty()) return FreightCheck::Empty;
  const auto value = TextToFen(text);
  if (!value) return FreightCheck::NotNumber;
  const int64_t magnitude = *value < 0 ? -*value : *value;
  if (magnitude > kMaxSignedFieldFen) return FreightCheck::TooLarge;
  fen = magnitude;
  return FreightCheck::Ok;
}

std::string FreightRefusalText(FreightCheck check) {
  switch (check) {
    case FreightCheck::Ok:
      return {};
    case FreightCheck::Empty:
      return k7text::Gbk("运保费不能为空！");
    case FreightCheck::NotNumber:
      return k7text::Gbk("运保费输入错误！");
    case FreightCheck::TooLarge:
      return k7text::Gbk("运保费不能超过21474836.47元，请重新输入！");
  }
  return {};
}

std::string FreightExitText(const std::string& text) {
  const auto rounded = RoundDecimalText(text, 2);
  return rounded ? *rounded : text;
}

CalcMode CalcModeOf(int setting) {
  switch (setting) {
    case 1:
      return CalcMode::QuantityFollows;
    case 2:
      return CalcMode::PriceFollows;
    default:
      return CalcMode::QuantityTimesPrice;
  }
}

DerivedEdits DeriveFromAmount(CalcMode mode, bool isSwapped, const std::string& amount, const std::string& num,
                              const std::string& price, int numberDecimals) {
  DerivedEdits result{num, price, {}};
  if (mode == CalcMode::QuantityTimesPrice) return result;
  // Which edit follows: the quantity from the price, or the price from the
  // quantity, whatever the captions above the edits say.
  const bool isQuantityDerived = (mode == CalcMode::QuantityFollows) != isSwapped;
  if (isQuantityDerived) {
    if (IsZeroOrNoNumber(price)) return result;
    const std::string derived = QuotientText(amount, price, numberDecimals);
    result.MessageGbk = CheckDerivedQuantity(derived);
    if (result.MessageGbk.empty()) result.Num = derived;
    return result;
  }
  if (!IsZeroOrNoNumber(num)) result.Price = QuotientText(amount, num, 2);
  return result;
}

CurrencyChoices BuildCurrencyChoices(const std::vector<CurrencyRow>& rows) {
  CurrencyChoices choices;
  for (const CurrencyRow& row : rows) {
    choices.entries.push_back(row.BZNO + "|" + row.BZName);
    choices.codes.push_back(row.BZNO);
  }
  choices.selected = CurrencyEntryOf(choices, kDefaultCurrencyCode);
  return choices;
}

int CurrencyEntryOf(const CurrencyChoices& choices, const std::string& code) {
  const std::string wanted = k7text::TrimBlanks(code);
  for (size_t i = 0; i < choices.codes.size(); ++i) {
    if (k7text::TrimBlanks(choices.codes[i]) == wanted) return static_cast<int>(i);
  }
  return -1;
}

std::vector<IssueCheck> ExportGoodsChecks(const ExportHeader& header, int currencyIndex) {
  auto filled = [](const std::string& text) { return !k7text::TrimBlanks(text).empty(); };
  return {
      {currencyIndex >= 0, "币种必须正确输入！", "cbBZ"},    {filled(header.FromAddr), "装船口岸不能为空！", "edFrom"},
      {filled(header.ToAddr), "目的地不能为空！", "edTo"},   {filled(header.HTNo), "合同号不能为空！", "edHTNo"},
      {filled(header.MYFS), "贸易方式不能为空！", "edMYFS"}, {filled(header.Freight), "运保费不能为空！", "edYBF"}};
}

std::string FillExportFields(const ExportHeader& header, TrecordIn& record) {
  int64_t freightFen = 0;
  const FreightCheck freight = FreightFen(header.Freight, freightFen);
  if (freight != FreightCheck::Ok) return FreightRefusalText(freight);
  char date[16];
  std::snprintf(date, sizeof date, "%04d/%02d/%02d", header.Year, header.Month, header.Day);
  record.FromAddr = FixedField(header.FromAddr, kFromAddrBytes);
  record.ToAddr = FixedField(header.ToAddr, kToAddrBytes);
  record.YBF = std::to_string(freightFen);
  record.BZ = FixedField(header.Currency, kCurrencyBytes);
  record.HTNo = FixedField(header.HTNo, kContractBytes);
  record.RQ = date;
  record.MYFS = FixedField(header.MYFS, kTermsBytes);
  return {};
}

ExportPrintFields ExportPrint(const std::string& customer, const std::string& compName, bool isSwapped) {
  ExportPrintFields f;
  std::string rest = customer;
  TakeHeadDBCS(40, rest, f.String1);
  TakeHeadDBCS(50, rest, f.String2);
  rest = compName;
  TakeHeadDBCS(35, rest, f.String4);
  TakeHeadDBCS(60, rest, f.String5);
  const std::string quantity = k7text::Gbk("数量Qty");
  const std::string price = k7text::Gbk("单价Price");
  f.String8 = isSwapped ? price : quantity;
  f.String3 = isSwapped ? quantity : price;
  return f;
}

StagedColumns ExportPrintColumns(const std::string& recordCustomer, const std::string& compName, bool isSwapped) {
  std::string customer = k7text::TrimBlanks(recordCustomer);
  customer = customer.substr(0, customer.find("##"));
  const ExportPrintFields f = ExportPrint(customer, compName, isSwapped);
  StagedExportPrint print;
  print.importer = {f.String1, f.String2};
  print.taxpayer = {f.String4, f.String5};
  print.priceCaption = f.String3;
  print.numberCaption = f.String8;
  return ExportPrintColumnsOf(print);
}

}  // namespace desk
