/*
 * Turns an invoice into a map from label names to GBK texts for its family's paper picture. The
 * exported functions pick the family's FamilyPreview and call through it, and the families build
 * their descriptions and fillers from the helpers in the preview namespace. An invoice about to be
 * issued is shown from the record and the session, a staged one from its stored rows.
 * StageFamilyTexts does the whole staged round: it reads the rows, makes the texts and writes the
 * print columns back. Describe and the line fillers must agree on label names, a stem followed by
 * the line number from 1.
 */
#include "entry/FamilyPreview.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "core/ExportMarks.h"
#include "core/Money.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/InvoiceStore.h"
#include "data/StagedInvoiceStore.h"
#include "data/SystemValues.h"
#include "data/dmMain.h"
#include "entry/Families.h"
#include "issue/PreviewTexts.h"
#include "text/Gbk.h"
#include "text/GbkText.h"
#include "text/TextRules.h"

namespace desk {

namespace preview {

namespace {

using base::text::Gbk;
using base::text::TrimSpaces;

// The format has to take an int precision and then a double, as "%.*f" does. A result longer than
// 511 characters is cut rather than written past the buffer.
std::string Printf(const char* format, int decimals, double value) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, decimals, value);
  return buf;
}

// Counts the characters behind the first point: "12.345" gives 6 - 2 - 1 = 3, and a text without a
// point gives 0.
size_t DecimalsShown(const std::string& text) {
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : text.size() - point - 1;
}

// The quantity of a line about to be issued; the export form keeps the
// line's own decimals where the purchase form shows the shortest text.
std::string ConfirmQuantity(const TInvoiceDTL& line, bool isLineDecimals) {
  const double q = RecordQuantity(line.ItemNum, line.NumDec);
  // Zero and negative quantities leave here too, not only very small ones.
  if (q <= 0.00001) return FixedEight(q);
  if (DecimalsShown(GeneralNumber(q)) >= 2) {
    // A negative precision counts as omitted in printf and would print six decimals, so it is
    // raised to 0.
    return isLineDecimals ? Printf("%.*f", std::max(0, std::atoi(line.NumDec.c_str())), q) : GeneralNumber(q);
  }
  return FixedTwo(q);
}

// The vehicle forms' total including tax, shown only when not 0.
std::string VehicleMoney(int64_t fen, bool isRed) {
  if (fen == 0) return {};
  // The sign comes from isRed alone. Taking the magnitude first keeps a stored -1250 from showing
  // two minus signs.
  return (isRed ? "-" : "") + FenText(Magnitude(fen));
}

}  // namespace

// Describe marks a cell as fixed when its caption is not null, so C and N make fixed labels and D
// a data label.
Item C(const char* caption, int span) { return {caption, nullptr, span}; }
Item D(const char* name, int span, const char* printField) { return {nullptr, name, span, printField}; }
Item N(const char* name, const char* caption, int span) { return {caption, name, span}; }

namespace {

// The line items of the page each line label shows; the figures are
// right-aligned on paper and print as they are.
const char* LineItemOf(std::string_view column) {
  static constexpr std::pair<std::string_view, const char*> kLineItems[] = {
      {"lbItem", "ItemCName"}, {"LBUNIT", "Item_Unit"}, {"LBPRODNO", "Product_NO"}};
  // The match is exact, including case. Columns not in the table get an empty print field.
  for (const auto& [stem, field] : kLineItems) {
    if (stem == column) return field;
  }
  return "";
}

}  // namespace

