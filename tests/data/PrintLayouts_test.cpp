/*
 * Checks the print layouts a database gets from DataModuleCreate, and what happens to changed
 * layouts when a second data module opens the same directory. PrintInfo holds the page of a trade
 * type and PrintItemInfo the items printed on it; the tests alter both by SQL between the two
 * openings and compare the outcome. The first module is closed by its scope before the second is
 * created. The last two tests need no database and check how field names are classified and which
 * line items are forced.
 */
#include "data/PrintLayouts.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "data/PrintLayoutStore.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

class SilentPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

// Runs a query whose first column is a count. Such a query gives one row even when nothing
// matches, so fewer than 1 means it failed. EXPECT is used since a fatal assertion cannot stand in
// a function that returns a value. The result stays in dm.Run_Query and is replaced by the next
// query.
int64_t Count(TDm_Tax& dm, const char* sql) {
  EXPECT_GE(dm.OpenSQL(sql), 1);
  // The typed zero selects the column by position; a plain 0 could also be taken as a null pointer
  // where a name is accepted.
  return db::AsInt(dm.Run_Query.At(0, size_t{0}));
}

TEST(DefaultPrintLayouts, NewDatabaseHasEveryTradeTypeOnce) {
  k7test::TempDir dir;
  SilentPrompts prompts;
  // Declared outside the block because the second module's item count is compared with it.
  int64_t items = 0;
  {
    TDm_Tax dm(dir.Path().string(), prompts);
    ASSERT_EQ(dm.DataModuleCreate(), db::kDbOk);
    // Trade types count from 0, hence the plus one. The distinct count shows none is absent, and
    // the equal total below shows none has two page rows.
    EXPECT_EQ(Count(dm, "SELECT count(DISTINCT TradeTYpe) FROM PrintInfo"), db::kLastTradeType + 1);
    EXPECT_EQ(Count(dm, "SELECT count(*) FROM PrintInfo"), db::kLastTradeType + 1);
    EXPECT_EQ(Count(dm, "SELECT count(DISTINCT TradeType) FROM PrintItemInfo"), db::kLastTradeType + 1);
    items = Count(dm, "SELECT count(*) FROM PrintItemInfo");
    // The operator's own changes, and a trade type that lost its page row.
    ASSERT_GE(dm.ExeSQL("UPDATE PrintItemInfo SET LeftMargin = 99 WHERE TradeType = 4"), 1);
    ASSERT_EQ(dm.ExeSQL("DELETE FROM PrintInfo WHERE TradeTYpe = 6"), 1);
    // Trade type 6 now lacks its page row and its line items, while trade type 4 carries an edit.
    // Reopening has to restore the first without resetting the second.
    ASSERT_GE(dm.ExeSQL("DELETE FROM PrintItemInfo WHERE TradeType = 6 AND isDetail = 1"), 1);
  }
  TDm_Tax again(dir.Path().string(), prompts);
  ASSERT_EQ(again.DataModuleCreate(), db::kDbOk);
  EXPECT_EQ(Count(again, "SELECT count(*) FROM PrintInfo"), db::kLastTradeType + 1);
  // An equal total means the deleted line items came back and none of the remaining items was
  // doubled.
  EXPECT_EQ(Count(again, "SELECT count(*) FROM PrintItemInfo"), items);
  // Counts the items that lost the edit, so 0 means each item of trade type 4 still has its margin
  // of 99.
  EXPECT_EQ(Count(again, "SELECT count(*) FROM PrintItemInfo WHERE TradeType = 4 AND LeftMargin <> 99"), 0);
}

