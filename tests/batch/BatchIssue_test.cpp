/*
 * Checks how one batch row becomes the input of an issued invoice. BuildBatchInvoice looks up the
 * items in a catalogue, works out prices, amounts and discount in fen, and either fills the
 * invoice or returns false with a GBK message. An in-memory catalogue takes the place of the
 * product tables. BatchAmountFaultOf, which judges the amounts of a row without building it, is
 * compared with the builder so that import and run agree.
 */
#include "batch/BatchIssue.h"

#include <gtest/gtest.h>

#include <map>

#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;

// Keys are GBK names, as the rows hold them. A failed lookup leaves its output arguments
// untouched. AddProduct stores the new product, so a later lookup of the same name finds it, and
// notes the name in `added` for the tests to inspect.
class FakeCatalogue : public desk::BatchCatalogue {
 public:
  FakeCatalogue() {
    // The number "17" is short on purpose, to show that the builder pads it.
    products[Gbk("餐费")] = {"17", "02"};
    products[Gbk("茶水费")] = {"000018", "03"};
    taxItems[Gbk("餐饮业")] = {"05", "0501", "", Gbk("餐饮业"), ""};
  }
  bool FindProduct(const std::string& name, std::string& productNo, std::string& taxItemIndex) override {
    const auto it = products.find(name);
    if (it == products.end()) return false;
    productNo = it->second.first;
    taxItemIndex = it->second.second;
    return true;
  }
  bool FindTaxItem(const std::string& name, desk::TaxItemRow& item) override {
    const auto it = taxItems.find(name);
    if (it == taxItems.end()) return false;
    item = it->second;
    return true;
  }
  bool AddProduct(const std::string& name, const std::string&, const desk::TaxItemRow& item,
                  std::string& productNo) override {
    productNo = "000042";
    products[name] = {productNo, item.TaxItemIndex};
    added.push_back(GbkToUtf8(name));
    return true;
  }
  std::map<std::string, std::pair<std::string, std::string>> products;
  std::map<std::string, desk::TaxItemRow> taxItems;
  std::vector<std::string> added;
};

desk::BatchRow Row(double price, double number) {
  desk::BatchRow row;
  row.ListNO = 1;
  row.Customer = Gbk("北河市第一中学");
  row.UserName = Gbk("张三");
  row.Lines[0] = {Gbk("餐费"), price, number, Gbk("份")};
  return row;
}

// Without a catalogue each call gets a fresh one, so products added by one case cannot affect the
// next. Pass one in to look at `added` afterwards. The 6 is the width of a product number, so "17"
// becomes "000017".
bool Build(const desk::BatchRow& row, desk::BatchInvoice& invoice, std::string& message,
           FakeCatalogue* catalogue = nullptr) {
  FakeCatalogue own;
  return desk::BuildBatchInvoice(row, catalogue ? *catalogue : own, 6, invoice, message);
}

TEST(BatchInvoice, QuantityPriceAndAmountAreExactDecimalFields) {
  struct Case {
    double price, number;
    const char* money;
    const char* priceText;
    const char* numDec;
    const char* itemNum;
  };
  // The quantity is itemNum divided by ten to the power numDec: 2.5 is 25 with 1 decimal, 0.00001
  // is 1 with 5, and a whole 3 is 300 with 2. Rounding the price first matters: 0.125 becomes
  // 0.13, and 8 x 0.13 is 1.04, where the unrounded price would give 1.00.
  const Case cases[] = {
      {1.5, 3, "4.50", "1.50", "2", "300"},
      {10, 2.5, "25.00", "10.00", "1", "25"},
      {0.01, 1, "0.01", "0.01", "2", "100"},
      {2, 0.00000005, nullptr, nullptr, nullptr, nullptr},  // 0.0000001 yuan rounds to no amount
      {100000, 0.00001, "1.00", "100000.00", "5", "1"},
      // As on the entry form: the price rounds half up to fen, the amount is
      // the quantity times that price, rounded half up once.
      {0.125, 8, "1.04", "0.13", "2", "800"},
      {1.39, 2.5, "3.48", "1.39", "1", "25"},
      {1.234, 1, "1.23", "1.23", "2", "100"},
      {0.33, 0.5, "0.17", "0.33", "1", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.price << " x " << c.number);
    desk::BatchInvoice invoice;
    std::string message;
    const bool ok = Build(Row(c.price, c.number), invoice, message);
    // A null money text marks a row that must be refused.
    if (c.money == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GbkToUtf8(message), "金额不能等于0！");
      continue;
    }
    ASSERT_TRUE(ok) << GbkToUtf8(message);
    ASSERT_EQ(invoice.Input.Lines.size(), 1u);
    const desk::IssueLineInput& line = invoice.Input.Lines[0];
    EXPECT_EQ(line.MoneyText, c.money);
    EXPECT_EQ(line.PriceText, c.priceText);
    std::string numDec, itemNum;
    ASSERT_TRUE(desk::QuantityFields(line.NumText, numDec, itemNum)) << line.NumText;
    EXPECT_EQ(numDec, c.numDec);
    EXPECT_EQ(itemNum, c.itemNum);
    EXPECT_EQ(line.NumText.find('e'), std::string::npos) << "never in exponent notation";
  }
}