// Lays the rows out one grid row each, items left to right; the item lines go
// after row `linesAfter` with the given column names.
PreviewFamilyDesc Describe(InvoiceFamily family, int tradeType, const char* suffix, const char* paperTitle,
                           int lineCount, std::initializer_list<const char*> lineColumns, size_t linesAfter,
                           Rows rows) {
  // The values follow the member order of PreviewFamilyDesc. The column count starts at 0 and the
  // cells empty; both are filled below.
  PreviewFamilyDesc d{family,
                      tradeType,
                      std::string("TFrm_ServPreview") + suffix,
                      std::string("Frm_ServPreview") + suffix,
                      paperTitle,
                      lineCount,
                      0,
                      {}};
  int row = 0;
  size_t index = 0;
  // Shares `row` with the loop below, so the rows behind the item lines move down. With 8 lines
  // after 3 rows, the lines take grid rows 3 to 10 and the next row is 11.
  auto addLines = [&] {
    for (int line = 1; line <= lineCount; ++line, ++row) {
      int column = 0;
      for (const char* stem : lineColumns) {
        PreviewCell cell;
        cell.name = std::string(stem) + std::to_string(line);
        cell.printField = LineItemOf(stem);
        cell.row = row;
        cell.column = column++;
        cell.lineNo = line;
        d.cells.push_back(cell);
      }
    }
  };
  for (const auto& items : rows) {
    int column = 0;
    for (const Item& item : items) {
      PreviewCell cell;
      cell.name = item.name ? item.name : "";
      cell.caption = item.caption ? item.caption : "";
      cell.isFixed = item.caption != nullptr;
      cell.printField = item.printField ? item.printField : "";
      cell.row = row;
      cell.column = column;
      cell.span = item.span;
      column += item.span;
      d.cells.push_back(cell);
    }
    // The width is taken from `rows` alone, so one of them must span at least as many columns as
    // there are line columns.
    d.columns = std::max(d.columns, column);
    ++row;
    // The index is raised before the test and so counts from 1: a `linesAfter` of 0, or one beyond
    // the last row, adds no item lines.
    if (++index == linesAfter) addLines();
  }
  return d;
}

// Skips the first 4 bytes and takes up to 12 more: "0000123456789012" gives "123456789012". A text
// of 4 bytes or fewer gives an empty one.
std::string MacNoOfStaged(const std::string& macNo) { return macNo.size() > 4 ? macNo.substr(4, 12) : std::string(); }

// Plain bytes [from, to) of a fixed-width packing; what lies beyond the text
// is empty.
std::string Slice(const std::string& text, size_t from, size_t to) {
  // substr throws when the start lies beyond the end, hence this test. `to` must not be below
  // `from`, or the unsigned difference wraps. Bytes [2, 10) of "ABCDEF" are "CDEF".
  if (from >= text.size()) return {};
  return text.substr(from, std::min(to, text.size()) - from);
}

// A name over two labels: the first `first` bytes, then `second` more (one
// more each where a character would be cut); the rest is not shown.
std::pair<std::string, std::string> TwoLines(std::string text, size_t first, size_t second) {
  // The order of the two calls matters: the second takes its bytes from what the first left in
  // `text`, which is a copy for that reason.
  std::string a = TakeHeadWhole(first, text);
  std::string b = TakeHeadWhole(second, text);
  return {base::text::TrimRightSpaces(a), base::text::TrimRightSpaces(b)};
}

// "YYYY/MM/DD" of a date text in either order of separators ("2026/12/05",
// "2026-12-05 10:00:00"); empty for anything else.
std::string SlashDate(const std::string& text) {
  int y = 0, m = 0, d = 0;
  const std::string t = TrimSpaces(text);
  // Skipped separators do not count as conversions, so 3 means that year, month and day were all
  // read. Whatever follows the day, such as a time, is ignored, and "2026-1-5" becomes
  // "2026/01/05".
  if (std::sscanf(t.c_str(), "%4d%*[-/]%2d%*[-/]%2d", &y, &m, &d) != 3) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y, m, d);
  return buf;
}

int64_t Magnitude(int64_t fen) { return fen < 0 ? -fen : fen; }

// A signed amount as the vehicle forms show a red-letter one: "-" and the
// absolute value in shortest text.
std::string Negated(int64_t fen) { return "-" + FenGeneralText(Magnitude(fen)); }

void ConfirmLines(const PreviewFamilyDesc& desc, bool isMarksPaper, const IssuedInvoice& invoice, LabelTexts& t) {
  const TrecordIn& r = invoice.Record;
  const int lineCount = desc.lineCount;
  // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
  // number.
  const size_t count = static_cast<size_t>(std::max(0, std::atoi(r.LineCount.c_str())));
  // Three limits hold together: the count the record states, the lines the paper has and the lines
  // really present.
  for (size_t i = 1; i <= count && i <= static_cast<size_t>(lineCount) && i <= r.Lines.size(); ++i) {
    const TInvoiceDTL& line = r.Lines[i - 1];
    const std::string n = std::to_string(i);
    t["lbItem" + n] = TrimSpaces(line.ItemName);
    // Tested after the name is set, so a line without an amount shows its name and nothing else.
    if (RecordFen(line.ItemMoney) == 0) continue;
    t["labNum" + n] = ConfirmQuantity(line, isMarksPaper);
    t["labPrice" + n] = RecordFenText(line.ItemPrice);
    t["LBUNIT" + n] = TrimSpaces(line.ItemUnit);
    t["lbMoney" + n] = (invoice.RedLetter ? "-" : "") + RecordFenText(line.ItemMoney);
    if (isMarksPaper) t["LBPRODNO" + n] = TrimSpaces(MarksCellText(line.ProductNo));
  }
  PreviewDiscountRow discount;
  if (!r.Lines.empty() && MakeDiscountRow(r.Lines[0], invoice.RedLetter, discount)) {
    t["lbItem2"] = Gbk("折扣");
    t["labNum2"] = discount.rate;
    t["labPrice2"] = discount.amount;
    t["lbMoney2"] = discount.amount;
  }
}

