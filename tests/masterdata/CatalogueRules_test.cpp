/*
 * Exercises the rules for pricing, importing, exporting and saving catalogue products. The file
 * tests hand tab-separated GBK text, a tax item map and a trade type to ParseCatalogueFile, which
 * answers with rows or with a message; the round trip feeds the output of FormatCatalogueFile into
 * the same parser. Prices and typed numbers are checked on bare text, without a database. The save
 * tests run on a data root fixture, where a ProductStore serves the duplicate checks and replaces
 * the whole product table.
 */
#include "masterdata/CatalogueRules.h"

#include <gtest/gtest.h>

#include "DataRootTest.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using desk::ProductRefusal;
using desk::ProductRow;

// Tax item number, the fourth file column, to the index kept in the row: 0101 gives 01. A number
// without an entry here, such as 9999, makes its line refused.
const std::map<std::string, std::string> kTaxItems = {{"0101", "01"}, {"0202", "02"}};

// The text is scaled by 100 and rounded in one step: 0.0049 is 0.49 fen and gives 0, while
// rounding first to 0.005 would give 1. Halves move away from zero, so -2.345 is -234.5 fen and
// becomes -235. The 16-digit number is refused although its fen value would still fit int64_t.
TEST(CataloguePriceFen, DecimalTextBecomesWholeFenRoundedHalfUpOnce) {
  const struct {
    const char* text;
    bool isNumber;
    int64_t fen;
  } cases[] = {{"", true, 0},          {"  ", true, 0},
               {"12.5", true, 1250},   {"3", true, 300},
               {"0.005", true, 1},     {"0.0049", true, 0},
               {"1.995", true, 200},   {".5", true, 50},
               {"-2.345", true, -235}, {"12a", false, 0},
               {"1.2.3", false, 0},    {".", false, 0},
               {"1e3", false, 0},      {"1234567890123456", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at a value no case expects, so blank text has to write its 0 rather than leave the
    // variable alone.
    int64_t fen = -1;
    EXPECT_EQ(desk::CataloguePriceFen(c.text, fen), c.isNumber);
    // After a refusal the content of fen is left open; callers must look at the return value
    // first.
    if (c.isNumber) {
      EXPECT_EQ(fen, c.fen);
    }
  }
}

// The columns are number, short name, name, tax item number, price, bar code and unit. The index
// is not in the file: it comes from looking up the fourth column in kTaxItems.
TEST(CatalogueFile, ReadsSevenColumnsAndDerivesTheTaxItemIndex) {
  const std::string file = Gbk("000001\t餐饮\t米饭\t0101\t2.5\t690123\t碗\r\n000002\t服务\t洗车\t0202\t\t\t\r\n");
  std::vector<ProductRow> rows;
  std::string message;
  ASSERT_TRUE(desk::ParseCatalogueFile(file, kTaxItems, 0, rows, message)) << base::text::GbkToUtf8(message);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(base::text::GbkToUtf8(rows[0].ProductName), "米饭");
  EXPECT_EQ(rows[0].PriceFen, 250);
  EXPECT_EQ(rows[0].TaxItemIndex, "01");
  EXPECT_EQ(base::text::GbkToUtf8(rows[0].Unit), "碗");
  // An empty price is 0, and empty trailing columns stay empty.
  EXPECT_EQ(rows[1].PriceFen, 0);
  EXPECT_EQ(rows[1].TaxItemIndex, "02");
  EXPECT_EQ(rows[1].BarCode, "");
  EXPECT_EQ(rows[1].Unit, "");
}

// The second line stops after its fourth column. Its price, bar code and unit must not repeat 2.5,
// 690123 and 碗 from the line above, which is what column values carried over between lines would
// produce.
TEST(CatalogueFile, MissingColumnsAreEmptyNotThePrecedingLines) {
  const std::string file = Gbk("000001\t餐饮\t米饭\t0101\t2.5\t690123\t碗\r\n000002\t服务\t洗车\t0202\r\n");
  std::vector<ProductRow> rows;
  std::string message;
  ASSERT_TRUE(desk::ParseCatalogueFile(file, kTaxItems, 0, rows, message));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].PriceFen, 0);
  EXPECT_EQ(rows[1].BarCode, "");
  EXPECT_EQ(rows[1].Unit, "");
}

