/*
 * Turns record rows into bands and has the report engine lay them out. The three builders take the
 * same path: column lists, a frame header captioned from those lists, Frame for the page header
 * and footer, one band per record or line, then a summary band and LayoutReport. Sales data passes
 * through MergeSalesRows first, and BuildSalesReport totals the merged lines with SumSalesLines.
 * Amounts stay whole fen until FenText writes them, so the sums carry no rounding.
 */
#include "records/RecordReports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "core/CardTaxIndex.h"
#include "print/ReportFrame.h"
#include "records/RecordDtlFlow.h"
#include "text/Gbk.h"

namespace desk {

namespace {

using base::text::Gbk;
using print::Align;
using print::Band;
using print::Column;

constexpr int kFieldFont = 9;
constexpr int kSummaryFont = 10;

// A rule across the band's foot, closing a record.
Band Ruled(Band band, double width, bool isAbove, bool isBelow) {
  if (isAbove) print::AddRule(band, 0, width);
  // The foot rule sits at the band's present height, so a band that is still to grow must be ruled
  // afterwards.
  if (isBelow) print::AddRule(band, band.heightMm, width);
  return band;
}

std::string QuantitySumText(double quantity) {
  char text[48];
  // Adding 0.0 turns a negative zero into a plain one: -0.001 rounds to -0.0, which would print as
  // "-0.00".
  std::snprintf(text, sizeof text, "%.2f", std::round(quantity * 100) / 100 + 0.0);
  return text;
}

print::ReportDefinition Frame(print::Orientation orientation, print::FrameHeader header,
                              const std::string& printDateGbk, int footerFont) {
  print::ReportDefinition report;
  // Set before the width is measured, because BodyWidthMm works from the report, and the header
  // and footer are both made to that width.
  report.orientation = orientation;
  const double width = print::BodyWidthMm(report);
  report.pageHeader = print::MakeFrameHeader(header, width);
  report.pageFooter = print::MakeFrameFooter(printDateGbk, footerFont, width);
  return report;
}

}  // namespace

std::string QuantityText(double quantity) {
  char text[48];
  const int n = std::snprintf(text, sizeof text, "%.6f", quantity);
  // snprintf returns the length the full text needs, which can pass the buffer for a huge value,
  // so the count is held to what was stored. An error gives an empty text.
  size_t end = n > 0 ? std::min(static_cast<size_t>(n), sizeof text - 1) : 0;
  while (end > 0 && text[end - 1] == '0') --end;
  // The zeros go first, then the point they leave bare: "2.000000" shrinks to "2." and then "2",
  // while "100.000000" stops at the point and keeps its 100.
  if (end > 0 && text[end - 1] == '.') --end;
  // A tiny negative such as -0.0000001 is written "-0.000000" and cut down to "-0".
  if (end == 2 && text[0] == '-' && text[1] == '0') return "0";
  return std::string(text, end);
}

print::ReportLayout BuildStubReport(const ReportTaxpayer& taxpayer, const std::string& rangeTextGbk,
                                    const std::vector<StubInvoice>& invoices, const std::string& printDateGbk) {
  // Left edge and width of each column: {31, 22} ends at 53 and the next starts at 54. The same
  // lists place the captions and the rows, which keeps each text under its caption.
  const std::vector<Column> heads = {{0, 30},   {31, 22},  {54, 16},  {71, 28, Align::Right},
                                     {102, 40}, {143, 48}, {192, 60}, {253, 24}};
  const std::vector<Column> lines = {{10, 30}, {41, 110}, {152, 36, Align::Right}, {190, 40, Align::Right}};
  print::FrameHeader header;
  header.titleGbk = Gbk("电子存根报表");
  header.infoGbk = {print::TaxNoText(taxpayer.taxNo), print::TaxNameText(taxpayer.name), rangeTextGbk};
  header.captionColumns = {heads, lines};
  header.captionsGbk = {{Gbk("发票代码"), Gbk("发票号"), Gbk("发票类型"), Gbk("开票金额"), Gbk("开票日期"),
                         Gbk("防伪码"), Gbk("受票单位名称"), Gbk("原票号")},
                        {Gbk("税目索引号"), Gbk("项目名称"), Gbk("数量"), Gbk("金额")}};
  print::ReportDefinition report = Frame(print::Orientation::Landscape, header, printDateGbk, kSummaryFont);
  const double width = print::BodyWidthMm(report);
  // The summary counts numbers, as the other reports do: a voided invoice's
  // normal row and its void row are one invoice, and it has no amount.
  std::map<std::pair<std::string, std::string>, bool> isVoidedNumber;
  for (const StubInvoice& inv : invoices) {
    bool& isVoided = isVoidedNumber[{inv.invCode, inv.invNo}];
    // This pass has to finish before any amount is summed, since a void row may stand after the
    // normal row of its number. Once set, the mark stays.
    isVoided = isVoided || inv.kind == 3;
  }
  int64_t sumFen = 0;
  for (const StubInvoice& inv : invoices) {
    Band detail = Ruled(print::RowBand(heads,
                                       {inv.invCode, inv.invNo, InvoiceKindText(inv.kind), FenText(inv.moneyFen),
                                        print::PaperDate(inv.date), inv.checkCode, inv.customer, inv.oldInvNo},
                                       kFieldFont),
                        width, true, true);
    // A record with lines asks to stay with the band after it, so that its first row is not left
    // alone at the foot of a page.
    detail.isKeptWithNext = !inv.lines.empty();
    report.details.push_back(std::move(detail));
    for (const StubLine& line : inv.lines) {
      // The name column holds the line's own item; the catalogue's name of
      // its tax item goes beside the index, wrapping within the column.
      std::string taxItem = ShownTaxIndex(line.taxItemIndex);
      if (!line.taxItemName.empty()) taxItem += " " + line.taxItemName;
      report.details.push_back(print::RowBand(
          lines, {taxItem, line.itemName, QuantityText(line.quantity), FenText(line.moneyFen)}, kFieldFont));
    }
    // Take number 1 with a normal row of 1000 fen and a void row, and number 2 with a normal row
    // of 500 fen: the map holds two keys, so the summary shows 2 invoices and 500 fen.
    if (!isVoidedNumber[{inv.invCode, inv.invNo}]) sumFen += inv.moneyFen;
  }
  Band summary = print::RowBand(
      {{0, 20}, {20, 30, Align::Right}, {51, 10}, {70, 20}, {90, 40, Align::Right}},
      {Gbk("合计："), std::to_string(isVoidedNumber.size()), Gbk("张"), Gbk("金额："), FenText(sumFen)}, kSummaryFont);
  const Band signature = print::SignatureBand(kSummaryFont, width);
  // The signature's cells join the summary band, 2 mm below its text, so that both print as one
  // band. The shift uses the summary's own height, so the height may grow only after the loop.
  for (auto cell : signature.cells) {
    cell.yMm += summary.heightMm + 2;
    summary.cells.push_back(cell);
  }
  summary.heightMm += signature.heightMm + 2;
  report.summary = Ruled(summary, width, true, false);
  return print::LayoutReport(report);
}

print::ReportLayout BuildDayReport(const ReportTaxpayer& taxpayer, const std::string& rangeTextGbk,
                                   const std::vector<DayRecordRow>& days, const std::string& printDateGbk) {
  const std::vector<Column> heads = {{0, 40}, {45, 30, Align::Right}, {80, 30, Align::Right}, {115, 30, Align::Right}};
  const std::vector<Column> items = {{10, 30}, {42, 70}, {115, 34, Align::Right}, {152, 36, Align::Right}};
  print::FrameHeader header;
  header.titleGbk = Gbk("日交易报表");
  header.infoGbk = {print::TaxNoText(taxpayer.taxNo), rangeTextGbk, print::TaxNameText(taxpayer.name)};
  header.captionColumns = {heads, items};
  header.captionsGbk = {{Gbk("日期"), Gbk("正常票数"), Gbk("退票数"), Gbk("废票数")},
                        {Gbk("税目索引号"), Gbk("项目名称"), Gbk("正常票金额"), Gbk("退票金额")}};
  print::ReportDefinition report = Frame(print::Orientation::Portrait, header, printDateGbk, kSummaryFont);
  const double width = print::BodyWidthMm(report);
  for (const DayRecordRow& day : days) {
    // The refund and void counts are texts in the record and print as they are; only the invoice
    // count is converted.
    Band detail =
        Ruled(print::RowBand(
                  heads, {print::PaperDate(day.day), std::to_string(day.invoiceNum), day.retreatNum, day.invalidNum},
                  kFieldFont),
              width, true, true);
    detail.isKeptWithNext = !day.items.empty();
    report.details.push_back(std::move(detail));
    for (const auto& item : day.items) {
      report.details.push_back(print::RowBand(items,
                                              {ShownTaxIndex(item.taxItemIndex), item.itemName,
                                               FenText(item.invoiceMoneyFen), FenText(item.retreatMoneyFen)},
                                              kFieldFont));
    }
  }
  // The total counts day records, not invoices.
  Band summary =
      print::RowBand({{0, 20}, {20, 30, Align::Right}}, {Gbk("合计："), std::to_string(days.size())}, kSummaryFont);
  const Band signature = print::SignatureBand(kSummaryFont, width);
  for (auto cell : signature.cells) {
    cell.yMm += summary.heightMm + 2;
    summary.cells.push_back(cell);
  }
  summary.heightMm += signature.heightMm + 2;
  report.summary = Ruled(summary, width, true, false);
  return print::LayoutReport(report);
}

// Looks just one row ahead, so the caller must give each red row right after its normal row;
// nothing is sorted or searched. A normal row of 1000 fen followed by its red row of -300 gives
// one line with 1000, -300 and a turnover of 700. A red row without a partner becomes a line of
// its own with a turnover of -300.
std::vector<SalesLine> MergeSalesRows(const std::vector<SalesRow>& rows) {
  std::vector<SalesLine> lines;
  for (size_t i = 0; i < rows.size(); ++i) {
    const SalesRow& row = rows[i];
    SalesLine line{.number = row.number, .name = row.name, .isDiscount = row.isDiscount};
    const SalesRow* red = nullptr;
    int64_t turnoverInvoiceFen = 0;
    if (row.isRed) {
      red = &row;
    } else {
      line.invoiceQuantity = row.quantity;
      line.invoiceFen = row.moneyFen;
      // A discount of -50 keeps its -50 in invoiceFen but adds 0 to the turnover.
      turnoverInvoiceFen = row.moneyFen > 0 ? row.moneyFen : 0;
      // The red-letter row of the same product follows its normal row; a
      // second name under the number is a product of its own.
      if (i + 1 < rows.size() && rows[i + 1].isRed && rows[i + 1].number == row.number &&
          rows[i + 1].name == row.name && rows[i + 1].isDiscount == row.isDiscount) {
        // Moving the index on keeps the loop from taking the red row again as a separate line.
        red = &rows[++i];
      }
    }
    int64_t turnoverRetreatFen = 0;
    if (red != nullptr) {
      line.retreatQuantity = red->quantity;
      line.retreatFen = red->moneyFen;
      turnoverRetreatFen = red->moneyFen < 0 ? -red->moneyFen : red->moneyFen;
    }
    line.turnoverFen = turnoverInvoiceFen - turnoverRetreatFen;
    lines.push_back(std::move(line));
  }
  return lines;
}

// Turnover is added up from the lines, not worked out from the other totals: goods of 1000 fen and
// a discount of -50 give an invoice total of 950 but a turnover of 1000.
SalesTotals SumSalesLines(const std::vector<SalesLine>& lines) {
  SalesTotals t;
  for (const SalesLine& l : lines) {
    if (!l.isDiscount) {
      t.invoiceQuantity += l.invoiceQuantity;
      t.retreatQuantity += l.retreatQuantity;
    }
    t.invoiceFen += l.invoiceFen;
    t.retreatFen += l.retreatFen;
    t.turnoverFen += l.turnoverFen;
  }
  return t;
}

print::ReportLayout BuildSalesReport(const ReportTaxpayer& taxpayer, const std::string& rangeTextGbk,
                                     bool isByDepartment, const std::vector<SalesLine>& lines,
                                     const std::string& printDateGbk) {
  const std::vector<Column> columns = {{0, 26},
                                       {27, 50},
                                       {78, 20, Align::Right},
                                       {99, 24, Align::Right},
                                       {124, 20, Align::Right},
                                       {145, 22, Align::Right},
                                       {168, 22, Align::Right}};
  print::FrameHeader header;
  header.titleGbk = Gbk(isByDepartment ? "部门销售报表" : "商品销售报表");
  header.titleFontSize = 12;
  header.infoGbk = {print::TaxNoText(taxpayer.taxNo), Gbk("机器号：") + taxpayer.macNo,
                    print::TaxNameText(taxpayer.name), rangeTextGbk};
  header.captionColumns = {columns};
  header.captionFontSize = 11;
  header.captionsGbk = {{Gbk(isByDepartment ? "部门编号" : "商品编号"), Gbk(isByDepartment ? "部门名称" : "商品名称"),
                         Gbk("销售量"), Gbk("销售金额"), Gbk("退票量"), Gbk("退票金额"), Gbk("营业额")}};
  print::ReportDefinition report = Frame(print::Orientation::Portrait, header, printDateGbk, 11);
  const double width = print::BodyWidthMm(report);
  for (const SalesLine& l : lines) {
    report.details.push_back(
        Ruled(print::RowBand(columns,
                             {l.number, l.name, QuantityText(l.invoiceQuantity), FenText(l.invoiceFen),
                              QuantityText(l.retreatQuantity), FenText(l.retreatFen), FenText(l.turnoverFen)},
                             kFieldFont),
              width, false, true));
  }
  const SalesTotals t = SumSalesLines(lines);
  // The empty text fills the name column so that the totals fall under their own columns. Quantity
  // totals show two decimals, where the lines show up to six.
  report.summary = print::RowBand(columns,
                                  {Gbk("合计："), "", QuantitySumText(t.invoiceQuantity), FenText(t.invoiceFen),
                                   QuantitySumText(t.retreatQuantity), FenText(t.retreatFen), FenText(t.turnoverFen)},
                                  kFieldFont);
  return print::LayoutReport(report);
}

}  // namespace desk