// Adds neither a minus sign nor a discount row: amounts show with the sign they were stored with,
// and each staged line takes its own place on the paper.
void StagedLines(const PreviewFamilyDesc& desc, bool isMarksPaper, const std::vector<StagedFamilyLine>& lines,
                 LabelTexts& t) {
  const size_t lineCount = static_cast<size_t>(desc.lineCount);
  for (size_t i = 0; i < lines.size() && i < lineCount; ++i) {
    const StagedFamilyLine& line = lines[i];
    const std::string n = std::to_string(i + 1);
    t["lbItem" + n] = line.itemName;
    // Set before the amount test, so marks appear even on a line whose amount is 0.
    if (isMarksPaper) t["LBPRODNO" + n] = MarksCellText(line.marks);
    if (line.moneyFen == 0) continue;
    t["labNum" + n] = StagedQuantityText(line.numText, line.num);
    t["labPrice" + n] = FenText(line.priceFen);
    t["LBUNIT" + n] = line.unit;
    t["lbMoney" + n] = FenText(line.moneyFen);
  }
}

// What the purchase and the export form show alike of the invoice about to
// be issued.
void ConfirmCommon(const SessionState& state, const IssuedInvoice& invoice, LabelTexts& t) {
  // Date, tax number and machine number come from the session, the rest mostly from the invoice.
  // No check code is filled in at this stage.
  t["lbTitle"] = InvoiceTitle(state.invoice.RegionTitle);
  t["lbSTitle"] = InvoiceShortTitle(state.invoice.RegionTitle);
  t["lbInvDate"] = MacDateText(state.taxpayer.CurrUserMacTime.MacTime);
  t["lbTransMoney"] = invoice.AmountInWords;
  t["lbTotalMoney"] = FenText(invoice.TotalFen);
  t["lbPrtInvNo"] = invoice.InvNo;
  t["lbTaxNo"] = state.taxpayer.TaxNo;
  t["lbMacNo"] = base::text::LastTwelve(state.taxpayer.MachineNo);
  t["lbUserName"] = invoice.DrawerName;
  t["LbPayee"] = invoice.PayeeName;
  // The customer's number is split over two fields. Each part is trimmed before joining, so
  // padding in the first leaves no gap.
  t["lbTradeName"] = TrimSpaces(invoice.Record.CustomerID) + TrimSpaces(invoice.Record.String9);
}

// `customerIdRest`: the customer's number beyond CustomerID, as the family
// keeps it.
void StagedCommon(const StagedFamilyHead& h, const std::string& customerIdRest, LabelTexts& t) {
  // Titles are not set here; StagedInvoiceTexts adds them after the family's filler has run.
  t["lbInvDate"] = SlashDate(h.invoiceDate);
  t["lbCheckCode"] = h.checkCode;
  t["lbTransMoney"] = h.amountInWords;
  t["lbTotalMoney"] = FenText(h.moneyFen);
  t["lbPrtInvNo"] = h.invoiceNo;
  t["lbTaxNo"] = h.taxNo;
  t["lbMacNo"] = MacNoOfStaged(h.macNo);
  t["lbUserName"] = h.userName;
  t["LbPayee"] = h.payee;
  t["lbTradeName"] = TrimSpaces(h.customerId) + TrimSpaces(customerIdRest);
}