TEST(BatchInvoice, AmountOfNoWholeFenIssuesRoundedInsteadOfStoppingTheRun) {
  desk::BatchInvoice invoice;
  std::string message;
  ASSERT_TRUE(Build(Row(1.39, 2.5), invoice, message)) << GbkToUtf8(message);
  EXPECT_EQ(invoice.TotalFen, 348);
  EXPECT_EQ(invoice.LineAmounts[0], "3.48");
  // The import's check must accept this row too, or it would be refused before the rounding could
  // apply.
  EXPECT_FALSE(desk::BatchAmountFaultOf(Row(1.39, 2.5)).has_value());
}

TEST(BatchInvoice, TaxItemComesFromEachLinesOwnItemNotTheFirstTaxItem) {
  FakeCatalogue catalogue;
  desk::BatchRow row = Row(10, 1);
  row.Lines[1] = {Gbk("茶水费"), 5.0, 2.0, Gbk("壶")};
  // This name is no product but is a tax item, so the builder adds a product under that tax item
  // and uses the number it gets back. The two lines before it are found as products and add
  // nothing.
  row.Lines[2] = {Gbk("餐饮业"), 3.0, 1.0, Gbk("次")};
  desk::BatchInvoice invoice;
  std::string message;
  ASSERT_TRUE(Build(row, invoice, message, &catalogue)) << GbkToUtf8(message);
  ASSERT_EQ(invoice.Input.Lines.size(), 3u);
  EXPECT_EQ(invoice.Input.Lines[0].TaxItemIndex, "02");
  EXPECT_EQ(invoice.Input.Lines[0].ProductNo, "000017") << "the product number padded to its width";
  EXPECT_EQ(invoice.Input.Lines[1].TaxItemIndex, "03");
  EXPECT_EQ(invoice.Input.Lines[2].TaxItemIndex, "05") << "a tax item's name catalogues under that tax item";
  EXPECT_EQ(invoice.Input.Lines[2].ProductNo, "000042");
  EXPECT_EQ(catalogue.added, std::vector<std::string>{"餐饮业"});
  EXPECT_EQ(invoice.TotalFen, 1000 + 1000 + 300);
}

TEST(BatchInvoice, NameOfNoProductAndNoTaxItemIsRefusedWithItsLine) {
  FakeCatalogue catalogue;
  desk::BatchRow row = Row(10, 1);
  row.Lines[1] = {Gbk("不明项目"), 5.0, 2.0, Gbk("个")};
  desk::BatchInvoice invoice;
  std::string message;
  EXPECT_FALSE(Build(row, invoice, message, &catalogue));
  EXPECT_EQ(GbkToUtf8(message), "经营项目2“不明项目”既不是商品也不是税目，不能开票！");
  // A refused row must not leave a new product behind.
  EXPECT_TRUE(catalogue.added.empty());
}

