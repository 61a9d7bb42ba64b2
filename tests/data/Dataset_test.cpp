#include "data/Dataset.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "text/Gbk.h"

namespace {

using namespace desk::db;

class DatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_db.Open(m_dir.File("d.db"), "k", true), kDbOk);
    ASSERT_EQ(CreateOrUpgrade(m_db, MainTables()), kDbOk);
    for (const char* roll : {"00000001", "00000101", "00000201"}) {
      ASSERT_EQ(m_db.Exec("INSERT INTO Invoice_Area (Invoice_NO, Inv_Begin_NO, Inv_Property, Is_Over) VALUES "
                          "('144000000001', ?, '01', 0)",
                          {std::string(roll)}),
                1);
    }
    ASSERT_EQ(m_rolls.Open(), 3);
  }
  k7test::TempDir m_dir;
  Database m_db;
  Dataset m_rolls{m_db, *FindTable(MainTables(), "Invoice_Area")};
};

// An amount handed to a money column as yuan text is taken on its digits and
// rounded half up once at the fen, never through a binary fraction.
TEST(DatasetMoney, YuanTextIsStoredAsWholeFenOnItsDigits) {
  const ColumnDef* money = FindTable(MainTables(), "Invoice_Dtl")->Column("Item_Money");
  ASSERT_NE(money, nullptr);
  const struct {
    const char* text;
    int64_t fen;
  } cases[] = {{"0.29", 29}, {"1.005", 101}, {"-2.675", -268}, {"42949672.95", 4294967295}, {"12", 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Value stored = StoredValue(*money, std::string(c.text));
    ASSERT_TRUE(std::holds_alternative<int64_t>(stored));
    EXPECT_EQ(std::get<int64_t>(stored), c.fen);
  }
  // A text that is no amount is left as it is, for the column's rule to refuse.
  EXPECT_EQ(AsText(StoredValue(*money, std::string("12a"))), "12a");
}

TEST_F(DatasetTest, LocateMatchesEveryFieldOrStaysPut) {
  ASSERT_TRUE(m_rolls.Locate("Invoice_NO;Inv_Begin_NO", {std::string("144000000001"), std::string("00000101")}));
  EXPECT_EQ(m_rolls.RecNo(), 1u);
  EXPECT_FALSE(m_rolls.Locate("Invoice_NO;Inv_Begin_NO", {std::string("144000000001"), std::string("101")}));
  EXPECT_EQ(m_rolls.RecNo(), 1u);
  EXPECT_FALSE(m_rolls.Locate("Invoice_NO;NoSuchField", {std::string("144000000001"), std::string("x")}));
  EXPECT_TRUE(m_rolls.Locate("Is_Over", {int64_t{0}}));
  EXPECT_EQ(m_rolls.RecNo(), 0u);
}

TEST_F(DatasetTest, EditPostChangesOnlyTheCurrentRow) {
  ASSERT_TRUE(m_rolls.Locate("Inv_Begin_NO", {std::string("00000201")}));
  ASSERT_EQ(m_rolls.Edit(), kDbOk);
  ASSERT_EQ(m_rolls.SetField("Is_CurrUser", int64_t{1}), kDbOk);
  EXPECT_EQ(m_rolls.SetField("NoSuchField", int64_t{1}), kDbUnknownField);
  ASSERT_EQ(m_rolls.Post(), kDbOk);
  EXPECT_EQ(m_rolls.GetState(), Dataset::State::Browse);
  RowSet rows;
  ASSERT_EQ(m_db.Query("SELECT Inv_Begin_NO FROM Invoice_Area WHERE Is_CurrUser = 1", {}, rows), 1);
  EXPECT_EQ(AsText(rows.At(0, "Inv_Begin_NO")), "00000201");
}

TEST_F(DatasetTest, RefusedPostStaysInEditingAndCancelDiscards) {
  ASSERT_EQ(m_rolls.Append(), kDbOk);
  m_rolls.SetField("Invoice_NO", std::string(21, '1'));  // wider than the column
  EXPECT_EQ(m_rolls.Post(), kDbConstraint);
  EXPECT_EQ(m_rolls.GetState(), Dataset::State::Insert);
  m_rolls.Cancel();
  EXPECT_EQ(m_rolls.GetState(), Dataset::State::Browse);
  EXPECT_EQ(m_rolls.RecordCount(), 3u);
  ASSERT_EQ(m_rolls.Refresh(), 3);
}

TEST_F(DatasetTest, RowsAreAStaticCopyUntilRefreshed) {
  ASSERT_EQ(m_db.Exec("DELETE FROM Invoice_Area WHERE Inv_Begin_NO = '00000001'"), 1);
  EXPECT_EQ(m_rolls.RecordCount(), 3u);
  EXPECT_EQ(AsText(m_rolls.Field("Inv_Begin_NO")), "00000001");
  EXPECT_EQ(m_rolls.Refresh(), 2);
}

TEST_F(DatasetTest, EditOfARowRemovedMeanwhileIsNotReportedAsSaved) {
  ASSERT_EQ(m_db.Exec("DELETE FROM Invoice_Area WHERE Inv_Begin_NO = '00000001'"), 1);
  ASSERT_EQ(m_rolls.Edit(), kDbOk);
  m_rolls.SetField("Is_Over", int64_t{1});
  EXPECT_EQ(m_rolls.Post(), kDbNoRow);
  m_rolls.Cancel();
  EXPECT_EQ(m_rolls.Delete(), kDbNoRow);
  RowSet rows;
  EXPECT_EQ(m_db.Query("SELECT * FROM Invoice_Area", {}, rows), 2);
}

TEST_F(DatasetTest, CallsOutOfStateAreRefused) {
  Dataset closed(m_db, m_rolls.Table());
  EXPECT_EQ(closed.Append(), kDbNotOpen);
  EXPECT_EQ(closed.Edit(), kDbNotOpen);
  EXPECT_EQ(m_rolls.Post(), kDbBadState);
  EXPECT_EQ(m_rolls.SetField("Is_Over", int64_t{1}), kDbBadState);
  ASSERT_EQ(m_db.Exec("DELETE FROM Invoice_Area"), 3);
  ASSERT_EQ(m_rolls.Refresh(), 0);
  EXPECT_EQ(m_rolls.Edit(), kDbNoRow);
  EXPECT_EQ(m_rolls.Delete(), kDbNoRow);
  EXPECT_TRUE(IsNull(m_rolls.Field("Invoice_NO")));
}

}  // namespace
