/*
 * Turns the digit strings, names and memo of an invoice into display texts, keeping no state
 * between calls. Amounts are parsed to whole fen and stay integers until they are formatted, while
 * quantities pass through a double and need rounding and trimming. Names and remarks are cut by
 * one helper that consumes its argument, so successive calls yield successive lines.
 */
#include "issue/PreviewTexts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "time/DateTime.h"
#include "core/Common.h"
#include "text/Gbk.h"
#include "text/GbkText.h"
#include "text/TextRules.h"

using base::text::IsWholeDBCS;

namespace desk {

namespace {

// The largest double has 309 integer digits, so even with eight decimals the text fits the buffer.
std::string Printf(const char* format, double value) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

double Number(const std::string& digits) { return digits.empty() ? 0.0 : std::strtod(digits.c_str(), nullptr); }

size_t DecimalsShown(const std::string& text) {
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : text.size() - point - 1;
}

}  // namespace

std::string FixedTwo(double value) { return Printf("%.2f", RoundHalfUp(-2, value)); }

std::string FixedEight(double value) { return Printf("%.8f", RoundHalfUp(-8, value)); }

std::string GeneralNumber(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  // Fifteen significant digits in plain notation: as many decimals as the
  // digits left after the integer digits.
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  // For 2.125 the exponent is 0, so 14 decimals are written and the zeros trimmed later; the cap
  // of 300 keeps tiny values within the buffer.
  const int decimals = exponent >= 14 ? 0 : (14 - exponent > 300 ? 300 : 14 - exponent);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  // Without a point the trailing zeros belong to the integer, as in 100000000000000, and must
  // stay.
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  // A tiny negative value can round to zeros only and keep its sign.
  return text == "-0" ? "0" : text;
}

// Zero and an unreadable field give the same answer, so a caller cannot tell them apart.
int64_t RecordFen(const std::string& fenDigits) {
  long long fen = 0;
  return base::text::ParseSpacedNumber(fenDigits, fen) ? fen : 0;
}

std::string RecordFenText(const std::string& fenDigits) { return FenText(RecordFen(fenDigits)); }

double RecordQuantity(const std::string& itemNum, const std::string& numDec) {
  const int dec = std::atoi(numDec.c_str());
  // An empty or non-numeric count reads as 0 decimals.
  const int decimals = dec < 0 ? 0 : (dec > 17 ? 17 : dec);
  const double scaled = Number(itemNum) / std::pow(10.0, decimals);
  // Written with its decimals and read back, so that the division's binary
  // noise never shows as extra digits.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, scaled);
  return std::strtod(buf, nullptr);
}

std::string RecordQuantityText(double quantity) {
  // Zero and negative quantities take this branch too.
  if (quantity <= 0.00001) return FixedEight(quantity);
  const std::string general = GeneralNumber(quantity);
  // 1.5 has one decimal and becomes "1.50"; 2.125 has three and stays.
  return DecimalsShown(general) >= 2 ? general : FixedTwo(quantity);
}

std::string StagedQuantityText(std::string_view storedText, double quantity) {
  if (quantity <= 0.00001) return FixedEight(quantity);
  const size_t point = storedText.find('.');
  // The stored text decides, not the value: "2.50" shows "2.5", while "2.5" shows "2.50".
  if (point != std::string_view::npos && storedText.size() - point - 1 >= 2) return GeneralNumber(quantity);
  return FixedTwo(quantity);
}

std::string TakeHeadWhole(size_t count, std::string& text) {
  size_t cut = count >= text.size() ? text.size() : count;
  // With 39 single bytes before a double-byte character, a count of 40 would split it, so 41 are
  // taken. The step cannot pass the end, since cut is below the size here.
  if (cut < text.size() && !IsWholeDBCS(std::string_view(text).substr(0, cut))) ++cut;
  std::string head = text.substr(0, cut);
  text.erase(0, cut);
  return head;
}

std::pair<std::string, std::string> SplitNameLines(std::string text) {
  // The second cut works on what the first left, so the order matters. Trimming follows both cuts,
  // so blanks still use up a line's bytes.
  std::string first = TakeHeadWhole(kFirstNameLineBytes, text);
  std::string second = TakeHeadWhole(kSecondNameLineBytes, text);
  return {base::text::TrimRightSpaces(std::move(first)), base::text::TrimRightSpaces(std::move(second))};
}

std::array<std::string, 3> SplitRemarkLines(std::string memo) {
  std::array<std::string, 3> lines;
  // A memo of 200 single-byte characters gives lines of 80, 80 and 40; a short one leaves the
  // later lines empty.
  for (std::string& line : lines) line = TakeHeadWhole(kRemarkLineBytes, memo);
  return lines;
}

std::string InvoiceTitle(const std::string& regionTitle) {
  // The region title names the region's tax office ("…市税务局"); the
  // title names the bureau once, after the region.
  std::string region = base::text::TrimBlanks(regionTitle);
  for (const char* office : {"税务分局", "税务局"}) {
    const std::string suffix = base::text::Gbk(office);
    // The rest must be whole characters, otherwise the suffix bytes could have matched from the
    // middle of a double-byte character.
    if (region.size() >= suffix.size() && region.compare(region.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        base::text::IsWholeDBCS(region.substr(0, region.size() - suffix.size()))) {
      region.erase(region.size() - suffix.size());
      break;
    }
  }
  return region + base::text::Gbk("国家税务局通用机打发票");
}

std::string InvoiceShortTitle(const std::string& regionTitle) {
  // The province without "省", then at most 12 bytes of the region, never
  // half a character; the province whole when there is no region.
  const std::string province = base::text::Gbk("Zelmaro省");
  const std::string provinceShort = base::text::Gbk("Zelmaro");
  // The province is dropped only as a prefix; a region that is nothing but the province ends up
  // empty and returns it whole below.
  std::string region = regionTitle.rfind(province, 0) == 0 ? regionTitle.substr(province.size()) : regionTitle;
  region = base::text::TrimBlanks(region);
  if (region.empty()) return province;
  std::string head;
  // Here 12 is a hard limit, six double-byte characters, unlike TakeHeadWhole, which may take one
  // byte more.
  base::text::TakeHeadWithin(12, region, head);
  return provinceShort + head;
}

std::string MacDateText(TDateTime macTime) { return base::time::DateText(macTime); }

bool MakeDiscountRow(const TInvoiceDTL& line, bool isRedLetter, PreviewDiscountRow& row) {
  const int64_t discountFen = RecordFen(line.Discount);
  // The row is left untouched, so a caller may read it only after true.
  if (discountFen == 0) return false;
  // An amount of 10000 fen with a discount of 1000 gives a rate of 0.90.
  const int64_t moneyFen = RecordFen(line.ItemMoney);
  // A rate against a line of no amount means nothing; it stays empty rather
  // than showing an infinite rate.
  row.rate = moneyFen != 0 ? ShareLeftText(moneyFen, discountFen) : std::string();
  row.amount = FenGeneralText(isRedLetter ? discountFen : -discountFen);
  return true;
}

// Only the captions trade places here; the column values are not touched.
std::pair<std::string, std::string> ColumnCaptions(bool isNumPriceSwapped) {
  const std::string number = base::text::Gbk("数量"), price = base::text::Gbk("单价");
  return isNumPriceSwapped ? std::pair{price, number} : std::pair{number, price};
}

// Both names go through the same two-line split, so payer and taxpayer obey the same byte limits.
PreviewPrintFields MakePreviewPrintFields(const std::string& customer, const std::string& compName,
                                          const std::string& memo, bool isNumPriceSwapped) {
  PreviewPrintFields f;
  f.payer = SplitNameLines(customer);
  f.taxpayer = SplitNameLines(compName);
  f.remarks = SplitRemarkLines(memo);
  std::tie(f.numberCaption, f.priceCaption) = ColumnCaptions(isNumPriceSwapped);
  return f;
}

}  // namespace desk
