/*
 * Checks that period and sub-account reports are replaced as a whole, header and lines together,
 * and that a sub-account's invoices are counted and summed over a period. The report tests store a
 * row, store a changed one for the same period and read the list back; the sum test fills the
 * invoice tables directly through AddInvoice. The last test covers the step to the next calendar
 * day by itself.
 */
#include "data/DeclareStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataRootTest.h"
#include "data/dmMain.h"

namespace {

using namespace desk;

class DeclareStoreTest : public k7test::DataRootTest {
 protected:
  // Lines are numbered from 1 and carry the header's code, number and type, the three columns a
  // join has to match. An empty list gives a header alone, as the void row in the sum test needs.
  void AddInvoice(const char* code, const char* no, int type, const char* date, const char* sub,
                  std::vector<std::pair<const char*, int64_t>> lines) {
    db::Database& c = m_dm->ADOConnect();
    ASSERT_GE(c.Exec("Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, UserDTLNO) Values (?, ?, "
                     "?, ?, ?)",
                     {std::string(code), std::string(no), int64_t{type}, std::string(date), std::string(sub)}),
              0);
    int64_t item = 1;
    for (const auto& [index, fen] : lines) {
      ASSERT_GE(c.Exec("Insert Into Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemTaxIndex, Item_Money) "
                       "Values (?, ?, ?, ?, ?, ?)",
                       {std::string(code), std::string(no), int64_t{type}, item++, std::string(index), fen}),
                0);
    }
  }
};

TEST_F(DeclareStoreTest, APeriodStoredTwiceLeavesOneRowAndOneSetOfLines) {
  DeclareStore store(*m_dm);
  // The header agrees with its lines: 12000 + 345 = 12345 fen.
  PeriodReportRow row{
      "2024-02-01", "2024-02-29", 3, 1, 1, 12345, 500, 0, {{"01", "A", 12000, 500}, {"02", "B", 345, 0}}};
  ASSERT_EQ(store.ReplacePeriodReport(row), db::kDbOk);
  row.InvoiceNum = 4;
  // With one line fewer, a line left over from the first store would show as a size of 2.
  row.lines.pop_back();
  ASSERT_EQ(store.ReplacePeriodReport(row), db::kDbOk);
  std::vector<PeriodReportRow> rows;
  ASSERT_EQ(store.ListPeriodReports(rows), 1);
  EXPECT_EQ(rows[0].InvoiceNum, 4);
  EXPECT_EQ(rows[0].InvoiceMoneyFen, 12345);
  ASSERT_EQ(rows[0].lines.size(), 1u);
  EXPECT_EQ(rows[0].lines[0].InvoiceMoneyFen, 12000);
  ASSERT_EQ(store.PeriodReportsEndingOn("2024-02-29", rows), 1);
  ASSERT_EQ(store.PeriodReportsEndingOn("2024-02-28", rows), 0);
}

TEST_F(DeclareStoreTest, ARefusedLineLeavesTheEarlierPeriodAsItWas) {
  DeclareStore store(*m_dm);
  PeriodReportRow row{"2024-02-01", "2024-02-29", 3, 1, 1, 12345, 500, 0, {{"01", "A", 12000, 500}}};
  ASSERT_EQ(store.ReplacePeriodReport(row), db::kDbOk);
  PeriodReportRow bad = row;
  bad.InvoiceNum = 9;
  // The header and the first line would be accepted by themselves, so the failure comes after part
  // of the report may be written; the earlier row must still be whole then.
  bad.lines.push_back({"02", std::string(400, 'x'), 1, 0});  // wider than the column
  EXPECT_NE(store.ReplacePeriodReport(bad), db::kDbOk);
  std::vector<PeriodReportRow> rows;
  ASSERT_EQ(store.ListPeriodReports(rows), 1);
  EXPECT_EQ(rows[0].InvoiceNum, 3);
  EXPECT_EQ(rows[0].lines.size(), 1u);
}

TEST_F(DeclareStoreTest, SubAccountSumsJoinOnCodeNumberAndTypeCountVoidOnceAndIncludeTheEndDay) {
  // Sub-account 01: one normal invoice, one red-letter, one normal later
  // voided, one on the end day, one the day after; the same number under
  // another code belongs to sub-account 02 and must not join.
  AddInvoice("144031900111", "00000001", 1, "2024-02-01 09:00:00", "01", {{"01", 10000}, {"02", 250}});
  AddInvoice("144031900111", "00000002", 2, "2024-02-10 09:00:00", "01", {{"01", -3000}});
  AddInvoice("144031900111", "00000003", 1, "2024-02-11 09:00:00", "01", {{"01", 7000}});
  AddInvoice("144031900111", "00000003", 3, "2024-02-11 10:00:00", "01", {});
  AddInvoice("144031900111", "00000004", 1, "2024-02-29 18:00:00", "01", {{"02", 100}});
  AddInvoice("144031900111", "00000005", 1, "2024-03-01 08:00:00", "01", {{"01", 999}});
  AddInvoice("144031900222", "00000001", 1, "2024-02-02 09:00:00", "02", {{"01", 55555}});
  DeclareStore store(*m_dm);
  SubAccountSums sums;
  // As text "2024-02-29 18:00:00" sorts after "2024-02-29", so a plain comparison with the end day
  // would lose invoice 00000004. Of the normal rows 00000001, 00000003 and 00000004 in the period
  // the second is void, which leaves two.
  ASSERT_EQ(store.SumSubAccount("01", "2024-02-01", "2024-02-29", sums), db::kDbOk);
  EXPECT_EQ(sums.normalCount, 2);
  EXPECT_EQ(sums.redCount, 1);
  EXPECT_EQ(sums.voidCount, 1);
  int64_t normal01 = 0, normal02 = 0, red01 = 0;
  for (const auto& s : sums.items) {
    if (s.type == 1 && s.taxItemIndex == "01") normal01 += s.moneyFen;
    if (s.type == 1 && s.taxItemIndex == "02") normal02 += s.moneyFen;
    if (s.type == 2 && s.taxItemIndex == "01") red01 += s.moneyFen;
  }
  EXPECT_EQ(normal01, 10000) << "the voided invoice adds nothing, the other code's invoice does not join";
  // 250 fen from 00000001 and 100 fen from 00000004.
  EXPECT_EQ(normal02, 350) << "the end day is in the period";
  EXPECT_EQ(red01, -3000);
}

TEST_F(DeclareStoreTest, SubAccountReportReplacesItsPeriod) {
  DeclareStore store(*m_dm);
  SubAccountReportRow row{"01", "2024-02-01",          "2024-02-29",         "1", "0", "0", 100,
                          0,    std::string(256, 'A'), {{"01", "A", 100, 0}}};
  ASSERT_EQ(store.ReplaceSubAccountReport(row), db::kDbOk);
  row.EleWrite = std::string(256, 'B');
  ASSERT_EQ(store.ReplaceSubAccountReport(row), db::kDbOk);
  std::vector<SubAccountReportRow> rows;
  ASSERT_EQ(store.ListSubAccountReports(rows), 1);
  EXPECT_EQ(rows[0].EleWrite, std::string(256, 'B'));
  EXPECT_EQ(rows[0].lines.size(), 1u);
}

TEST(NextIsoDay, RollsOverMonthsAndLeapDays) {
  EXPECT_EQ(NextIsoDay("2024-02-28"), "2024-02-29");
  EXPECT_EQ(NextIsoDay("2024-02-29"), "2024-03-01");
  EXPECT_EQ(NextIsoDay("2023-12-31"), "2024-01-01");
  // 2023 has no 29 February: an impossible date gives the empty text, as does a text that is no
  // date.
  EXPECT_EQ(NextIsoDay("2023-02-29"), "");
  EXPECT_EQ(NextIsoDay("garbage"), "");
}

}  // namespace
