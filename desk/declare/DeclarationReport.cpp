/*
 * Turns the declared periods into a report of print bands and returns it whole; nothing is printed
 * or read from the database here. Two fixed column sets place both the captions and the rows, so a
 * period's figures and its tax-item lines stay under their headings. The detail bands follow the
 * order of the rows given, and the count and the signature share one summary band.
 */
#include "declare/DeclarationReport.h"

#include "core/CardTaxIndex.h"
#include "print/ReportFrame.h"
#include "text/Gbk.h"

namespace desk {
namespace {

using print::Align;
using print::Column;

using base::text::Gbk;

// Each column is a left edge, a width and an alignment. An edge equals the one before plus its
// width, as 68 + 26 = 94, and the last column ends at 256, so a changed width means moving the
// columns after it.
const std::vector<Column>& PeriodColumns() {
  static const std::vector<Column> columns = {
      {0, 34, Align::Left},    {34, 34, Align::Left},   {68, 26, Align::Right},  {94, 40, Align::Right},
      {134, 26, Align::Right}, {160, 40, Align::Right}, {200, 26, Align::Right}, {226, 30, Align::Right},
  };
  return columns;
}

// Starts at 34, where the second period column starts, so tax-item lines stand indented under
// their period.
const std::vector<Column>& LineColumns() {
  static const std::vector<Column> columns = {
      {34, 34, Align::Left}, {68, 66, Align::Left}, {134, 40, Align::Right}, {174, 40, Align::Right}};
  return columns;
}

}  // namespace

print::ReportDefinition BuildDeclarationReport(const DeclarationReportHead& head,
                                               const std::vector<PeriodReportRow>& rows) {
  print::ReportDefinition report;
  report.orientation = print::Orientation::Landscape;
  report.isHeaderOnEveryPage = false;
  report.isFooterOnEveryPage = false;
  const double width = print::BodyWidthMm(report);
  print::FrameHeader header;
  header.titleGbk = Gbk("申报数据报表");
  header.infoGbk = {print::TaxNoText(head.taxNoGbk), print::TaxNameText(head.taxNameGbk),
                    Gbk("申报日期 :") + print::PaperDate(head.fromGbk) + "---" + print::PaperDate(head.toGbk)};
  header.captionColumns = {PeriodColumns(), LineColumns()};
  header.captionsGbk = {{Gbk("开始日期"), Gbk("截至日期"), Gbk("正常票数"), Gbk("正常票金额"), Gbk("退票数"),
                         Gbk("退票金额"), Gbk("废票数"), Gbk("状态字")},
                        {Gbk("税目索引号"), Gbk("项目名称"), Gbk("正常票金额"), Gbk("退票金额")}};
  report.pageHeader = print::MakeFrameHeader(header, width);
  for (const PeriodReportRow& row : rows) {
    print::Band band =
        print::RowBand(PeriodColumns(),
                       {print::PaperDate(row.BeginDate), print::PaperDate(row.EndDate), std::to_string(row.InvoiceNum),
                        FenText(row.InvoiceMoneyFen), std::to_string(row.RetreatNum), FenText(row.RetreatMoneyFen),
                        std::to_string(row.InvalidNum), std::to_string(row.Status)},
                       9);
    // Holds a period together with its first tax-item line; a period without lines has nothing to
    // be held to.
    band.isKeptWithNext = !row.lines.empty();
    report.details.push_back(band);
    for (const DeclareTaxLine& line : row.lines) {
      report.details.push_back(print::RowBand(LineColumns(),
                                              {ShownTaxIndex(line.TaxItemIndex), line.ItemCName,
                                               FenText(line.InvoiceMoneyFen), FenText(line.RetreatMoneyFen)},
                                              9));
    }
  }
  print::Band summary = print::RowBand({{0, 80, Align::Left}}, {Gbk("合计：") + std::to_string(rows.size())}, 10);
  print::Band signature = print::SignatureBand(10, width);
  // The signature cells move below the count row with a gap of 2 mm: after a row 6 mm high, a cell
  // at 0 goes to 8. The band's height must grow by the same amount to cover them.
  for (print::Cell cell : signature.cells) {
    cell.yMm += summary.heightMm + 2;
    summary.cells.push_back(cell);
  }
  summary.heightMm += signature.heightMm + 2;
  report.summary = summary;
  report.pageFooter = print::MakeFrameFooter(head.printDateGbk, 9, width);
  return report;
}

}  // namespace desk