// Trade type 13 prints on its 191 x 112 mm continuous form: a page of
// 241 x 139.7 mm fed each invoice 27.7 mm too far, and the second no longer
// sat on its form. Every item's box lies on the form.
TEST(DefaultPrintLayouts, SmallPageOfANewDatabaseIsItsForm) {
  k7test::TempDir dir;
  SilentPrompts prompts;
  TDm_Tax dm(dir.Path().string(), prompts);
  ASSERT_EQ(dm.DataModuleCreate(), db::kDbOk);
  ASSERT_EQ(dm.OpenSQL("SELECT PageLength, PageWidth, rowHeight FROM PrintInfo WHERE TradeTYpe = 13"), 1);
  // PageLength runs down the paper and is compared with top margins; PageWidth runs across and is
  // compared with left margins.
  const double length = db::AsDouble(dm.Run_Query.At(0, "PageLength"));
  const double width = db::AsDouble(dm.Run_Query.At(0, "PageWidth"));
  const double rowHeight = db::AsDouble(dm.Run_Query.At(0, "rowHeight"));
  EXPECT_DOUBLE_EQ(length, 112);
  EXPECT_DOUBLE_EQ(width, 191);
  ASSERT_GE(dm.OpenSQL("SELECT FieldName, TopMargin, LeftMargin, FieldWidth, FontSize, isDetail, Prefix "
                       "FROM PrintItemInfo WHERE TradeType = 13"),
            1);
  for (size_t i = 0; i < dm.Run_Query.RowCount(); ++i) {
    const std::string name = db::AsText(dm.Run_Query.At(i, "FieldName"));
    SCOPED_TRACE(base::text::GbkToUtf8(name));
    const double points = db::AsDouble(dm.Run_Query.At(i, "FontSize"));
    // A point is 1/72 inch and an inch 25.4 mm, so 10 points are about 3.53 mm.
    const double lineMm = points * 25.4 / 72;
    // A fixed text prints whole; a GBK byte is half the size across.
    const double fieldBytes = db::AsDouble(dm.Run_Query.At(i, "FieldWidth"));
    // A FieldWidth of 0 marks a fixed text, whose own name is what gets printed. Nine Chinese
    // characters are 18 GBK bytes; at 12 points a byte is about 2.12 mm across, so the text takes
    // about 38.1 mm from its left margin.
    const double bytes = db::AsText(dm.Run_Query.At(i, "Prefix")).size() +
                         (fieldBytes > 0 ? fieldBytes : static_cast<double>(name.size()));
    // The line items take the form's three lines and the closing filler line.
    const double lines = db::AsInt(dm.Run_Query.At(i, "isDetail")) != 0 ? 4 : 1;
    EXPECT_LE(db::AsDouble(dm.Run_Query.At(i, "LeftMargin")) + bytes * lineMm / 2, width);
    // The last of four lines starts three row heights below the first, and its own text height is
    // added to reach the bottom edge.
    EXPECT_LE(db::AsDouble(dm.Run_Query.At(i, "TopMargin")) + (lines - 1) * rowHeight + lineMm, length);
  }
}