// Messages count lines and columns from 1 and quote the offending text. Lengths go one past the
// limit: 41 bytes of name against 40, 21 of number against 20.
TEST(CatalogueFile, ABadLineNamesItsLineAndColumnAndGivesNoProducts) {
  const std::string name41(41, 'N');
  const struct {
    const char* label;
    std::string thirdLine;
    uint8_t tradeType;
    std::string message;
  } cases[] = {
      {"name too long", "000003\tA\t" + name41 + "\t0101\t1\t\t", 0, "第3行第3列：" + name41 + "长度不能超过40"},
      {"unknown tax item", "000003\tA\tB\t9999\t1\t\t", 0,
       "第3行第4列：税种税目编码<9999>不在税目数据表内\r请重新读取税目信息或者商品数据文件税种税目编码错误！"},
      {"price not a number", "000003\tA\tB\t0101\t1x\t\t", 0, "第3行第5列：1x不是正确的单价！"},
      {"number too long", std::string(21, '1') + "\tA\tB\t0101\t1\t\t", 0,
       "第3行第1列：" + std::string(21, '1') + "长度不能超过20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = "000001\tA\tB\t0101\t1\t\t\r\n000002\tA\tC\t0101\t1\t\t\r\n" + c.thirdLine + "\r\n";
    std::vector<ProductRow> rows;
    std::string message;
    EXPECT_FALSE(desk::ParseCatalogueFile(file, kTaxItems, c.tradeType, rows, message));
    EXPECT_EQ(base::text::GbkToUtf8(message), c.message);
    EXPECT_TRUE(rows.empty());
  }
}

// Both sides of each limit are tried: 40 and 41 bytes under trade type 0, 100 and 101 under trade
// type 6. The same 41-byte name is refused or taken by trade type alone.
TEST(CatalogueFile, TradeTypeSixTakesNamesOfUpToAHundredBytes) {
  const struct {
    size_t nameBytes;
    uint8_t tradeType;
    bool isTaken;
  } cases[] = {{40, 0, true}, {41, 0, false}, {41, 6, true}, {100, 6, true}, {101, 6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nameBytes) + " bytes, trade type " + std::to_string(c.tradeType));
    const std::string file = "000001\tA\t" + std::string(c.nameBytes, 'N') + "\t0101\t1\t\t\r\n";
    std::vector<ProductRow> rows;
    std::string message;
    EXPECT_EQ(desk::ParseCatalogueFile(file, kTaxItems, c.tradeType, rows, message), c.isTaken);
  }
}

TEST(CatalogueFile, LimitsCountGbkBytesNotCharacters) {
  // Five characters of two bytes each fill the unit column exactly; one more
  // byte is too long.
  std::vector<ProductRow> rows;
  std::string message;
  EXPECT_TRUE(desk::ParseCatalogueFile(Gbk("1\tA\tB\t0101\t1\t\t公斤公斤公\r\n"), kTaxItems, 0, rows, message));
  // Six characters but eleven bytes, so a limit of ten counted in characters would let this line
  // through.
  EXPECT_FALSE(desk::ParseCatalogueFile(Gbk("1\tA\tB\t0101\t1\t\t公斤公斤公x\r\n"), kTaxItems, 0, rows, message));
}

// The prices cover the awkward forms: 1250 fen is written 12.5 without a trailing zero, 3 fen
// needs both decimals, and 100000 fen has none. A blank inside a name and empty last columns must
// survive too.
TEST(CatalogueFile, ExportThenImportGivesTheSameRows) {
  // Fields run number, short name, name, tax item number, price in fen, bar code, unit, tax item
  // index. The index is not exported, so it must agree with kTaxItems for the comparison after the
  // import to hold.
  std::vector<ProductRow> rows = {
      {"000001", Gbk("餐饮"), Gbk("米饭 大份"), "0101", 1250, "690123", Gbk("碗"), "01"},
      {"000002", Gbk("服务"), Gbk("洗车"), "0202", 3, "", "", "02"},
      {"000003", Gbk("服务"), Gbk("打蜡"), "0202", 100000, "", Gbk("次"), "02"},
  };
  const std::string file = desk::FormatCatalogueFile(rows);
  // The 2 keeps the line end in the comparison, so CRLF is checked as well.
  EXPECT_EQ(file.substr(0, file.find("\r\n") + 2), Gbk("000001\t餐饮\t米饭 大份\t0101\t12.5\t690123\t碗\r\n"));
  std::vector<ProductRow> read;
  std::string message;
  ASSERT_TRUE(desk::ParseCatalogueFile(file, kTaxItems, 0, read, message)) << base::text::GbkToUtf8(message);
  ASSERT_EQ(read.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].ProductNo, rows[i].ProductNo);
    EXPECT_EQ(read[i].ShortName, rows[i].ShortName);
    EXPECT_EQ(read[i].ProductName, rows[i].ProductName);
    EXPECT_EQ(read[i].TaxItemNo, rows[i].TaxItemNo);
    EXPECT_EQ(read[i].PriceFen, rows[i].PriceFen);
    EXPECT_EQ(read[i].BarCode, rows[i].BarCode);
    EXPECT_EQ(read[i].Unit, rows[i].Unit);
    EXPECT_EQ(read[i].TaxItemIndex, rows[i].TaxItemIndex);
  }
}

