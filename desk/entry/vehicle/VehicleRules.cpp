/*
 * Holds the amount and text rules of the motor-vehicle invoice, apart from any window.
 * FillVehicleRecord runs the whole path: price text to fen, rate to its short text, split into
 * price and VAT, the signed YBF field, then the record. The split, the record and the print all
 * pass the rate through LevyRateText, so they work from the same digits. OriginalVehicleSplit
 * gives an earlier invoice's amounts as negatives, and TakeVehicleRecord lays a built record over
 * another. No state is kept between calls.
 */
#include "entry/vehicle/VehicleRules.h"

#include <cstdio>

#include "core/CardTaxIndex.h"
#include "entry/FieldText.h"
#include "entry/InvoiceLines.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

// Text without a point returns early, so "100" keeps its zeros. "13.50" becomes "13.5", "13.00"
// becomes "13", and "-0.00" ends as "0".
std::string TrimZeros(const std::string& text) {
  if (text.find('.') == std::string::npos) return text;
  size_t end = text.find_last_not_of('0');
  if (text[end] == '.') --end;
  const std::string kept = text.substr(0, end + 1);
  return kept == "-0" ? std::string("0") : kept;
}

}  // namespace

// Tries ever fewer decimals until the text fits kLevyRateBytes. Each try rounds the typed digits
// anew, so errors do not pile up: 0.446 gives 0.4 at one decimal, where going through 0.45 would
// give 0.5.
std::optional<std::string> LevyRateText(const std::string& typed) {
  const std::string trimmed = base::text::TrimBlanks(typed);
  if (!ParseNumber(trimmed)) return std::nullopt;
  // Room for the decimals once the sign and the whole part are written.
  const auto whole = RoundDecimalText(trimmed, 0);
  if (!whole || whole->size() > kLevyRateBytes) return std::nullopt;
  for (int decimals = static_cast<int>(kLevyRateBytes) - 1; decimals >= 0; --decimals) {
    const auto rounded = RoundDecimalText(trimmed, decimals);
    if (!rounded) return std::nullopt;
    const std::string text = TrimZeros(*rounded);
    if (text.size() <= kLevyRateBytes) return text;
  }
  return std::nullopt;
}

LevyRateExit CheckLevyRateExit(const std::string& typed) {
  if (base::text::TrimBlanks(typed).empty()) return {"0", false};
  const auto value = ParseNumber(typed);
  const auto text = LevyRateText(typed);
  // The shortened text is tested too, because a tiny positive rate can round to zero.
  if (!value || !text || *value <= 0 || ParseNumber(*text).value_or(0) <= 0) return {typed, true};
  return {*text, false};
}

// The total includes the tax: 11300 fen at "13" gives a price of 10000 and a VAT of 1300. An
// unreadable rate gives no split.
std::optional<VehicleSplit> SplitVehiclePrice(int64_t totalFen, const std::string& rateText) {
  const auto text = LevyRateText(rateText);
  if (!text) return std::nullopt;
  const auto rate = ParseDecimal(*text);
  if (!rate) return std::nullopt;
  const auto split = SplitByRate(totalFen, *rate);
  if (!split) return std::nullopt;
  return VehicleSplit{split->priceExclFen, split->vatFen};
}

// The sign comes from isRedLetter alone: 10000 and -10000 both give "-10000" for a red letter.
// When the amount is too large, ybf is left as it was.
VehicleYbfCheck VehicleYbf(int64_t priceExclFen, bool isRedLetter, std::string& ybf) {
  const int64_t magnitude = priceExclFen < 0 ? -priceExclFen : priceExclFen;
  if (magnitude > kMaxSignedFieldFen) return VehicleYbfCheck::TooLarge;
  ybf = std::to_string(isRedLetter ? -magnitude : magnitude);
  return VehicleYbfCheck::Ok;
}

std::string VehicleYbfRefusalText() { return base::text::Gbk("不含税价不能超过21474836.47元，请重新输入！"); }

// A stored price wins, together with its stored rate; only when it is zero is the total split at
// the current rate. With a total of 11300 and a stored 10000, the result is -10000 and -1300.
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
    // Cannot be empty here, since SplitVehiclePrice has just succeeded with the same text.
    original.rateText = *LevyRateText(currentRate);
    price = split->priceExclFen;
  }
  original.priceExclFen = -price;
  original.vatFen = -(money - price);
  return original;
}

// Signs are dropped first and "-" is put in front for a red letter, so a split that is already
// negative does not get two.
VehiclePrintFields VehiclePrint(const std::string& rateText, const VehicleSplit& split, bool isRedLetter) {
  const std::string yuan = base::text::Gbk("元");
  const int64_t price = split.priceExclFen < 0 ? -split.priceExclFen : split.priceExclFen;
  const int64_t vat = split.vatFen < 0 ? -split.vatFen : split.vatFen;
  VehiclePrintFields f;
  f.String1 = LevyRateText(rateText).value_or(base::text::TrimBlanks(rateText)) + "%";
  f.String2 = (isRedLetter ? "-" + FenGeneralText(price) : FenText(price)) + yuan;
  f.String4 = (isRedLetter ? "-" : "") + FenGeneralText(vat) + yuan;
  return f;
}