// A database whose small page still has the 241 x 139.7 mm page an earlier
// default gave it: the page becomes its form's, the operator's page shift
// stays; the items move to the form only while the operator changed none.
TEST(DefaultPrintLayouts, SmallPageStillAtTheWidePageIsMendedAndTheOperatorsItemsStay) {
  // One row of the earlier layout. The texts are UTF-8 here and are turned into GBK when inserted;
  // items not marked isDetail are printed once.
  struct Item {
    const char* name;
    double top, left;
    int width, size;
    bool isDetail, isLeft;
    const char* prefix;
  };
  // The small page's items as that default placed them.
  const Item wide[] = {
      {"测试票，不可报销！", 8, 90, 0, 12, false, true, ""},
      {"Invoice_NO", 15, 180, 8, 10, false, true, ""},
      {"Invoice_Date", 22, 30, 20, 10, false, true, ""},
      {"MAC_NO", 22, 150, 12, 10, false, true, ""},
      {"Customer", 30, 30, 60, 10, false, true, ""},
      {"Trans_Money", 90, 40, 60, 10, false, true, ""},
      {"Invoice_Money", 90, 170, 20, 10, false, false, ""},
      {"Comp_Name", 100, 30, 60, 10, false, true, ""},
      {"Tax_NO", 108, 30, 30, 10, false, true, ""},
      {"Check_Code", 115, 150, 30, 10, false, true, ""},
      {"UserName", 122, 150, 20, 10, false, true, "开票人："},
      {"ItemCName", 45, 20, 40, 10, true, true, ""},
      {"Item_Unit", 45, 90, 8, 10, true, true, ""},
      {"Item_Num", 45, 105, 12, 10, true, false, ""},
      {"Item_Price", 45, 130, 12, 10, true, false, ""},
      {"Item_Money", 45, 165, 20, 10, true, false, ""},
      {"Memo1", 100, 120, 40, 9, false, true, "备注："},
  };
  const struct {
    const char* name;
    const char* operatorsChange;  // run on the wide layout; empty: none
    // The two flags are separate because an edited item keeps all items in place while the page is
    // still mended. A page of another size stops both.
    bool isPageMended, areItemsMoved;
  } cases[] = {
      {"the wide layout untouched", "", true, true},
      {"an item the operator moved",
       "UPDATE PrintItemInfo SET TopMargin = 99 WHERE TradeType = 13 AND "
       "FieldName = 'UserName'",
       true, false},
      {"an item the operator switched off",
       "UPDATE PrintItemInfo SET IsPrint = 0 WHERE TradeType = 13 AND "
       "FieldName = 'Memo1'",
       true, false},
      {"an item the operator added",
       "INSERT INTO PrintItemInfo (TradeType, FieldName, TopMargin, LeftMargin, "
       "FieldWidth, FontSize, IsPrint, isDetail, IsLeft, Prefix) VALUES "
       "(13, 'Tel', 60, 30, 20, 10, 1, 0, 1, '')",
       true, false},
      {"a page of another size", "UPDATE PrintInfo SET PageLength = 120 WHERE TradeTYpe = 13", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    k7test::TempDir dir;
    SilentPrompts prompts;
    std::string fresh;
    // Joins the items into one text so that a whole layout is compared at once. Sorting by rowid
    // makes the order part of the comparison. isDetail, IsLeft and Prefix are left out and would
    // not show a difference.
    const char* items =
        "SELECT group_concat(FieldName || ':' || TopMargin || ':' || LeftMargin || ':' || FieldWidth || ':' || "
        "FontSize || ':' || IsPrint, ';') FROM (SELECT * FROM PrintItemInfo WHERE TradeType = 13 ORDER BY rowid)";
    std::string before;
    {
      TDm_Tax dm(dir.Path().string(), prompts);
      ASSERT_EQ(dm.DataModuleCreate(), db::kDbOk);
      ASSERT_EQ(dm.OpenSQL(items), 1);
      // Taken before the layout is overwritten: this is what moved items must equal.
      fresh = db::AsText(dm.Run_Query.At(0, size_t{0}));
      // The database as the earlier default left it, the operator's page
      // shift set.
      ASSERT_EQ(dm.ExeSQL("UPDATE PrintInfo SET PageLength = 139.7, PageWidth = 241, TopMargin = 3, LeftMargin = -2 "
                          "WHERE TradeTYpe = 13"),
                1);
      ASSERT_GE(dm.ExeSQL("DELETE FROM PrintItemInfo WHERE TradeType = 13"), 1);
      for (const Item& i : wide) {
        ASSERT_EQ(dm.ExeSQL("INSERT INTO PrintItemInfo (TradeType, FieldName, FieldDescript, TopMargin, LeftMargin, "
                            "FieldWidth, FontSize, IsPrint, isDetail, IsLeft, Prefix, InvoiceType) VALUES "
                            "(13, ?, '', ?, ?, ?, ?, 1, ?, ?, ?, 0)",
                            {base::text::Gbk(i.name), i.top, i.left, static_cast<double>(i.width), int64_t{i.size},
                             int64_t{i.isDetail ? 1 : 0}, int64_t{i.isLeft ? 1 : 0}, base::text::Gbk(i.prefix)}),
                  1);
      }
      // Exactly one row must change; a statement that matched nothing would leave the case testing
      // the untouched layout under another name.
      if (*c.operatorsChange != '\0') {
        ASSERT_EQ(dm.ExeSQL(c.operatorsChange), 1);
      }
      ASSERT_EQ(dm.OpenSQL(items), 1);
      // Taken after the operator's change, so layouts that stay put are compared with that change
      // included.
      before = db::AsText(dm.Run_Query.At(0, size_t{0}));
    }
    TDm_Tax again(dir.Path().string(), prompts);
    // The mending happens in this second creation, on the database the first module left behind.
    ASSERT_EQ(again.DataModuleCreate(), db::kDbOk);
    ASSERT_EQ(again.OpenSQL("SELECT PageLength, PageWidth, TopMargin, LeftMargin FROM PrintInfo WHERE TradeTYpe = 13"),
              1);
    EXPECT_DOUBLE_EQ(db::AsDouble(again.Run_Query.At(0, "PageWidth")), c.isPageMended ? 191 : 241);
    // The unmended case is the one whose length was set to 120; its width keeps the old 241.
    EXPECT_DOUBLE_EQ(db::AsDouble(again.Run_Query.At(0, "PageLength")), c.isPageMended ? 112 : 120);
    // The shift set above must survive in each case, whether or not the page was mended.
    EXPECT_EQ(db::AsInt(again.Run_Query.At(0, "TopMargin")), 3);
    EXPECT_EQ(db::AsInt(again.Run_Query.At(0, "LeftMargin")), -2);
    ASSERT_EQ(again.OpenSQL(items), 1);
    EXPECT_EQ(db::AsText(again.Run_Query.At(0, size_t{0})), c.areItemsMoved ? fresh : before);
  }
}

// The whole name has to match once case is ignored. Nothing is trimmed, so "Item_Price " with a
// trailing space is Other, as is the empty name.
TEST(LayoutFields, FieldNameIsClassifiedIgnoringCaseAndAnyOtherNamePrintsItsText) {
  struct Case {
    const char* name;
    LayoutField field;
  };
  for (const Case& c :
       {Case{"Item_Price", LayoutField::ItemPrice}, Case{"item_price", LayoutField::ItemPrice},
        Case{"ITEM_MONEY", LayoutField::ItemMoney}, Case{"Item_Num", LayoutField::ItemNum},
        Case{"Item_Unit", LayoutField::ItemUnit}, Case{"product_no", LayoutField::ProductNo},
        Case{"Invoice_Date", LayoutField::InvoiceDate}, Case{"invoice_money", LayoutField::InvoiceMoney},
        Case{"ybf", LayoutField::Freight}, Case{"Mac_No", LayoutField::MachineNo},
        Case{"Item_Price ", LayoutField::Other}, Case{"Invoice_No", LayoutField::Other},
        Case{"Item_Name", LayoutField::Other}, Case{"", LayoutField::Other}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LayoutFieldOf(c.name), c.field);
  }
}

// Unlike LayoutFieldOf, this check respects case: "item_price" is classified as ItemPrice there
// but is not forced here.
TEST(LayoutFields, ForcedLineItemsAreTheFourInTheirStoredSpelling) {
  struct Case {
    const char* name;
    bool isForced;
  };
  for (const Case& c :
       {Case{"Item_Price", true}, Case{"Item_Num", true}, Case{"Item_Money", true}, Case{"Item_Unit", true},
        Case{"item_price", false}, Case{"Item_Name", false}, Case{"Product_NO", false}, Case{"Invoice_Date", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsForcedLineItem(c.name), c.isForced);
  }
}

}  // namespace