// The text is changed in place, and only when it is taken. Width 6 accepts digits and pads them on
// the left, 12 becoming 000012; width 8 takes 12A as typed. Blank text passes unchanged instead of
// turning into 000000.
TEST(ProductNumberExit, SixDigitNumbersArePaddedAndOtherTextRefused) {
  const struct {
    int width;
    const char* typed;
    bool isTaken;
    const char* after;
  } cases[] = {{6, "12", true, "000012"},
               {6, "12A", false, "12A"},
               {6, "  ", true, "  "},
               {6, "000123", true, "000123"},
               {8, "12A", true, "12A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string text = c.typed;
    EXPECT_EQ(desk::ProductNumberExit(c.width, text), c.isTaken);
    EXPECT_EQ(text, c.after);
  }
}

// Each test starts with one stored product, 000001 named 米饭: the row the duplicate checks collide
// with and the one a failed replacement must leave in place.
class ProductSaveTest : public k7test::DataRootTest {
 protected:
  void SetUp() override {
    // Has to run before the insert, which needs the database the base fixture prepares.
    k7test::DataRootTest::SetUp();
    Exec("INSERT INTO Product_Item (Product_NO, Product_Name) VALUES ('000001', ?)", {Gbk("米饭")});
  }
};

// With everything empty the number is reported first, and with both number and name taken the
// number wins again. An edit is compared with its old values: 000009 still carries its own old
// name 米饭, so finding that name in the table is no duplicate.
TEST_F(ProductSaveTest, ChecksRunInTheirOrderAndLookUpOnlyChangedValues) {
  // The input reads: new or edit, number, name, tax item, price text, then the number and name the
  // product had before the edit.
  const struct {
    const char* label;
    desk::ProductSaveInput input;
    ProductRefusal refusal;
  } cases[] = {
      {"everything empty", {true, "", "", "", "", "", ""}, ProductRefusal::NumberEmpty},
      {"name empty", {true, "000002", " ", "01", "", "", ""}, ProductRefusal::NameEmpty},
      {"no tax item", {true, "000002", Gbk("面条"), "", "", "", ""}, ProductRefusal::TaxItemEmpty},
      {"bad price", {true, "000002", Gbk("面条"), "01", "1,5", "", ""}, ProductRefusal::PriceNotNumber},
      {"number taken, name taken too",
       {true, "000001", Gbk("米饭"), "01", "", "", ""},
       ProductRefusal::NumberDuplicate},
      {"name taken", {true, "000002", Gbk("米饭"), "01", "", "", ""}, ProductRefusal::NameDuplicate},
      {"new product", {true, "000002", Gbk("面条"), "01", "3.5", "", ""}, ProductRefusal::None},
      {"edit unchanged", {false, "000001", Gbk("米饭"), "01", "2", "000001", Gbk("米饭")}, ProductRefusal::None},
      {"edit renames onto itself changed number",
       {false, "000009", Gbk("米饭"), "01", "2", "000001", Gbk("米饭")},
       ProductRefusal::None},
  };
  desk::ProductStore store(*m_dm);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(desk::CheckProductSave(store, c.input), c.refusal);
  }
  EXPECT_EQ(base::text::GbkToUtf8(desk::ProductRefusalText(ProductRefusal::NumberDuplicate)), "项目编号不能重复！");
}

// A replacement removes the old rows and inserts the new ones as one unit, so a refusal at any row
// must bring the old table back.
TEST_F(ProductSaveTest, ReplacingTheCatalogueIsAllOrNothing) {
  desk::ProductStore store(*m_dm);
  // The database refuses one row the way a full disk or a constraint would.
  Exec(
      "CREATE TRIGGER refuse_bad BEFORE INSERT ON Product_Item WHEN NEW.Product_NO = 'BAD' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  std::string failedNo;
  const std::vector<ProductRow> refused = {{"000007", "", Gbk("汤"), "0101", 100, "", "", "01"},
                                           {"BAD", "", Gbk("粥"), "0101", 100, "", "", "01"}};
  // Row 000007 goes in before BAD is refused. Finding only 000001 afterwards shows that both the
  // removal and that first insert were undone, and failedNo tells which row was at fault.
  EXPECT_LT(store.ReplaceProducts(refused, failedNo), 0);
  EXPECT_EQ(failedNo, "BAD");
  EXPECT_EQ(Rows("SELECT Product_NO, Product_Name FROM Product_Item"), std::vector<std::string>{"000001|米饭"});

  // The same store is used again, so the failed call must not leave a transaction open. This time
  // 000001 is gone: the new list replaces the old one and is not merged into it.
  const std::vector<ProductRow> taken = {{"000007", "", Gbk("汤"), "0101", 100, "", "", "01"}};
  ASSERT_EQ(store.ReplaceProducts(taken, failedNo), desk::db::kDbOk);
  EXPECT_EQ(Rows("SELECT Product_NO, Product_Name, Product_Price, TaxItemIndex FROM Product_Item"),
            std::vector<std::string>{"000007|汤|100|01"});
}

}  // namespace
