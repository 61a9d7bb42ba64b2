/*
 * Checks the declaration rules with plain values alone: address and date checks, verification
 * states, the period list, tax rates, the sub-account text to be signed and the printed period
 * report. Each test builds its own input, calls one or two functions and compares the result, so
 * the tests share no state and can run in any order. Expected texts are written out digit by
 * digit, so a shift in a layout fails here before a collector or tax server sees it. Chinese texts
 * are turned into GBK before they are compared, as the code under test works in GBK.
 */
#include "declare/DeclareRules.h"

#include <gtest/gtest.h>

#include <iterator>

#include "data/ProductStore.h"
#include "operations/MainWindowFlow.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

TEST(IsValidIP, Cases) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"192.168.1.20", true}, {"0.0.0.0", true},    {"255.255.255.255", true},
      {"300.1.1.1", false},   {"1.1.1.300", false}, {"1.1.1", false},
      {"1.1.1.", false},      {"1..1.1", false},    {"a.b.c.d", false},
      {"1.1.1.1.1", false},   {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidIP(c.text), c.valid) << c.text;
}

// With the collector on the 15th, the period declaration and the audit card accept an end date up
// to the 14th only, while the detail declaration and the sub-account also accept the 15th itself.
// Each form is tried on both sides of its limit.
TEST(EndDateRules, EachFormKeepsItsRule) {
  const Day collector{2024, 3, 15};
  const struct {
    DeclareForm form;
    Day end;
    bool accepted;
  } cases[] = {
      {DeclareForm::PeriodDeclaration, {2024, 3, 14}, true}, {DeclareForm::PeriodDeclaration, {2024, 3, 15}, false},
      {DeclareForm::AuditCard, {2024, 3, 14}, true},         {DeclareForm::AuditCard, {2024, 3, 15}, false},
      {DeclareForm::DetailDeclaration, {2024, 3, 15}, true}, {DeclareForm::DetailDeclaration, {2024, 3, 16}, false},
      {DeclareForm::SubAccount, {2024, 3, 15}, true},        {DeclareForm::SubAccount, {2024, 3, 16}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EndDateAccepted(EndDateRuleOf(c.form), c.end, collector), c.accepted)
        << static_cast<int>(c.form) << " " << IsoText(c.end);
  }
}

TEST(CheckAllVerified, StatusesAreReadByTheirHigh16Bits) {
  // 0x00340102 still counts as verified because its upper half is 0x0034 whatever the lower half
  // holds. The bare 0x34 has an upper half of 0 and yet is not 0, so it is a failure, and only a
  // full 0 means unverified.
  EXPECT_EQ(ClassifyInvInfo(0x00340000), VerifyState::AllVerified);
  EXPECT_EQ(ClassifyInvInfo(0x00340102), VerifyState::AllVerified);
  EXPECT_EQ(ClassifyInvInfo(0x34), VerifyState::Failed);
  EXPECT_EQ(ClassifyInvInfo(0), VerifyState::Unverified);
  EXPECT_EQ(ClassifyInvInfo(-1), VerifyState::Failed);
}

TEST(PeriodList, PreviousMonthSelectedNoneInJanuary) {
  std::vector<DeclarePeriodRow> rows = {{"2024-01-01", "2024-01-31", "1"},
                                        {"2024-02-01", "2024-02-29", "2"},
                                        {"2023-12-01", "2023-12-31", "12"},
                                        {"2024-03-01", "2024-03-31", "3"}};
  // The 2023 row is dropped, which leaves three items. The selection is a position counted from 0:
  // March picks item 1, the February period, and January has no earlier month in its year. June
  // would need a fifth item, so nothing is selected rather than an index past the end.
  const PeriodList march = BuildPeriodList(rows, 2024, 3);
  ASSERT_EQ(march.items.size(), 3u);
  EXPECT_EQ(march.items[1], base::text::Gbk("2#: 2024/02/01－2024/02/29"));
  EXPECT_EQ(march.selected, 1);
  EXPECT_EQ(BuildPeriodList(rows, 2024, 1).selected, -1);
  EXPECT_EQ(BuildPeriodList({}, 2024, 3).selected, -1);
  EXPECT_EQ(BuildPeriodList(rows, 2024, 6).selected, -1) << "fewer periods than months gone";
}

// Covers a leap February, a common one, and January, where the year has to step back as well.
TEST(MonthEnd, NaturalMonthEndsAtTheLastDayOfThePreviousMonth) {
  EXPECT_EQ(LastDayOfPreviousMonth({2024, 3, 15}), (Day{2024, 2, 29}));
  EXPECT_EQ(LastDayOfPreviousMonth({2025, 1, 5}), (Day{2024, 12, 31}));
  EXPECT_EQ(LastDayOfPreviousMonth({2023, 3, 1}), (Day{2023, 2, 28}));
}

