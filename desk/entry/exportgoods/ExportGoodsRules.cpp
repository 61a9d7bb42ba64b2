/*
 * Checks and converts the export header and prepares its print fields, without touching widgets.
 * Before issuing, ExportGoodsChecks tests that the fields are filled, and FillExportFields then
 * parses the freight and writes the record. The currency list keeps display entries and codes at
 * equal positions, so a box index leads straight to a code. For printing, ExportPrintColumns
 * cleans the importer's name, lets ExportPrint split the texts and choose the captions, and maps
 * the result to staged columns.
 */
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

using base::text::TakeHeadDBCS;

namespace desk {

namespace {

// Widths of the export fields as the collector stores them.
constexpr size_t kFromAddrBytes = 60;
constexpr size_t kToAddrBytes = 40;
constexpr size_t kCurrencyBytes = 8;
constexpr size_t kContractBytes = 20;
constexpr size_t kTermsBytes = 20;

}  // namespace

FreightCheck FreightFen(const std::string& text, int64_t& fen) {
  // Set before any test, so every refusal leaves 0 and not a stale amount.
  fen = 0;
  if (base::text::TrimBlanks(text).empty()) return FreightCheck::Empty;
  const auto value = TextToFen(text);
  if (!value) return FreightCheck::NotNumber;
  // The sign is dropped before the limit is tested, so a large negative amount is refused too. An
  // amount of -1250 fen comes out as 1250.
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
      return base::text::Gbk("运保费不能为空！");
    case FreightCheck::NotNumber:
      return base::text::Gbk("运保费输入错误！");
    case FreightCheck::TooLarge:
      // The limit is spelled out in this text, 2147483647 fen written as yuan, and does not follow
      // kMaxSignedFieldFen by itself.
      return base::text::Gbk("运保费不能超过21474836.47元，请重新输入！");
  }
  return {};
}

std::string FreightExitText(const std::string& text) {
  const auto rounded = RoundDecimalText(text, 2);
  return rounded ? *rounded : text;
}

CurrencyChoices BuildCurrencyChoices(const std::vector<CurrencyRow>& rows) {
  CurrencyChoices choices;
  for (const CurrencyRow& row : rows) {
    choices.entries.push_back(row.BZNO + "|" + row.BZName);
    choices.codes.push_back(row.BZNO);
  }
  // Looked up after the loop because the search needs the finished code list.
  choices.selected = CurrencyEntryOf(choices, kDefaultCurrencyCode);
  return choices;
}

int CurrencyEntryOf(const CurrencyChoices& choices, const std::string& code) {
  const std::string wanted = base::text::TrimBlanks(code);
  for (size_t i = 0; i < choices.codes.size(); ++i) {
    // Both sides are trimmed, so blanks around a stored code do not prevent a match. With
    // duplicate codes the first entry wins.
    if (base::text::TrimBlanks(choices.codes[i]) == wanted) return static_cast<int>(i);
  }
  return -1;
}

// The first member of each check is true when the field passes. Freight is only tested for being
// filled here; whether it is a number within the limit is decided in FillExportFields.
std::vector<IssueCheck> ExportGoodsChecks(const ExportHeader& header, int currencyIndex) {
  auto filled = [](const std::string& text) { return !base::text::TrimBlanks(text).empty(); };
  return {
      {currencyIndex >= 0, "币种必须正确输入！", "cbBZ"},    {filled(header.FromAddr), "装船口岸不能为空！", "edFrom"},
      {filled(header.ToAddr), "目的地不能为空！", "edTo"},   {filled(header.HTNo), "合同号不能为空！", "edHTNo"},
      {filled(header.MYFS), "贸易方式不能为空！", "edMYFS"}, {filled(header.Freight), "运保费不能为空！", "edYBF"}};
}

std::string FillExportFields(const ExportHeader& header, TrecordIn& record) {
  int64_t freightFen = 0;
  const FreightCheck freight = FreightFen(header.Freight, freightFen);
  // Parsed before the first assignment, so a refusal leaves the record as it was.
  if (freight != FreightCheck::Ok) return FreightRefusalText(freight);
  char date[16];
  // Zero padding keeps the date at ten characters for a four-digit year, month 3 being written as
  // 03; the text and its terminator fit the buffer.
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
  // Each call takes its head off rest, so the second continues where the first stopped. What is
  // left after both is not printed.
  TakeHeadDBCS(40, rest, f.String1);
  TakeHeadDBCS(50, rest, f.String2);
  rest = compName;
  TakeHeadDBCS(35, rest, f.String4);
  TakeHeadDBCS(60, rest, f.String5);
  const std::string quantity = base::text::Gbk("数量Qty");
  const std::string price = base::text::Gbk("单价Price");
  // String8 is the caption at the quantity column's place and String3 the one at the price
  // column's, so a swap exchanges the texts and leaves the fields in position.
  f.String8 = isSwapped ? price : quantity;
  f.String3 = isSwapped ? quantity : price;
  return f;
}

StagedColumns ExportPrintColumns(const std::string& recordCustomer, const std::string& compName, bool isSwapped) {
  std::string customer = base::text::TrimBlanks(recordCustomer);
  // "ABC##123" becomes "ABC". Without a "##", find gives npos and the whole name stays.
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
