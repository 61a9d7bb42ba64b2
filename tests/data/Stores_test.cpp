/*
 * Runs four data stores against the database that the DataRootTest fixture holds in m_dm, and
 * checks what was written by reading it back through the same store. PayerStore and ProductStore
 * are given the data module, while RollStore and PrintLayoutStore are given its connection. A
 * write that later steps build on is checked with ASSERT, so a failure stops the test there
 * instead of giving misleading results further down. The tests look at replacement as a whole, at
 * rows that must stay untouched, and at input the stores must refuse.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataRootTest.h"
#include "data/PayerStore.h"
#include "data/PrintLayoutStore.h"
#include "data/ProductStore.h"
#include "data/RollStore.h"
#include "data/dmMain.h"

namespace {

using namespace desk;

class StoresTest : public k7test::DataRootTest {};

// Flattens the rows to "name=id" in list order, so one comparison covers the count, the order and
// both columns. An empty id still shows, as in "Gamma=".
std::vector<std::string> Names(const std::vector<PayerRow>& rows) {
  std::vector<std::string> names;
  for (const PayerRow& row : rows) names.push_back(row.UserName + "=" + row.UserID);
  return names;
}

TEST_F(StoresTest, PayerEditReplacesItsOldRowAndAnyRowOfTheNewName) {
  PayerStore payers(*m_dm);
  ASSERT_EQ(payers.Put("Beta", "2"), db::kDbOk);
  ASSERT_EQ(payers.Put("Alpha", "1"), db::kDbOk);
  ASSERT_EQ(payers.Put("Alpha", "1b"), db::kDbOk);  // the same name is stored once
  // Two rows stand here, Beta=2 and Alpha=1b. Renaming Beta to a name already taken has to remove
  // both and leave the one row Alpha=3.
  ASSERT_EQ(payers.Modify("Beta", "Alpha", "3"), db::kDbOk);
  std::vector<PayerRow> rows;
  ASSERT_EQ(payers.List(rows), 1);
  EXPECT_EQ(Names(rows), std::vector<std::string>{"Alpha=3"});
  ASSERT_EQ(payers.Put("Gamma", ""), db::kDbOk);
  // Remove answers the number of rows it deleted, as List answers the number it read; Put and
  // Modify answer a status.
  EXPECT_EQ(payers.Remove("Alpha"), 1);
  ASSERT_EQ(payers.List(rows), 1);
  EXPECT_EQ(Names(rows), std::vector<std::string>{"Gamma="});
}

// The MAC and the property are the same for each roll, so the rolls differ in code and number
// range alone. Numbers are text and keep their leading zeros.
RollRow Roll(const char* code, const char* first, const char* last) {
  RollRow roll;
  roll.Invoice_NO = code;
  roll.Inv_Begin_NO = first;
  roll.Inv_End_NO = last;
  roll.Inv_MAC = "00000000";
  roll.Inv_Property = "01";
  return roll;
}

TEST_F(StoresTest, RollRebuildTakesEachRollOnceAndMarksTheRollInUse) {
  RollStore rolls(m_dm->ADOConnect());
  // The third entry repeats the first, so three rolls from the collector must end as two rows.
  const std::vector<RollRow> collector = {Roll("144001000123", "00000001", "00000100"),
                                          Roll("144001000123", "00000101", "00000200"),
                                          Roll("144001000123", "00000001", "00000100")};
  // The current number 00000150 lies between 00000101 and 00000200, so the second row is the one
  // to be marked.
  ASSERT_EQ(rolls.Rebuild(collector, "144001000123", "00000150"), db::kDbOk);
  std::vector<RollRow> rows;
  ASSERT_EQ(rolls.List(rows), 2);
  EXPECT_FALSE(rows[0].Is_CurrUser);
  EXPECT_TRUE(rows[1].Is_CurrUser);
  EXPECT_EQ(rolls.CountOpen(), 2);

  struct Case {
    const char* name;
    const char* number;
    bool isHeld;
  };
  // Both ends of a range belong to the roll; 00000201 is one past the end of the second.
  for (const Case& c : {Case{"first number", "00000001", true}, Case{"last number", "00000200", true},
                        Case{"beyond the last roll", "00000201", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rolls.HoldsNumber("144001000123", c.number), c.isHeld);
  }
  // The number lies in a stored range, but under another code, so the code has to match as well.
  EXPECT_FALSE(rolls.HoldsNumber("144001000124", "00000001"));

  // A rebuild without a current number marks none, and drops the old rolls.
  ASSERT_EQ(rolls.Rebuild({Roll("144001000999", "00000001", "00000050")}, "144001000999", ""), db::kDbOk);
  ASSERT_EQ(rolls.List(rows), 1);
  EXPECT_EQ(rows[0].Invoice_NO, "144001000999");
  EXPECT_FALSE(rows[0].Is_CurrUser);
}

TEST_F(StoresTest, SavedLayoutChangesAddsAndRemovesItemsOfItsTradeTypeOnly) {
  PrintLayoutStore layouts(m_dm->ADOConnect());
  std::vector<PrintItemRow> items, others;
  ASSERT_GT(layouts.ListItems(3, items), 1);
  ASSERT_GT(layouts.ListItems(4, others), 0);
  // The id is read before the row leaves the list, because SaveLayout is told of deletions by id,
  // apart from the items to keep. More than one item was asked for above, so items[0] is still
  // there afterwards.
  const int64_t removed = items.back().rowId;
  items.pop_back();
  items[0].Prefix = "No.";
  // An emptied font size has to come back empty, not as 0.
  items[0].FontSize.reset();
  PrintItemRow added;
  added.FieldName = "Memo1";
  added.FieldDescript = "memo";
  added.TopMargin = 12.5;
  added.FontSize = 9;
  items.push_back(added);
  db::RowSet page;
  ASSERT_EQ(layouts.FindPage(3, page), 1);
  ASSERT_EQ(layouts.SaveLayout(3, PageShift{2, -3}, {removed}, items), db::kDbOk);

  std::vector<PrintItemRow> saved;
  // One item was removed and one added, so the count equals that of the list passed in.
  ASSERT_EQ(layouts.ListItems(3, saved), static_cast<int>(items.size()));
  EXPECT_EQ(saved[0].Prefix, "No.");
  EXPECT_FALSE(saved[0].FontSize.has_value());
  EXPECT_EQ(saved.back().FieldName, "Memo1");
  EXPECT_EQ(saved.back().FontSize, 9);
  EXPECT_DOUBLE_EQ(saved.back().TopMargin, 12.5);
  for (const PrintItemRow& row : saved) EXPECT_NE(row.rowId, removed);
  ASSERT_EQ(layouts.FindPage(3, page), 1);
  EXPECT_DOUBLE_EQ(db::AsDouble(page.At(0, "TopMargin")), 2.0);
  EXPECT_DOUBLE_EQ(db::AsDouble(page.At(0, "LeftMargin")), -3.0);
  std::vector<PrintItemRow> othersAfter;
  EXPECT_EQ(layouts.ListItems(4, othersAfter), static_cast<int>(others.size()));
}

TEST_F(StoresTest, DistinctValuesTakeOnlyNamesTheTablesDefine) {
  ProductStore products(*m_dm);
  std::vector<std::vector<db::Value>> rows;
  std::vector<bool> isMoney;
  struct Case {
    const char* name;
    std::string table;
    std::vector<std::string> columns;
    bool isTaken;
  };
  // Table and column names cannot be bound as SQL parameters, so each is compared with the table
  // definitions. One unknown column refuses the whole request, even beside a known one.
  for (const Case& c :
       {Case{"known table and columns", "Product_Item", {"Product_NO", "Product_Price"}, true},
        Case{"unknown column", "Product_Item", {"Product_NO", "1; Drop Table Invoice"}, false},
        Case{"unknown table", "Nowhere", {"Product_NO"}, false}, Case{"no column", "Product_Item", {}, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(products.DistinctValues(c.table, c.columns, rows, isMoney), c.isTaken);
  }
  // Asked again because the last case was a refused one. The flags follow the order of the columns
  // asked for.
  ASSERT_TRUE(products.DistinctValues("Product_Item", {"Product_NO", "Product_Price"}, rows, isMoney));
  EXPECT_EQ(isMoney, (std::vector<bool>{false, true}));
}

TEST_F(StoresTest, TaxItemsAreReplacedWhole) {
  ProductStore products(*m_dm);
  ASSERT_EQ(products.ReplaceTaxItems({{"01", "101", "3", "Goods", "G"}, {"02", "102", "5", "Service", "S"}}),
            db::kDbOk);
  EXPECT_TRUE(products.TaxItemExists("02"));
  // The new list lacks 01 and 02, so this call has to delete as well as insert.
  ASSERT_EQ(products.ReplaceTaxItems({{"03", "103", "3", "Other", "O"}}), db::kDbOk);
  EXPECT_FALSE(products.TaxItemExists("01"));
  EXPECT_TRUE(products.TaxItemExists("03"));
}

}  // namespace