// The answer's bytes 9-12 and 13-16, counted from 0: the hex digits 19-26
// and 27-34 counted from 1. Begin and end differ in every digit, and the
// digits around them are no date, so a read two characters off cannot pass.
TEST(ReportText, DatesAreReadFromCharacters19And27NotTwoCharactersEarly) {
  std::string text(440, 'F');
  text.replace(18, 16, "1999123120000102");
  Day b, e;
  ASSERT_TRUE(ReportTextDates(text, b, e));
  EXPECT_EQ(b, (Day{1999, 12, 31}));
  EXPECT_EQ(e, (Day{2000, 1, 2}));
  // Only the end date changes, to 30 February: eight digits are not enough, they must name a real
  // day. The begin date is still good, so one bad date refuses the whole text.
  text.replace(26, 8, "20000230");
  EXPECT_FALSE(ReportTextDates(text, b, e));
  EXPECT_FALSE(ReportTextDates(std::string(440, '0'), b, e));
  // The end date fills positions 26 to 33, so 34 characters are the least that can be read and 33
  // must be refused.
  EXPECT_FALSE(ReportTextDates(text.substr(0, 33), b, e)) << "the end date cut short";
}

TEST(TaxCompletion, RateTextsAndSkippedItems) {
  // The four digits are hundredths of a percent: 0350 is 3.50, and a whole rate such as 0300 loses
  // its decimals.
  EXPECT_EQ(TaxRateText("0300"), "3");
  EXPECT_EQ(TaxRateText("1700"), "17");
  EXPECT_EQ(TaxRateText("0350"), "3.50");
  EXPECT_EQ(TaxRateText("0005"), "0.05");
  TTaxItem items;
  items.Count = "4";
  // Two of the four items drop out: B for its index 00 and C for its rate, which starts with
  // blanks. The rows kept stay in the card's order.
  items.Items = {{"01", "00000001", "0300", "A", "a"},
                 {"00", "00000002", "0300", "B", "b"},
                 {"03", "00000003", "  00", "C", "c"},
                 {"0A", "0000000A", "1700", "D", "d"}};
  const std::vector<TaxItemRow> rows = CardTaxItems(items);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].TaxItemIndex, "01");
  EXPECT_EQ(rows[0].TaxRate, "3");
  EXPECT_EQ(rows[1].TaxItemIndex, "0A");
  EXPECT_EQ(rows[1].TaxRate, "17");
}

TEST(SubAccountData, LayoutOfTheSignedText) {
  SubAccountSums sums;
  sums.normalCount = 2;
  sums.redCount = 1;
  sums.voidCount = 1;
  // The second field tells normal sales (1) from red-letter ones (2), whose money is negative
  // here. The index "2" has no leading zero and must still find item 02.
  sums.items = {{"01", 1, 10000}, {"2", 1, 350}, {"01", 2, -3000}};
  SubAccountData data;
  std::string error;
  ASSERT_TRUE(BuildSubAccountData("1234567890abcdef", {2024, 2, 1}, {2024, 2, 29}, sums, {"01", "02"}, data, error));
  // The text has a fixed length of 256: the taxpayer number padded to 18 with zeros and put in
  // capitals, two dates, three counts of 4 digits, six item indexes of 2, then six normal and six
  // red-letter sums of 8 hex digits each. 10000 fen becomes 00002710 and 350 becomes 0000015E.
  ASSERT_EQ(data.text.size(), 256u);
  EXPECT_EQ(data.text.substr(0, 18), "001234567890ABCDEF");
  EXPECT_EQ(data.text.substr(18, 16), "2024020120240229");
  EXPECT_EQ(data.text.substr(34, 12), "000200010001");
  EXPECT_EQ(data.text.substr(46, 12), "010200000000");
  EXPECT_EQ(data.text.substr(58, 16), "000027100000015E");
  // The red-letter sums begin at 58 + 6 * 8 = 106 and end at 154. The sum is written without its
  // sign: -3000 becomes 3000, or BB8 in hex.
  EXPECT_EQ(data.text.substr(106, 8), "00000BB8");
  EXPECT_EQ(data.text.substr(154), std::string(102, '0'));
  EXPECT_EQ(data.normalTotalFen, 10350);
  EXPECT_EQ(data.redTotalFen, 3000);
}

