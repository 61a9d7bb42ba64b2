/*
 * Checks how sales rows merge into product lines and what the stub, day and sales reports put on
 * their pages. Rows go through MergeSalesRows where the sales report needs it, then through a
 * Build function that returns a page layout. The tests read the layout's texts directly, so
 * nothing is painted or printed. Amounts go in as whole fen and are looked up as yuan text with
 * two decimals, while names and headings are compared in GBK.
 */
#include "records/RecordReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "text/Gbk.h"

namespace desk {
namespace {

using base::text::Gbk;

SalesRow Normal(const char* no, const char* name, double qty, int64_t fen) { return {no, Gbk(name), false, qty, fen}; }
// A red row has a negative amount but a positive quantity, for example 2 pieces for -2000 fen.
SalesRow Red(const char* no, const char* name, double qty, int64_t fen) { return {no, Gbk(name), true, qty, fen}; }

TEST(SalesMerge, RedRowJoinsTheNormalLineOnlyWhenNumberAndNameMatch) {
  const struct {
    const char* name;
    std::vector<SalesRow> rows;
    // Each expected line gives number, name, invoiced quantity and fen, returned quantity and fen,
    // then turnover. Turnover is the sum of the two amounts: 10000 + (-2000) = 8000.
    std::vector<SalesLine> expected;
  } cases[] = {
      {"normal with red",
       {Normal("P1", "茶", 10, 10000), Red("P1", "茶", 2, -2000)},
       {{"P1", Gbk("茶"), 10, 10000, 2, -2000, 8000}}},
      {"red only", {Red("P2", "水", 1, -550)}, {{"P2", Gbk("水"), 0, 0, 1, -550, -550}}},
      // A second name under one number is a product of its own: its red row
      // does not fold into the first name's line.
      {"two names of one number",
       {Normal("P3", "甲", 1, 100), Normal("P3", "乙", 2, 200), Red("P3", "乙", 1, -100)},
       {{"P3", Gbk("甲"), 1, 100, 0, 0, 100}, {"P3", Gbk("乙"), 2, 200, 1, -100, 100}}},
      {"red of another name stays alone",
       {Normal("P4", "甲", 1, 300), Red("P4", "乙", 1, -100)},
       {{"P4", Gbk("甲"), 1, 300, 0, 0, 300}, {"P4", Gbk("乙"), 0, 0, 1, -100, -100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = MergeSalesRows(c.rows);
    // The lines are compared by position, so their order is part of the expectation, and a wrong
    // count has to stop the case before the loop indexes past the end.
    ASSERT_EQ(lines.size(), c.expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].number, c.expected[i].number);
      EXPECT_EQ(lines[i].name, c.expected[i].name);
      EXPECT_DOUBLE_EQ(lines[i].invoiceQuantity, c.expected[i].invoiceQuantity);
      EXPECT_EQ(lines[i].invoiceFen, c.expected[i].invoiceFen);
      EXPECT_DOUBLE_EQ(lines[i].retreatQuantity, c.expected[i].retreatQuantity);
      EXPECT_EQ(lines[i].retreatFen, c.expected[i].retreatFen);
      EXPECT_EQ(lines[i].turnoverFen, c.expected[i].turnoverFen);
    }
  }
}

// Keeps the order of the pages and of the texts within each page; the stub summary test relies on
// that when it reads the values that follow a caption.
std::vector<std::string> AllTexts(const print::ReportLayout& layout) {
  std::vector<std::string> all;
  for (const auto& page : layout.pages) {
    const auto texts = print::PageTexts(page);
    all.insert(all.end(), texts.begin(), texts.end());
  }
  return all;
}

// Matches a whole text, not a part of one: "20.00" is not found inside "120.00".
bool Has(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

TEST(SalesReport, SummaryTotalsEveryPageInFen) {
  std::vector<SalesRow> rows;
  // Each number is used once as a normal and once as a red row, so 240 rows merge into 120 lines,
  // enough to run past one page. The totals are 120 x 101 = 12120 fen, 120 x -1 = -120 fen and, as
  // turnover, 12000 fen.
  for (int i = 0; i < 120; ++i) {
    const std::string no = "P" + std::to_string(1000 + i);
    rows.push_back({no, "x", false, 1, 101});  // 1.01 each
    rows.push_back({no, "x", true, 1, -1});
  }
  const auto lines = MergeSalesRows(rows);
  const auto layout = BuildSalesReport({"110101000000001", Gbk("测试"), "M1"}, "r", false, lines, "2026/12/16");
  // With a single page, front and back would be the same one, and the check that the summary is
  // missing from the first page would contradict those before it.
  ASSERT_GE(layout.pages.size(), 2u);
  const auto last = print::PageTexts(layout.pages.back());
  EXPECT_TRUE(Has(last, Gbk("合计：")));
  EXPECT_TRUE(Has(last, "121.20"));  // 120 x 1.01
  EXPECT_TRUE(Has(last, "-1.20"));   // the red-letter amounts of every page
  EXPECT_TRUE(Has(last, "120.00"));  // turnover
  EXPECT_FALSE(Has(print::PageTexts(layout.pages.front()), Gbk("合计：")));
}

TEST(Reports, EmptyReportsPrintTheirFrameAndSummary) {
  const ReportTaxpayer taxpayer{"110101000000001", Gbk("测试公司"), "M1"};
  // The sales report is built here with its flag set to true, which gives it the department title.
  const struct {
    const char* name;
    print::ReportLayout layout;
    const char* title;
  } cases[] = {
      {"stub", BuildStubReport(taxpayer, "r", {}, "d"), "电子存根报表"},
      {"day", BuildDayReport(taxpayer, "r", {}, "d"), "日交易报表"},
      {"sales", BuildSalesReport(taxpayer, "r", true, {}, "d"), "部门销售报表"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No rows still give one page, which has to carry the title, the taxpayer number, the summary
    // caption and the page number.
    ASSERT_EQ(c.layout.pages.size(), 1u);
    const auto texts = AllTexts(c.layout);
    EXPECT_TRUE(Has(texts, Gbk(c.title)));
    EXPECT_TRUE(Has(texts, Gbk("纳税人识别号：110101000000001")));
    EXPECT_TRUE(Has(texts, Gbk("合计：")));
    EXPECT_TRUE(Has(texts, Gbk("第1页")));
  }
}

TEST(StubReport, InvoiceWithItsLinesAndKindTextAndLandscapePaper) {
  // Kind 2 is printed as 退票, and -2550 fen as -25.50.
  StubInvoice inv{"144001135001",
                  "00000007",
                  2,
                  -2550,
                  "2026-12-16 10:00:00",
                  "1234",
                  Gbk("某公司"),
                  "00000005",
                  {{"01", Gbk("餐费"), 1, -2550}}};
  const auto layout = BuildStubReport({"1", Gbk("某"), "M"}, "r", {inv}, "d");
  EXPECT_DOUBLE_EQ(layout.paperWidthMm, 297);
  const auto texts = AllTexts(layout);
  for (const auto& t : {std::string("144001135001"), std::string("00000007"), Gbk("退票"), std::string("-25.50"),
                        Gbk("餐费"), Gbk("张"), Gbk("审批：")})
    EXPECT_TRUE(Has(texts, t)) << base::text::GbkToUtf8(t);
}

// A voided invoice is stored twice, its normal row beside its void row: the
// stub report prints both rows, and its summary counts the number once with
// no amount, as the other reports count numbers. It counted two invoices and
// the voided amount.
TEST(StubReport, SummaryCountsAVoidedNumberOnceWithoutItsAmount) {
  // Only number, kind and amount vary. The void row keeps the amount of its normal row, so a
  // summary that added up the rows would differ from the expected one.
  auto invoice = [](const char* no, int kind, int64_t fen) {
    return StubInvoice{"144001135001", no, kind, fen, "2026-12-16 10:00:00", "1234", Gbk("某公司"), "", {}};
  };
  const std::vector<StubInvoice> invoices = {invoice("00000001", 1, 2550), invoice("00000001", 3, 2550),
                                             invoice("00000002", 1, 3000), invoice("00000003", 2, -1000)};
  const auto texts = AllTexts(BuildStubReport({"1", Gbk("某"), "M"}, "r", invoices, "d"));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), Gbk("废票")), 1);
  // Both rows of the voided number print their 25.50, although the summary leaves that amount out.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string("25.50")), 2);
  const auto sum = std::find(texts.begin(), texts.end(), Gbk("合计："));
  // The caption and four texts after it must exist before the range below is built. If the caption
  // is missing, the distance is 0 and the test stops here.
  ASSERT_GE(texts.end() - sum, 5);
  // Four rows hold three different numbers. The amount is 3000 - 1000 = 2000 fen, or 20.00; adding
  // up the rows would give 71.00.
  EXPECT_EQ(std::vector<std::string>(sum + 1, sum + 5),
            (std::vector<std::string>{"3", Gbk("张"), Gbk("金额："), "20.00"}));
}

TEST(DayReport, DaysWithTheirItemsAndTheDayCount) {
  // The same day is passed twice, so the day count to be found is 2. The item's 12345 fen appear
  // as 123.45.
  DayRecordRow day{"2026-12-15", 3, "1", "0", "sig", {{"01", Gbk("餐饮"), 12345, 100}}};
  const auto texts = AllTexts(BuildDayReport({"1", Gbk("某"), "M"}, "r", {day, day}, "d"));
  for (const auto& t : {std::string("2026/12/15"), std::string("123.45"), Gbk("餐饮"), std::string("2")})
    EXPECT_TRUE(Has(texts, t)) << base::text::GbkToUtf8(t);
}

TEST(QuantityText, KeepsTheStoredDigitsWithoutTrailingZeros) {
  EXPECT_EQ(QuantityText(2), "2");
  EXPECT_EQ(QuantityText(1.5), "1.5");
  EXPECT_EQ(QuantityText(0.125), "0.125");
  // Negative zero has to lose its sign, or the report would show "-0".
  EXPECT_EQ(QuantityText(-0.0), "0");
}

}  // namespace
}  // namespace desk
