/*
 * Exercises ListRows, which reads and edits the data module's lists by column position. The
 * fixture creates the database in a temporary directory, and each test opens a ListRows over it
 * for one EditedList. An edit runs Append, SetText and Post, then Open again before the result is
 * read back. SQL run directly on the same data module seeds rows or checks what a deletion left,
 * and the questions it asks are answered from a queue filled beforehand.
 */
#include "data/ListRows.h"

#include <gtest/gtest.h>

#include <deque>

#include "TempDir.h"
#include "data/Schema.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

class AnsweringPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override {
    ++asked;
    // With no answer queued the reply is No, so an unexpected question cannot confirm anything.
    // The empty check must come first, as front() on an empty deque is undefined.
    const bool answer = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  void Warn(const std::string&, const std::string&) override {}
  std::deque<bool> answers;
  int asked = 0;
};

class ListRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_dm.DataModuleCreate(), db::kDbOk) << m_dm.ErrorText(); }

  // Declaration order matters: m_dm is built from the directory and the prompts, and members are
  // destroyed in reverse, so the module goes before its directory does.
  k7test::TempDir m_dir;
  AnsweringPrompts m_prompts;
  TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
};

// The forms address a list's columns by the positions of its column enum: a
// list whose columns are missing from its table, or fewer than the enum has,
// would show and store the wrong values.
TEST_F(ListRowsTest, EveryListHasTheColumnsOfItsEnumInItsTable) {
  const struct {
    EditedList list;
    const char* name;
    // The enum's last position plus one, as positions count from 0.
    size_t columns;
  } cases[] = {
      {EditedList::Currency, "Currency", listcol::kCurrencyName + 1},
      {EditedList::VehicleModels, "VehicleModels", listcol::kSingleText + 1},
      {EditedList::VehicleTypes, "VehicleTypes", listcol::kSingleText + 1},
      {EditedList::Origins, "Origins", listcol::kSingleText + 1},
      {EditedList::Buyers, "Buyers", listcol::kBuyerPhone + 1},
      {EditedList::Seller, "Seller", listcol::kSellerLevyRate + 1},
      {EditedList::VehicleOffices, "VehicleOffices", listcol::kSingleText + 1},
      {EditedList::Dealers, "Dealers", listcol::kDealerPhone + 1},
      {EditedList::Products, "Products", listcol::kProductTaxItemIndex + 1},
      {EditedList::Operators, "Operators", listcol::kOperatorRemark + 1},
      {EditedList::Units, "Units", listcol::kUnitName + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListRows rows(m_dm, c.list);
    const db::TableDef* table = db::FindTable(db::MainTables(), rows.ListName());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(rows.ColumnCount(), c.columns);
    for (size_t column = 0; column < rows.ColumnCount(); ++column) {
      EXPECT_NE(table->Column(rows.ColumnName(column)), nullptr) << rows.ColumnName(column);
    }
    // An empty list opens with 0 rows; a negative result is a failure.
    EXPECT_GE(rows.Open(), 0);
  }
}

TEST_F(ListRowsTest, AppendedRowIsReadBackWithItsTextsAndItsPriceInFen) {
  ListRows products(m_dm, EditedList::Products);
  ASSERT_GE(products.Open(), 0);
  EXPECT_EQ(products.Text(listcol::kProductNo), "") << "off the rows";
  // Without a current row the price is an empty optional, which differs from a price of 0 fen.
  EXPECT_FALSE(products.Fen(listcol::kProductPrice).has_value());
  ASSERT_EQ(products.Append(), RowEditor::Result::Done);
  EXPECT_EQ(products.GetMode(), RowEditor::Mode::Append);
  products.SetText(listcol::kProductNo, "000007");
  products.SetText(listcol::kProductName, base::text::Gbk("米饭"));
  products.SetText(listcol::kProductPrice, "12.35");
  ASSERT_EQ(products.Post(), RowEditor::Result::Done);
  // Reopening makes the checks below read what the table holds, not the edit buffer.
  ASSERT_GE(products.Open(), 1);
  ASSERT_TRUE(products.Locate(listcol::kProductNo, "000007"));
  EXPECT_EQ(products.Text(listcol::kProductName), base::text::Gbk("米饭"));
  EXPECT_EQ(products.Fen(listcol::kProductPrice), 1235);
  EXPECT_EQ(products.Cell(products.Current(), listcol::kProductName), base::text::Gbk("米饭"));
}

// The product grid shows a stored price (whole fen) as yuan, never as the
// count of fen.
TEST_F(ListRowsTest, ProductGridShowsTheStoredPriceAsYuan) {
  const struct {
    int64_t fen;
    // Trailing zeros are dropped (1250 gives 12.5, 300 gives 3), the leading zero stays (29 gives
    // 0.29), and 4294967295 does not fit a signed 32-bit integer.
    const char* shown;
  } cases[] = {{1235, "12.35"}, {1250, "12.5"}, {300, "3"}, {29, "0.29"}, {-1, "-0.01"}, {4294967295, "42949672.95"}};
  int n = 0;
  for (const auto& c : cases) {
    // Numbers run from 101 upwards in case order, because the loop below takes row r to be case r.
    ASSERT_EQ(m_dm.ExeSQL("Insert Into Product_Item (Product_NO, Product_Price) Values (?, ?)",
                          {std::to_string(100 + ++n), db::FenValue(c.fen)}),
              1);
  }
  ListRows products(m_dm, EditedList::Products);
  ASSERT_EQ(products.Open(), static_cast<int>(std::size(cases)));
  for (size_t r = 0; r < std::size(cases); ++r) {
    SCOPED_TRACE(cases[r].shown);
    EXPECT_EQ(products.Cell(r, listcol::kProductPrice), cases[r].shown);
    ASSERT_TRUE(products.MoveTo(r));
    EXPECT_EQ(products.Text(listcol::kProductPrice), cases[r].shown);
    EXPECT_EQ(products.Fen(listcol::kProductPrice), cases[r].fen);
  }
}

TEST_F(ListRowsTest, DeletionTheDataModuleAsksForIsRefusedOnNoAndDoneOnYes) {
  ASSERT_EQ(m_dm.ExeSQL("Insert Into CGS (CGS) Values (?)", {base::text::Gbk("北河车管所")}), 1);
  ListRows offices(m_dm, EditedList::VehicleOffices);
  ASSERT_EQ(offices.Open(), 1);
  // The first Delete gets No and must leave the row; the second gets Yes.
  m_prompts.answers = {false, true};
  EXPECT_EQ(offices.Delete(), RowEditor::Result::Refused);
  EXPECT_EQ(offices.RowCount(), 1u);
  EXPECT_EQ(offices.Delete(), RowEditor::Result::Done);
  EXPECT_EQ(m_prompts.asked, 2);
  // Asks the table itself, so a row dropped merely from the loaded list would fail here.
  EXPECT_EQ(m_dm.OpenSQL("Select CGS From CGS"), 0);
}

}  // namespace