// Mends the sub-account sums being matched to Tax_Item by their digits: the
// lines keep the index in decimal (10 for the card's 0A, 16 for its 10), so
// 0A's sales went to the slot of 10 and 10's to none.
TEST(SubAccountData, LineSumsMeetTheCardsItemsAcrossTheTwoSpellings) {
  SubAccountSums sums;
  sums.normalCount = 3;
  sums.items = {{"03", 1, 100}, {"10", 1, 200}, {"16", 1, 400}};
  SubAccountData data;
  std::string error;
  ASSERT_TRUE(
      BuildSubAccountData("1234567890ABCDEF", {2024, 2, 1}, {2024, 2, 29}, sums, {"03", "0A", "10"}, data, error))
      << error;
  ASSERT_EQ(data.itemSlots.size(), 3u);
  const struct {
    const char* index;
    int64_t normalFen;
  } kSlots[] = {{"03", 100}, {"0A", 200}, {"10", 400}};
  for (size_t k = 0; k < std::size(kSlots); ++k) {
    SCOPED_TRACE(kSlots[k].index);
    EXPECT_EQ(data.itemSlots[k].index, kSlots[k].index);
    EXPECT_EQ(data.itemSlots[k].normalFen, kSlots[k].normalFen);
  }
  // The signed text keeps the card's own spelling of each index, and the three unused places are
  // filled with 00.
  EXPECT_EQ(data.text.substr(46, 12), "030A10000000");
  EXPECT_EQ(data.normalTotalFen, 700);
}

// The layout has six item places, so sales on a seventh item cannot be declared and must stop the
// build. The number must also be hex digits throughout, which Z is not, and 5 characters are too
// few.
TEST(SubAccountData, RefusesBeforeSigning) {
  SubAccountSums sums;
  sums.items = {{"07", 1, 100}};
  const std::vector<std::string> seven = {"01", "02", "03", "04", "05", "06", "07"};
  SubAccountData data;
  std::string error;
  EXPECT_FALSE(BuildSubAccountData("1234567890ABCDEF", {2024, 2, 1}, {2024, 2, 29}, sums, seven, data, error));
  sums.items = {{"01", 1, 100}};
  EXPECT_TRUE(BuildSubAccountData("1234567890ABCDEF", {2024, 2, 1}, {2024, 2, 29}, sums, seven, data, error))
      << "a seventh tax item without sales is no reason to refuse";
  EXPECT_FALSE(BuildSubAccountData("1234567890ABCDEZ", {2024, 2, 1}, {2024, 2, 29}, sums, {"01"}, data, error));
  EXPECT_FALSE(BuildSubAccountData("12345", {2024, 2, 1}, {2024, 2, 29}, sums, {"01"}, data, error));
}

}  // namespace

#include "declare/DeclarationReport.h"

namespace {

TEST(DeclarationReport, EmptyAndFilledReportsCarryTheirFrame) {
  desk::DeclarationReportHead head{"91440300TEST", base::text::Gbk("测试商户"), "2024-02-01", "2024-02-29",
                                   "2024-03-15"};
  std::vector<desk::PeriodReportRow> rows = {
      {"2024-02-01", "2024-02-29", 3, 1, 1, 12345, 500, 0, {{"01", base::text::Gbk("商业"), 12000, 500}}}};
  const desk::print::ReportLayout layout = desk::print::LayoutReport(desk::BuildDeclarationReport(head, rows));
  ASSERT_EQ(layout.pages.size(), 1u);
  EXPECT_GT(layout.paperWidthMm, layout.paperLengthMm) << "across the page";
  std::string all;
  // The bar between texts keeps a wanted string from matching across the end of one text and the
  // start of the next.
  for (const std::string& t : desk::print::PageTexts(layout.pages[0])) all += t + "|";
  for (const char* want :
       {"申报数据报表", "合计：1", "第1页", "123.45", "120.00", "商业", "申报日期 :2024/02/01---2024/02/29"}) {
    EXPECT_NE(all.find(base::text::Gbk(want)), std::string::npos) << want;
  }
  // A report without rows still gives one page with a total of 0, so printing an empty period list
  // yields a sheet and not nothing.
  const desk::print::ReportLayout empty = desk::print::LayoutReport(desk::BuildDeclarationReport(head, {}));
  ASSERT_EQ(empty.pages.size(), 1u);
  std::string e;
  for (const std::string& t : desk::print::PageTexts(empty.pages[0])) e += t + "|";
  EXPECT_NE(e.find(base::text::Gbk("合计：0")), std::string::npos);
}

}  // namespace
