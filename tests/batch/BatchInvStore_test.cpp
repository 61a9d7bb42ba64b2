/*
 * Checks that batch rows survive a round trip through BatchInvStore and that issued rows are kept
 * out of later marking. Each test fills the table with Replace, changes or reads it by ListNO, and
 * looks at the outcome through List, which returns the row count.
 */
#include "data/BatchInvStore.h"

#include <gtest/gtest.h>

#include "DataRootTest.h"
#include "batch/BatchImport.h"
#include "BatchFixtures.h"
#include "text/Gbk.h"

namespace {

class BatchInvStoreTest : public k7test::DataRootTest {};

TEST_F(BatchInvStoreTest, ReplacedRowsReadBackWithEmptyNumbersStillEmpty) {
  std::vector<desk::BatchRow> rows;
  desk::BatchImportFault fault;
  ASSERT_TRUE(desk::ParseBatchText(k7test::FixtureTextFile(k7test::FixtureInvoices()), rows, fault));
  desk::BatchInvStore store(*m_dm);
  ASSERT_EQ(store.Replace(rows), desk::db::kDbOk);
  std::vector<desk::BatchRow> back;
  ASSERT_EQ(store.List(back), 2);
  EXPECT_EQ(back[0].Customer, rows[0].Customer);
  EXPECT_FALSE(back[0].Zhekou1.has_value());
  // A missing price must not come back as 0, which the import rules treat as a figure not entered.
  EXPECT_FALSE(back[0].Lines[1].Price.has_value());
  EXPECT_EQ(back[1].Zhekou1, 0.5);
  EXPECT_EQ(back[1].Lines[5].Number, 0.5);
  EXPECT_EQ(back[1].Memo1, rows[1].Memo1);

  // A second import replaces the first whole.
  ASSERT_EQ(store.Replace({rows[1]}), desk::db::kDbOk);
  ASSERT_EQ(store.List(back), 1);
  // The row keeps the number 2 from its import although it is now alone: Replace does not
  // renumber.
  EXPECT_EQ(back[0].ListNO, 2);
}

TEST_F(BatchInvStoreTest, IssuedRowsStayIssuedAndAreNeverMarkedAgain) {
  std::vector<desk::BatchRow> rows(3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].ListNO = static_cast<int64_t>(i + 1);
  desk::BatchInvStore store(*m_dm);
  ASSERT_EQ(store.Replace(rows), desk::db::kDbOk);
  EXPECT_EQ(store.CountUnissued(), 3);
  ASSERT_EQ(store.MarkIssued(2), 1);
  EXPECT_EQ(store.CountUnissued(), 2);
  // Only a negative result is a failure here.
  ASSERT_GE(store.SetCanprintAll(true), 0);
  std::vector<desk::BatchRow> back;
  ASSERT_EQ(store.List(back), 3);
  EXPECT_TRUE(back[0].Canprint);
  EXPECT_FALSE(back[1].Canprint) << "an issued row keeps its mark";
  EXPECT_TRUE(back[1].Isprint);
  EXPECT_EQ(store.SetCanprint(2, true), 0);
}

}  // namespace