TEST(BatchInvoice, DiscountKeepsTheFirstLineAndCountsOnceWhateverItsSign) {
  for (const double zhekou : {0.5, -0.5}) {
    SCOPED_TRACE(zhekou);
    FakeCatalogue catalogue;
    desk::BatchRow row = Row(1.5, 3);
    row.Zhekou1 = zhekou;
    // This name is neither a product nor a tax item, so the build would fail if the line were
    // looked up. Its success shows that a discount drops the later lines.
    row.Lines[1] = {Gbk("新项目"), 5.0, 2.0, Gbk("个")};
    desk::BatchInvoice invoice;
    std::string message;
    ASSERT_TRUE(Build(row, invoice, message, &catalogue)) << GbkToUtf8(message);
    ASSERT_EQ(invoice.Input.Lines.size(), 1u) << "a discounted batch invoice has one line";
    EXPECT_EQ(invoice.Input.DiscountText, "0.50");
    EXPECT_EQ(invoice.TotalFen, 400) << "4.50 less 0.50";
    EXPECT_TRUE(catalogue.added.empty()) << "the lines after are not looked at";
  }
}

TEST(BatchInvoice, LimitsOfTheCollectorsFieldsAreChecked) {
  struct Case {
    const char* name;
    double price, number;
    double zhekou;
    const char* message;  // nullptr: accepted
  };
  // At two decimals 167772.15 is 16777215, the largest value three bytes hold, and 167772.16 is
  // one too many. The ceiling of 42949672.95 yuan applies to the price by itself as well:
  // 42949672.96 x 0.5 is well below it as an amount and is still refused. 1000000 x 0.00000001 is
  // exactly 0.01, the smallest amount that can be issued.
  const Case cases[] = {
      {"largest quantity at two decimals", 1, 167772.15, 0, nullptr},
      {"quantity beyond three bytes", 1, 167772.16, 0, "数量1超出采集器能记录的范围，不能开票！"},
      {"small quantity of many decimals", 1000000, 0.00000001, 0, nullptr},
      {"price above the ceiling", 42949672.96, 0.5, 0, "输入金额不能超过42949672.95元，请重新输入！"},
      {"negative quantity", 1, -2, 0, "数量1不能为负数，不能开票！"},
      {"largest amount", 42949672.95, 1, 0, nullptr},
      {"amount above the ceiling", 42949672.96, 1, 0, "输入金额不能超过42949672.95元，请重新输入！"},
      {"discount above the amount", 1, 1, 1.01, "折扣金额不能大于发票金额！"},
      {"discount of half a fen rounds half up", 10, 1, 0.005, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk::BatchRow row = Row(c.price, c.number);
    // A 0 in the table means no discount, and the field is then left without a value.
    if (c.zhekou != 0) row.Zhekou1 = c.zhekou;
    desk::BatchInvoice invoice;
    std::string message;
    const bool ok = Build(row, invoice, message);
    if (c.message == nullptr) {
      EXPECT_TRUE(ok) << GbkToUtf8(message);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GbkToUtf8(message), c.message);
    }
    // The import refuses what the run would: never a row the run stops at.
    if (c.number >= 0) {
      // Negative quantities are left out because the import refuses them by a separate rule with
      // its own wording. For the rest, both the verdict and the message must match.
      const auto fault = desk::BatchAmountFaultOf(row);
      EXPECT_EQ(fault.has_value(), !ok);
      if (fault) {
        EXPECT_EQ(fault->WarningGbk, message);
      }
    }
  }
}

TEST(BatchInvoice, NegativeQuantityOnALaterLineIsRefused) {
  desk::BatchRow row = Row(10, 1);
  // Slots 2 and 3 stay empty, so the gap must not end the check, and the message counts slots (4)
  // rather than filled lines (2).
  row.Lines[3] = {Gbk("餐费"), 5.0, -1.0, Gbk("份")};
  desk::BatchInvoice invoice;
  std::string message;
  EXPECT_FALSE(Build(row, invoice, message));
  EXPECT_EQ(GbkToUtf8(message), "数量4不能为负数，不能开票！");
}

TEST(BatchInvoice, RemarkIsCutIntoThreeLinesWithoutSplittingACharacter) {
  desk::BatchRow row = Row(10, 1);
  // 79 single bytes and then a double-byte character across byte 80.
  row.Memo1 = std::string(79, 'a') + Gbk("备注") + std::string(10, 'b');
  desk::BatchInvoice invoice;
  std::string message;
  ASSERT_TRUE(Build(row, invoice, message));
  EXPECT_EQ(invoice.Input.Remarks[0], std::string(79, 'a'));
  EXPECT_EQ(invoice.Input.Remarks[1], Gbk("备注") + std::string(10, 'b'));
  EXPECT_TRUE(invoice.Input.Remarks[2].empty());
}

}  // namespace
