/*
 * Checks how LayoutReport spreads the bands of a report over pages, and how the frame helpers
 * build headers, footers, money and date texts. A layout test fills a ReportDefinition, lays it
 * out and inspects the placed texts and their yMm, measured from the top edge of the paper, so no
 * printer is involved. SampleReport supplies a complete framed report, while tests of a single
 * rule use bare bands of chosen height. Chinese texts pass through Gbk on both sides, because the
 * comparison is exact.
 */
#include "print/BandReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "print/ReportFrame.h"
#include "text/Gbk.h"

namespace desk::print {
namespace {

using base::text::Gbk;

// Left edge and width in millimetres: 0 to 40, 40 to 100 and 100 to 140, the last one aligned
// right for amounts.
const std::vector<Column> kColumns = {{0, 40}, {40, 60}, {100, 40, Align::Right}};

// A report of `rows` detail lines "row N" under the shared frame, with a
// summary "合计：" and the page footer.
ReportDefinition SampleReport(int rows) {
  ReportDefinition report;
  // Header and footer are both built for this width. Turning the paper afterwards would leave them
  // at the old one, so a landscape variant has to set the orientation before this line.
  const double width = BodyWidthMm(report);
  FrameHeader header;
  header.titleGbk = Gbk("日交易报表");
  header.infoGbk = {TaxNoText("110101000000001"), DateRangeText("2026-01-01", "2026-01-31"), TaxNameText("X")};
  // One column set per caption row, parallel to captionsGbk; here there is a single row.
  header.captionColumns = {kColumns};
  header.captionsGbk = {{Gbk("日期"), Gbk("名称"), Gbk("金额")}};
  report.pageHeader = MakeFrameHeader(header, width);
  report.pageFooter = MakeFrameFooter("2026-02-01", 10, width);
  // The amount is i yuan given in fen, so row 3 shows "3.00". The row number in the text lets a
  // test check the order.
  for (int i = 0; i < rows; ++i)
    report.details.push_back(RowBand(kColumns, {"row " + std::to_string(i), "x", FenText(i * 100)}, 9));
  // Fewer texts than columns are given here, which leaves the amount column empty.
  report.summary = RowBand(kColumns, {Gbk("合计："), std::to_string(rows)}, 10);
  return report;
}

// Counts whole texts only, so a search for page 1 does not also count page 11.
int CountOf(const ReportPage& page, const std::string& text) {
  const auto texts = PageTexts(page);
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

TEST(BandReport, ManyRowsRunOverPagesWithHeaderOnEachAndSummaryOnTheLast) {
  const ReportDefinition report = SampleReport(120);
  const ReportLayout layout = LayoutReport(report);
  ASSERT_GE(layout.pages.size(), 2u);
  // Runs on across the pages, so a row that is lost, repeated or out of order breaks the
  // comparison with "row N".
  int rowsSeen = 0;
  for (size_t p = 0; p < layout.pages.size(); ++p) {
    SCOPED_TRACE(p);
    const auto& page = layout.pages[p];
    EXPECT_EQ(CountOf(page, Gbk("日交易报表")), 1);
    EXPECT_EQ(CountOf(page, Gbk("日期")), 1);
    EXPECT_EQ(CountOf(page, Gbk("第") + std::to_string(p + 1) + Gbk("页")), 1);
    EXPECT_EQ(CountOf(page, Gbk("合计：")), p + 1 == layout.pages.size() ? 1 : 0);
    // The footer stands below every row of the page, inside the bottom margin.
    double footerY = 0;
    double lowestRow = 0;
    for (const auto& t : page.texts) {
      // rfind with position 0 tests for a prefix, as the date follows the label in the same text.
      // Without a footer footerY stays 0 and the check below the loop fails too.
      if (t.text.rfind(Gbk("填表日期："), 0) == 0) footerY = t.yMm;
      if (t.text.rfind("row ", 0) == 0) {
        EXPECT_EQ(t.text, "row " + std::to_string(rowsSeen));
        ++rowsSeen;
        lowestRow = std::max(lowestRow, t.yMm);
      }
    }
    EXPECT_GT(footerY, lowestRow);
    // The lower edge of the footer line may reach 297 - 10 = 287 mm. The tiny allowance absorbs
    // floating-point rounding.
    EXPECT_LE(footerY + LineHeightMm(10), 297 - 10 + 1e-9);
  }
  EXPECT_EQ(rowsSeen, 120);
}

TEST(BandReport, EmptyListStillPrintsHeaderSummaryAndFooterOnOnePage) {
  // With no detail rows there is nothing to trigger a page, yet one page must still come out.
  const ReportLayout layout = LayoutReport(SampleReport(0));
  ASSERT_EQ(layout.pages.size(), 1u);
  EXPECT_EQ(CountOf(layout.pages[0], Gbk("日交易报表")), 1);
  EXPECT_EQ(CountOf(layout.pages[0], Gbk("合计：")), 1);
  EXPECT_EQ(CountOf(layout.pages[0], Gbk("第1页")), 1);
}

TEST(BandReport, BandIsNeverSplitAcrossPages) {
  ReportDefinition report;
  report.marginMm = 10;
  // 277 mm of body: two bands of 100 mm fit, the third goes whole to page 2.
  for (int i = 0; i < 3; ++i) {
    Band band;
    band.heightMm = 100;
    band.cells.push_back(Cell{.yMm = 0, .text = "top" + std::to_string(i)});
    // A text near the lower edge of each band shows that the band moved as a whole: three bands
    // need 300 mm, and "foot2" has to follow "top2".
    band.cells.push_back(Cell{.yMm = 95, .text = "foot" + std::to_string(i)});
    report.details.push_back(band);
  }
  const ReportLayout layout = LayoutReport(report);
  ASSERT_EQ(layout.pages.size(), 2u);
  EXPECT_EQ(CountOf(layout.pages[1], "top2"), 1);
  EXPECT_EQ(CountOf(layout.pages[1], "foot2"), 1);
  EXPECT_EQ(CountOf(layout.pages[0], "foot1"), 1);
}

TEST(BandReport, SummaryThatDoesNotFitOpensAPageWithTheHeader) {
  ReportDefinition report;
  report.pageHeader = RowBand(kColumns, {"head"}, 9);
  Band tall;
  // Of the 277 mm between the default margins this leaves 7 mm, too little for the header and the
  // summary together.
  tall.heightMm = 270;
  tall.cells.push_back(Cell{.text = "tall"});
  report.details.push_back(tall);
  report.summary = RowBand(kColumns, {Gbk("合计：")}, 10);
  const ReportLayout layout = LayoutReport(report);
  ASSERT_EQ(layout.pages.size(), 2u);
  EXPECT_EQ(CountOf(layout.pages[1], "head"), 1);
  EXPECT_EQ(CountOf(layout.pages[1], Gbk("合计：")), 1);
  EXPECT_EQ(CountOf(layout.pages[0], Gbk("合计：")), 0);
}

TEST(BandReport, HeaderOnFirstPageOnlyAndFooterOnLastPageOnly) {
  ReportDefinition report = SampleReport(120);
  report.isHeaderOnEveryPage = false;
  report.isFooterOnEveryPage = false;
  const ReportLayout layout = LayoutReport(report);
  ASSERT_GE(layout.pages.size(), 2u);
  for (size_t p = 0; p < layout.pages.size(); ++p) {
    SCOPED_TRACE(p);
    const bool isFirst = p == 0;
    const bool isLast = p + 1 == layout.pages.size();
    EXPECT_EQ(CountOf(layout.pages[p], Gbk("日交易报表")), isFirst ? 1 : 0);
    // The footer on the last page must still carry that page's own number, not a count of the
    // footers printed.
    EXPECT_EQ(CountOf(layout.pages[p], Gbk("第") + std::to_string(p + 1) + Gbk("页")), isLast ? 1 : 0);
  }
  // Without a header the later pages begin at the top margin.
  double top = 1000;
  // Starts from 1000, beyond any position on the paper, and finds the highest text of page 2. It
  // must lie less than one line below the 10 mm margin, so no gap is kept for the absent header.
  for (const auto& t : layout.pages[1].texts) top = std::min(top, t.yMm);
  EXPECT_LT(top, 10 + LineHeightMm(9));
}

TEST(BandReport, KeptWithNextMovesARecordWithItsFirstLine) {
  ReportDefinition report;
  Band filler;
  // Leaves 7 mm on page 1, not enough for the record and its line together. The flag must
  // therefore take the record along to page 2 instead of leaving it alone at the foot of page 1.
  // The filler has no cells; its height alone takes up the space.
  filler.heightMm = 270;
  report.details.push_back(filler);
  Band record = RowBand(kColumns, {"record"}, 9);
  record.isKeptWithNext = true;
  report.details.push_back(record);
  report.details.push_back(RowBand(kColumns, {"line"}, 9));
  const ReportLayout layout = LayoutReport(report);
  ASSERT_EQ(layout.pages.size(), 2u);
  EXPECT_EQ(CountOf(layout.pages[1], "record"), 1);
  EXPECT_EQ(CountOf(layout.pages[1], "line"), 1);
}

TEST(BandReport, BandTallerThanAPageStandsAloneAndTheLayoutEnds) {
  ReportDefinition report;
  for (int i = 0; i < 2; ++i) {
    Band huge;
    // Higher than any page, so moving it to a fresh page never makes it fit. The layout has to
    // place it anyway, or it would open pages without end.
    huge.heightMm = 400;
    huge.cells.push_back(Cell{.yMm = 0, .text = "huge" + std::to_string(i)});
    // At 350 mm this text lies below the 297 mm sheet and must not appear among the placed texts.
    huge.cells.push_back(Cell{.yMm = 350, .text = "cut"});
    report.details.push_back(huge);
  }
  const ReportLayout layout = LayoutReport(report);
  ASSERT_EQ(layout.pages.size(), 3u);  // one each, then the summary
  EXPECT_EQ(CountOf(layout.pages[0], "huge0"), 1);
  EXPECT_EQ(CountOf(layout.pages[1], "huge1"), 1);
  EXPECT_EQ(CountOf(layout.pages[0], "cut"), 0);
}

TEST(BandReport, LandscapeTurnsTheA4PaperAcross) {
  ReportDefinition report;
  report.orientation = Orientation::Landscape;
  const ReportLayout layout = LayoutReport(report);
  EXPECT_DOUBLE_EQ(layout.paperWidthMm, 297);
  EXPECT_DOUBLE_EQ(layout.paperLengthMm, 210);
  // 297 mm less a default margin of 10 mm on each side.
  EXPECT_DOUBLE_EQ(BodyWidthMm(report), 277);
}

TEST(BandReport, PageCountCellsCarryTheNumberOfAllPages) {
  ReportDefinition report = SampleReport(120);
  // The cell's own text is a prefix to the total, so three pages give "/3". The total is known
  // only once every page is laid out, yet page 1 must show it as well.
  report.pageFooter.cells.push_back(Cell{.text = "/", .kind = CellKind::PageCount});
  const ReportLayout layout = LayoutReport(report);
  const std::string all = "/" + std::to_string(layout.pages.size());
  for (const auto& page : layout.pages) EXPECT_EQ(CountOf(page, all), 1);
}

TEST(ReportFrame, FenTextHasTwoDecimalsAndItsSign) {
  // -5 checks that the sign survives when the whole part is 0, since -5 / 100 gives 0 in integer
  // division. INT64_MIN has no positive counterpart in int64_t, so a plain negation would overflow
  // there.
  const struct {
    int64_t fen;
    const char* text;
  } cases[] = {{0, "0.00"},
               {5, "0.05"},
               {-5, "-0.05"},
               {123450, "1234.50"},
               {-100, "-1.00"},
               {INT64_MIN, "-92233720368547758.08"},
               {INT64_MAX, "92233720368547758.07"}};
  for (const auto& c : cases) EXPECT_EQ(FenText(c.fen), c.text) << c.fen;
}

// A stored date, with or without its time of day, is written in the short
// date format; a text that is no stored date is written as it is.
TEST(ReportFrame, PaperDateTurnsOnlyAStoredDate) {
  // The last two cases are near misses, a day of one digit and a stray letter after a full date;
  // both must come back unchanged rather than half converted.
  const struct {
    const char* given;
    const char* written;
  } cases[] = {
      {"2026-12-15", "2026/12/15"},         {"2026-12-15 10:30:00", "2026/12/15 10:30:00"},
      {"2026/12/15", "2026/12/15"},         {"", ""},
      {"1234-5678-9012", "1234-5678-9012"}, {"2026-12-1", "2026-12-1"},
      {"2026-12-15x", "2026-12-15x"},
  };
  for (const auto& c : cases) EXPECT_EQ(PaperDate(c.given), c.written) << c.given;
}

TEST(ReportFrame, HeaderCarriesTitleTaxpayerRangeAndCaptionRows) {
  FrameHeader header;
  header.titleGbk = Gbk("电子存根报表");
  header.infoGbk = {TaxNoText("123"), TaxNameText(Gbk("某公司")), NumberRangeText("00000001", "00000009")};
  // Two caption rows over the same columns, each paired by index with its texts in captionsGbk.
  header.captionColumns = {kColumns, kColumns};
  header.captionsGbk = {{Gbk("发票代码")}, {Gbk("税目索引号")}};
  const Band band = MakeFrameHeader(header, 190);
  std::vector<std::string> texts;
  for (const auto& c : band.cells) texts.push_back(c.text);
  // Looks for each text anywhere in the band, so the order of the cells is free. A failure prints
  // the missing text in UTF-8 to keep it readable.
  for (const auto& expected : {Gbk("电子存根报表"), Gbk("纳税人识别号：123"), Gbk("纳税人名称：某公司"),
                               Gbk("票号从 :00000001 到：00000009"), Gbk("发票代码"), Gbk("税目索引号")})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << base::text::GbkToUtf8(expected);
  // The second caption row stands under a rule, below the first.
  EXPECT_GE(band.rules.size(), 3u);
}

}  // namespace
}  // namespace desk::print