// Reads the number as hexadecimal and gives it in decimal: "1A" becomes "26". Fifteen hex digits
// still fit a signed 64-bit value; longer or non-hex text comes back trimmed.
std::string StationNoText(const std::string& stationNo) {
  const std::string trimmed = base::text::TrimBlanks(stationNo);
  if (trimmed.empty()) return "0000";
  if (trimmed.size() > 15 || trimmed.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return trimmed;
  return std::to_string(std::stoll(trimmed, nullptr, 16));
}

bool IsStoredLevyRateUsable(const std::string& stored) {
  if (base::text::TrimBlanks(stored).empty()) return true;
  const auto value = ParseNumber(stored);
  return !value || *value > 0;
}

// Leaves the line's money, price, tax item and full name to the caller, as well as the memo, the
// drawer and the issue flag. Only the first line is merged.
void TakeVehicleRecord(const TrecordIn& built, TrecordIn& record) {
  record.UserDTLNO = built.UserDTLNO;
  record.Customer = built.Customer;
  record.CustomerID = built.CustomerID;
  record.String9 = built.String9;
  record.String10 = built.String10;
  record.FromAddr = built.FromAddr;
  record.ToAddr = built.ToAddr;
  record.YBF = built.YBF;
  record.BZ = built.BZ;
  record.HTNo = built.HTNo;
  record.RQ = built.RQ;
  record.MYFS = built.MYFS;
  if (record.Lines.empty() || built.Lines.empty()) return;
  TInvoiceDTL& line = record.Lines[0];
  const TInvoiceDTL& from = built.Lines[0];
  line.ItemName = from.ItemName;
  line.NumDec = from.NumDec;
  line.ItemNum = from.ItemNum;
  line.ItemCode = from.ItemCode;
  line.ProductNo = from.ProductNo;
  line.DtlString2 = from.DtlString2;
  line.ItemUnit = from.ItemUnit;
  line.Discount = from.Discount;
}

// Returns an empty text on success, otherwise the refusal in GBK. On a refusal neither record nor
// splitOut has been written.
std::string FillVehicleRecord(const VehicleFields& f, bool isRedLetter, TrecordIn& record, VehicleSplit* splitOut) {
  // The invoice ceiling of the collector: 4294967295 fen.
  constexpr int64_t kCeilingFen = 4294967295;
  const auto priceFen = TextToFen(f.Price);
  if (!priceFen) return base::text::Gbk("金额输入错误！");
  const int64_t magnitude = *priceFen < 0 ? -*priceFen : *priceFen;
  if (magnitude > kCeilingFen) return base::text::Gbk("输入金额不能超过42949672.95元，请重新输入！");
  const auto rate = LevyRateText(f.Rate);
  // A red letter is split as a negative total, so splitOut carries negative amounts.
  const auto split = SplitVehiclePrice(isRedLetter ? -magnitude : magnitude, f.Rate);
  if (!rate || !split) return base::text::Gbk("金额输入错误！");
  std::string ybf;
  if (VehicleYbf(split->priceExclFen, isRedLetter, ybf) != VehicleYbfCheck::Ok) return VehicleYbfRefusalText();
  char date[16];
  std::snprintf(date, sizeof date, "%04d/%02d/%02d", f.Year, f.Month, f.Day);

  TrecordIn r;
  r.OldInvNo = isRedLetter ? base::text::TrimBlanks(f.OldInvNo) : "0";
  r.OldInvCode = isRedLetter ? base::text::TrimBlanks(f.OldInvCode) : "000000000000";
  r.UserDTLNO = "0000";
  r.Customer = FixedField(f.Buyer, 200);
  r.UserName = FixedField(f.Drawer, 10);
  r.LineCount = "1";
  r.CustomerID = FixedField(f.BuyerId, 20);
  r.String9 = FixedField(f.Inspection, 20);
  r.String10 = FixedField(f.ImportCert, 20);
  r.FromAddr = FixedField(f.Model, 60);
  r.ToAddr = FixedField(f.VehicleType, 40);
  r.YBF = ybf;
  r.BZ = FixedField(*rate, kLevyRateBytes);
  r.HTNo = FixedField(f.Origin, 20);
  r.RQ = date;
  r.MYFS = FixedField(f.Conformity, 20);
  r.IssueFlag = isRedLetter ? "2" : "0";
  TInvoiceDTL line;
  line.ItemName = FixedField(f.Model, 200);
  line.NumDec = "2";
  line.ItemNum = "100";
  // The card's index as the line sends it, in decimal.
  line.TaxItemIndex = NumberTextOfCard(f.TaxItemIndex);
  // Sent without a sign even for a red letter, which IssueFlag "2" marks instead.
  line.ItemMoney = std::to_string(magnitude);
  line.ItemPrice = line.ItemMoney;
  line.ItemCode = base::text::TrimBlanks(f.Seats).empty() ? "0" : f.Seats;
  line.ProductNo = f.Engine;
  line.DtlString2 = f.Chassis;
  line.ItemUnit = f.Tonnage;
  line.ItemNameFull = line.ItemName;
  line.Discount = "0";
  r.Lines = {line};
  record = std::move(r);
  if (splitOut) *splitOut = *split;
  return {};
}

}  // namespace desk
