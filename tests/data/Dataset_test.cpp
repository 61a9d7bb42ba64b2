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

// An amount goes through a data set as the stored whole fen both ways: read
// back, kept after its post, copied into another table's row and posted
// again with another column edited, it is the same fen every time. A hand-out
// in yuan through a binary fraction would lose the fen of the largest amount
// and a copy taking fen for yuan would store it a hundredfold.
TEST_F(DatasetTest, MoneyTravelsAsTheSameWholeFenThroughReadsCopiesAndEdits) {
  const struct {
    const char* name;
    Value written;
    int64_t fen;
  } cases[] = {
      {"yuan text 0.29", std::string("0.29"), 29},
      {"yuan text 1.005 rounded half up once", std::string("1.005"), 101},
      {"negative yuan text", std::string("-2.675"), -268},
      {"largest total of the collector", std::string("42949672.95"), 4294967295},
      {"largest amount a yuan text spells", std::string("999999999999999.99"), 99'999'999'999'999'999},
      {"whole fen", FenValue(29), 29},
      {"whole fen beyond a double's digits", FenValue(9'007'199'254'740'993), 9'007'199'254'740'993},
      {"a caller's yuan number", 0.29, 29},
  };
  Dataset invoices(m_db, *FindTable(MainTables(), "Invoice"));
  Dataset copies(m_db, *FindTable(MainTables(), "TempInvoice"));
  ASSERT_GE(invoices.Open(), 0);
  ASSERT_GE(copies.Open(), 0);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string number = std::to_string(10000000 + ++n);
    ASSERT_EQ(invoices.Append(), kDbOk);
    invoices.SetField("Inv_No", std::string("000000000001"));
    invoices.SetField("Invoice_NO", number);
    invoices.SetField("Invoice_Type", int64_t{1});
    invoices.SetField("Invoice_Money", c.written);
    ASSERT_EQ(invoices.Post(), kDbOk);
    const Value kept = invoices.Field("Invoice_Money");
    ASSERT_TRUE(std::holds_alternative<int64_t>(kept));
    EXPECT_EQ(AsFen(kept), c.fen);

    RowSet stored;
    ASSERT_EQ(m_db.Query("SELECT Invoice_Money FROM Invoice WHERE Invoice_NO = ?", {number}, stored), 1);
    ASSERT_TRUE(std::holds_alternative<int64_t>(stored.At(0, size_t{0})));
    EXPECT_EQ(AsInt(stored.At(0, size_t{0})), c.fen);

    Dataset read(m_db, invoices.Table());
    ASSERT_EQ(read.Open("Invoice_NO = ?", {number}), 1);
    EXPECT_EQ(AsFen(read.Field("Invoice_Money")), c.fen);

    ASSERT_EQ(copies.Append(), kDbOk);
    for (const ColumnDef& col : read.Table().columns) ASSERT_EQ(copies.SetField(col.name, read.Field(col.name)), kDbOk);
    ASSERT_EQ(copies.Post(), kDbOk);
    ASSERT_EQ(copies.Edit(), kDbOk);
    copies.SetField("Customer", std::string("x"));
    ASSERT_EQ(copies.Post(), kDbOk);
    ASSERT_EQ(m_db.Query("SELECT Invoice_Money FROM TempInvoice WHERE Invoice_NO = ?", {number}, stored), 1);
    EXPECT_EQ(AsInt(stored.At(0, size_t{0})), c.fen);
    EXPECT_EQ(AsFen(copies.Field("Invoice_Money")), c.fen);
  }
}

// The price and discount columns hold yuan as REAL: read once into fen,
// rounded half up on the amount's digits.
TEST(DatasetMoney, RealYuanColumnIsReadOnceIntoWholeFen) {
  const struct {
    Value stored;
    int64_t fen;
  } cases[] = {{0.29, 29}, {1.005, 101}, {-2.675, -268}, {42949672.95, 4294967295}, {Null{}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(AsText(c.stored));
    EXPECT_EQ(RealYuanToFen(c.stored), c.fen);
  }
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
