#include "data/PrintLayouts.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "data/PrintLayoutStore.h"
#include "data/dmMain.h"

namespace {

using namespace desk;

class SilentPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

int64_t Count(TDm_Tax& dm, const char* sql) {
  EXPECT_GE(dm.OpenSQL(sql), 1);
  return db::AsInt(dm.Run_Query.At(0, size_t{0}));
}

TEST(DefaultPrintLayouts, NewDatabaseHasEveryTradeTypeOnce) {
  k7test::TempDir dir;
  SilentPrompts prompts;
  int64_t items = 0;
  {
    TDm_Tax dm(dir.Path().string(), prompts);
    ASSERT_EQ(dm.DataModuleCreate(), db::kDbOk);
    EXPECT_EQ(Count(dm, "SELECT count(DISTINCT TradeTYpe) FROM PrintInfo"), db::kLastTradeType + 1);
    EXPECT_EQ(Count(dm, "SELECT count(*) FROM PrintInfo"), db::kLastTradeType + 1);
    EXPECT_EQ(Count(dm, "SELECT count(DISTINCT TradeType) FROM PrintItemInfo"), db::kLastTradeType + 1);
    items = Count(dm, "SELECT count(*) FROM PrintItemInfo");
    // The operator's own changes, and a trade type that lost its page row.
    ASSERT_GE(dm.ExeSQL("UPDATE PrintItemInfo SET LeftMargin = 99 WHERE TradeType = 4"), 1);
    ASSERT_EQ(dm.ExeSQL("DELETE FROM PrintInfo WHERE TradeTYpe = 6"), 1);
    ASSERT_GE(dm.ExeSQL("DELETE FROM PrintItemInfo WHERE TradeType = 6 AND isDetail = 1"), 1);
  }
  TDm_Tax again(dir.Path().string(), prompts);
  ASSERT_EQ(again.DataModuleCreate(), db::kDbOk);
  EXPECT_EQ(Count(again, "SELECT count(*) FROM PrintInfo"), db::kLastTradeType + 1);
  EXPECT_EQ(Count(again, "SELECT count(*) FROM PrintItemInfo"), items);
  EXPECT_EQ(Count(again, "SELECT count(*) FROM PrintItemInfo WHERE TradeType = 4 AND LeftMargin <> 99"), 0);
}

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