void ConfirmVehicleCommon(const SessionState& state, const IssuedInvoice& invoice, LabelTexts& t) {
  const TrecordIn& r = invoice.Record;
  long long flag = 0;
  // Only a text that parses to 2 makes the invoice a red-letter one; a text that does not parse
  // counts as normal.
  const bool isRed = base::text::ParseWholeNumber(TrimSpaces(r.IssueFlag), flag) && flag == 2;
  // The vehicle is the first line. Without lines the amount is 0, which VehicleMoney shows as an
  // empty text.
  t["lbMoney"] = VehicleMoney(r.Lines.empty() ? 0 : RecordFen(r.Lines[0].ItemMoney), isRed);
  t["lbTransMoney"] = invoice.AmountInWords;
  t["lbInvDate"] = MacDateText(state.taxpayer.CurrUserMacTime.MacTime);
  // Despite its name this label shows the invoice code; the number goes to lbPrtInvNo.
  t["lbInvNo"] = invoice.InvCode;
  t["lbPrtInvNo"] = invoice.InvNo;
  t["lbMacNo"] = base::text::LastTwelve(state.taxpayer.MachineNo);
  t["lbUserName"] = invoice.DrawerName;
}

void StagedVehicleCommon(const StagedFamilyHead& h, LabelTexts& t) {
  t["lbMoney"] = VehicleMoney(h.moneyFen, h.isRedLetter);
  t["lbTransMoney"] = h.amountInWords;
  t["lbInvDate"] = SlashDate(h.invoiceDate);
  t["lbCheckCode"] = h.checkCode;
  t["lbInvNo"] = h.invCode;
  t["lbPrtInvNo"] = h.invoiceNo;
  t["lbMacNo"] = MacNoOfStaged(h.macNo);
  t["lbUserName"] = h.userName;
}

}  // namespace preview

namespace {

// The paper picture of a family without one: no labels.
const PreviewFamilyDesc& NoDesc() {
  // Static, because FamilyDesc hands out a reference that must outlive the call.
  static const PreviewFamilyDesc d{InvoiceFamily::None, 0, {}, {}, {}, 0, 0, {}};
  return d;
}

}  // namespace

const PreviewFamilyDesc& FamilyDesc(InvoiceFamily family) {
  const FamilyPreview* preview = FamilyPreviewOf(family);
  return preview ? preview->desc() : NoDesc();
}

LabelTexts ConfirmTexts(InvoiceFamily family, const SessionState& state, const IssuedInvoice& invoice,
                        bool isNumPriceSwapped) {
  const FamilyPreview* preview = FamilyPreviewOf(family);
  return preview ? preview->confirm(state, invoice, isNumPriceSwapped) : LabelTexts{};
}

StagedTexts StagedInvoiceTexts(InvoiceFamily family, const StagedFamilyInvoice& staged, const SessionState& state,
                               const TaxpayerRow& taxpayer, bool isNumPriceSwapped) {
  const FamilyPreview* preview = FamilyPreviewOf(family);
  // Without a staged head the family's filler is not called, and both labels and columns come back
  // empty.
  if (!staged.hasHead || preview == nullptr) return {};
  StagedTexts texts = preview->staged(staged, state, taxpayer, isNumPriceSwapped);
  // A paper with titles shows the ones the invoice had when it was issued.
  for (const PreviewCell& cell : preview->desc().cells) {
    // Only a title the description has a cell for is set, and it replaces a text the filler may
    // have put there.
    if (cell.name == "lbTitle") texts.labels["lbTitle"] = InvoiceTitle(state.invoice.RegionTitle);
    if (cell.name == "lbSTitle") texts.labels["lbSTitle"] = InvoiceShortTitle(state.invoice.RegionTitle);
  }
  return texts;
}

int StageFamilyTexts(TDm_Tax& dm, InvoiceFamily family, const SessionState& state, bool isNumPriceSwapped,
                     LabelTexts& labels) {
  // Emptied first, so a failed read leaves no labels of an earlier invoice behind.
  labels.clear();
  db::RowSet head, lines;
  // Any result but 1 ends here with the same status, whatever the read itself returned.
  if (InvoiceStore(dm).ReadTempInvoice(head, lines) != 1) return db::kDbNotOpen;
  UserInfoRow user;
  SystemValues(dm).ReadUserInfo(user);
  StagedTexts staged = StagedInvoiceTexts(family, StagedFamilyRowsOf(head, lines), state,
                                          {user.Bank, user.Account, user.Addr, user.Tel}, isNumPriceSwapped);
  // Handed over before the write, so the caller has the labels even when the returned status
  // reports a failed write.
  labels = std::move(staged.labels);
  return StagedInvoiceStore(dm).WritePreviewColumns(staged.columns);
}

}  // namespace desk
