/*
 * Checks how prepared invoices become batch rows, either from tab-separated text through
 * ParseBatchText or from worksheet cells through RowsFromSheet. Both fill a row vector and return
 * true, or return false with a BatchImportFault whose RuleWarning carries the broken rule and
 * whose Place names the line and field, or the cell. Row texts and fault texts are GBK, so the
 * tests pass them through GbkToUtf8 before comparing them with Chinese literals. CellNumberText
 * and CellName, which turn a number cell into text and a position into a cell name, are also
 * checked alone.
 */
#include "batch/BatchImport.h"

#include <gtest/gtest.h>

#include "BatchFixtures.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;

// Uses EXPECT because gtest's ASSERT macros work only in functions returning void. A refused file
// therefore still returns to the caller, which has to check the row count before it indexes a row.
std::vector<desk::BatchRow> ImportText(const std::string& file) {
  std::vector<desk::BatchRow> rows;
  desk::BatchImportFault fault;
  EXPECT_TRUE(desk::ParseBatchText(file, rows, fault)) << GbkToUtf8(fault.RuleWarning) << GbkToUtf8(fault.Place);
  return rows;
}

TEST(BatchTextImport, NineFieldLineAndFullLineImportInFileOrder) {
  const auto rows = ImportText(k7test::FixtureTextFile(k7test::FixtureInvoices()));
  ASSERT_EQ(rows.size(), 2u);

  // The nine fields are trade, payer, operator, payee, remark, then item, price, quantity and
  // unit. The fixture's remark is an empty field between two tabs, and it must still count so that
  // the item stays sixth.
  const desk::BatchRow& plain = rows[0];
  EXPECT_EQ(plain.ListNO, 1);
  EXPECT_EQ(GbkToUtf8(plain.Customer), "北河市第一中学");
  EXPECT_EQ(GbkToUtf8(plain.UserName), "张三");
  EXPECT_EQ(GbkToUtf8(plain.Payee), "李四");
  EXPECT_TRUE(plain.Memo1.empty());
  EXPECT_EQ(GbkToUtf8(plain.Lines[0].ItemName), "餐费");
  EXPECT_EQ(plain.Lines[0].Price, 100.0);
  EXPECT_EQ(plain.Lines[0].Number, 1.0);
  EXPECT_EQ(GbkToUtf8(plain.Lines[0].Unit), "份");
  EXPECT_FALSE(plain.Zhekou1.has_value()) << "no discount";
  // A row has all its item slots even when the line stops early. Absent numbers must have no value
  // rather than 0, because a zero would look like a figure somebody entered.
  for (size_t n = 1; n < desk::kBatchLines; ++n) {
    EXPECT_TRUE(plain.Lines[n].ItemName.empty());
    EXPECT_FALSE(plain.Lines[n].Price.has_value());
  }
  EXPECT_FALSE(plain.Isprint);
  EXPECT_FALSE(plain.Canprint) << "an imported row is not marked";

  const desk::BatchRow& full = rows[1];
  EXPECT_EQ(full.ListNO, 2);
  EXPECT_EQ(GbkToUtf8(full.TradeName), "娱乐业");
  EXPECT_EQ(GbkToUtf8(full.Memo1), "四月份会议用餐");
  // The discount is field 10, between the first item's unit and the second item's name. Later
  // items therefore start at field 11 and take four fields each: item 2 has fields 11 to 14 and
  // item 6 has 27 to 30.
  EXPECT_EQ(full.Zhekou1, 0.5);
  const char* const names[] = {"会议室租金", "茶水费", "打印费", "停车费", "饮料", "水果"};
  // Exact comparison of doubles works here because the fixture writes 0.1 as the text "0.1", which
  // parses to the same double as the literal.
  const double prices[] = {1.5, 2.25, 0.1, 5, 3.5, 12};
  const double numbers[] = {3, 2, 10, 1, 4, 0.5};
  const char* const units[] = {"小时", "壶", "张", "次", "瓶", "公斤"};
  for (size_t n = 0; n < desk::kBatchLines; ++n) {
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(GbkToUtf8(full.Lines[n].ItemName), names[n]);
    EXPECT_EQ(full.Lines[n].Price, prices[n]);
    EXPECT_EQ(full.Lines[n].Number, numbers[n]);
    EXPECT_EQ(GbkToUtf8(full.Lines[n].Unit), units[n]);
  }
}

TEST(BatchTextImport, TextFieldsAreKeptUntrimmedAndEmptyFieldsStayEmpty) {
  // The line has eight fields and ends at the quantity, so the unit is missing altogether, while
  // operator, payee and remark are present but empty. Both kinds of gap read as empty text.
  const auto rows = ImportText(Gbk(" 餐饮业 \t顾客\t\t\t\t餐费\t10\t2\r\n"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(GbkToUtf8(rows[0].TradeName), " 餐饮业 ");
  EXPECT_TRUE(rows[0].UserName.empty());
  EXPECT_TRUE(rows[0].Lines[0].Unit.empty());
}

TEST(BatchTextImport, LoneLineFeedsAndAnEmptyFileAreRead) {
  // The second line has no line end and still counts as a row. An empty file is a success with no
  // rows, unlike a blank line inside a file, which is refused for its missing payer.
  EXPECT_EQ(ImportText(Gbk("业\t甲\t\t\t\t餐费\t10\t2\n业\t乙\t\t\t\t餐费\t10\t2")).size(), 2u);
  EXPECT_TRUE(ImportText("").empty());
}

// The whole file is checked before anything is stored: a bad line names its
// line and field, and the rows read so far are not handed out.
TEST(BatchTextImport, BadThirdLineIsRefusedWithItsLineAndField) {
  const std::string good = k7test::FixtureTextFile(k7test::FixtureInvoices());
  struct Case {
    const char* name;
    std::string third;
    const char* warning;
    const char* place;
  };
  // An empty warning means the field could not be read as a number, so Place alone tells the
  // operator what is wrong; a broken rule has its own text. A header line fails at field 7, the
  // first that must be numeric. For amounts, the blamed field depends on the rule: 42949672.95 x 2
  // exceeds the ceiling and names the quantity, while 0.001 x 1 rounds to 0.00 and names the
  // price.
  const Case cases[] = {
      {"price that is no number", Gbk("业\t丙\t\t\t\t餐费\t十元\t1"), "", "第3行第7个字段（单价1）"},
      {"blank line", "", "顾客名称必须输入！", "第3行第2个字段（付款单位）"},
      {"header line", Gbk("行业\t付款单位\t操作员\t收款员\t备注\t项目\t单价\t数量"), "", "第3行第7个字段（单价1）"},
      {"no first item", Gbk("业\t丙\t\t\t\t \t10\t1"), "项目名称必须输入！", "第3行第6个字段（经营项目1）"},
      {"no first price", Gbk("业\t丙\t\t\t\t餐费\t\t1"), "单价1必须输入！", "第3行第7个字段（单价1）"},
      {"zero quantity", Gbk("业\t丙\t\t\t\t餐费\t10\t0"), "数量1必须输入！", "第3行第8个字段（数量1）"},
      {"negative later quantity", Gbk("业\t丙\t\t\t\t餐费\t10\t1\t\t\t茶\t2\t-1"), "数量不能为负数！",
       "第3行第13个字段（数量2）"},
      {"exponent notation", Gbk("业\t丙\t\t\t\t餐费\t1e2\t1"), "", "第3行第7个字段（单价1）"},
      {"comma as decimal point", Gbk("业\t丙\t\t\t\t餐费\t1,5\t1"), "", "第3行第7个字段（单价1）"},
      // Figures the run could not issue are named now, not when the run reaches them.
      {"discount above the line", Gbk("业\t丙\t\t\t\t餐费\t1\t1\t\t2"), "折扣金额不能大于发票金额！",
       "第3行第10个字段（折扣金额）"},
      {"later quantity beyond the collector's field", Gbk("业\t丙\t\t\t\t餐费\t1\t1\t\t\t茶\t1\t167772.16"),
       "数量2超出采集器能记录的范围，不能开票！", "第3行第13个字段（数量2）"},
      {"amount above the ceiling", Gbk("业\t丙\t\t\t\t餐费\t42949672.95\t2"),
       "输入金额不能超过42949672.95元，请重新输入！", "第3行第8个字段（数量1）"},
      {"amount that rounds to nothing", Gbk("业\t丙\t\t\t\t餐费\t0.001\t1"), "金额不能等于0！",
       "第3行第7个字段（单价1）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with one row so that a refusal which cleared the vector, or added the two good rows
    // to it, would show in the size check below.
    std::vector<desk::BatchRow> rows(1);
    desk::BatchImportFault fault;
    EXPECT_FALSE(desk::ParseBatchText(good + c.third + "\r\n", rows, fault));
    EXPECT_EQ(GbkToUtf8(fault.RuleWarning), c.warning);
    EXPECT_EQ(GbkToUtf8(fault.Place), c.place);
    EXPECT_EQ(rows.size(), 1u) << "the caller's rows are left as they were";
  }
}

// 1.39 x 2.5 is 3.475 yuan, which is no whole number of fen. The import must accept it, since
// rounding belongs to building the invoice.
TEST(BatchTextImport, LineOfAmountsInFractionsOfAFenImportsRoundedLaterNotRefused) {
  const std::string file =
      k7test::FixtureTextFile(k7test::FixtureInvoices()) + Gbk("业\t丙\t\t\t\t餐费\t1.39\t2.5") + "\r\n";
  std::vector<desk::BatchRow> rows;
  desk::BatchImportFault fault;
  EXPECT_TRUE(desk::ParseBatchText(file, rows, fault)) << GbkToUtf8(fault.RuleWarning) << GbkToUtf8(fault.Place);
}

TEST(BatchTextImport, LineOfMoreThanThirtyFieldsIsRefused) {
  std::string line = k7test::FixtureTextFile({k7test::FixtureInvoices()[1]});
  // Inserts before the closing "\r\n", which makes a 31st field. The fault names field 30, the
  // last one allowed, because the extra field has no name of its own.
  line.insert(line.size() - 2, "\textra");
  std::vector<desk::BatchRow> rows;
  desk::BatchImportFault fault;
  EXPECT_FALSE(desk::ParseBatchText(line, rows, fault));
  EXPECT_EQ(GbkToUtf8(fault.Place), "第1行第30个字段（单位6）");
}

// Builds a text cell in GBK, the encoding the rows hold; the number member stays 0.
desk::SheetCell Text(const char* utf8) { return {desk::SheetCell::Kind::Text, Gbk(utf8), 0}; }
desk::SheetCell Num(double v) { return {desk::SheetCell::Kind::Number, {}, v}; }

// Only GBK text reaches the rows and the collector: a UTF-8 file, with or
// without its byte-order mark, is refused before any row is read, naming the
// first line GBK does not have.
TEST(BatchTextImport, TextThatIsNotGbkIsRefusedNamingTheLine) {
  const std::string gbkLine = Gbk("餐饮业\t付款单位\t张三\t李四\t\t餐费\t10\t2\t份\r\n");
  const std::string utf8Line = "餐饮业\t付款单位\t张三\t李四\t\t餐费\t10\t2\t份\r\n";
  // Good GBK lines come first in the later cases, so the line number told has to be counted and
  // cannot simply be 1. 0x81 opens a two-byte GBK character and is invalid with nothing after it.
  // The NUL case gives its length of 3 because a plain C string would end after the "a".
  const struct {
    const char* name;
    std::string bytes;
    const char* told;
  } cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8Line, "UTF-8"},
      {"a byte GBK lacks on the second line", gbkLine + utf8Line.substr(0, 12) + "\xFF\r\n", "第2行不是有效的GBK文本"},
      {"a lone lead byte at the end", gbkLine + "\x81", "第2行不是有效的GBK文本"},
      {"a NUL", gbkLine + gbkLine + std::string("a\0b", 3), "第3行不是有效的GBK文本"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<desk::BatchRow> rows(1);
    desk::BatchImportFault fault;
    EXPECT_FALSE(desk::ParseBatchText(c.bytes, rows, fault));
    EXPECT_NE(GbkToUtf8(fault.RuleWarning).find(c.told), std::string::npos) << GbkToUtf8(fault.RuleWarning);
    EXPECT_EQ(rows.size(), 1u) << "nothing read";
  }
}

TEST(BatchSheetImport, NumberCellsBecomeTheirShortestPlainDecimal) {
  struct Case {
    double value;
    const char* text;
  };
  // The shortest text is the one that still reads back as the same double. 0.1 + 0.2 is a
  // different double from 0.3 and so needs all its digits. 1e-7 must be written out, since the
  // text import refuses exponents, and negative zero loses its sign.
  const Case cases[] = {{100, "100"},
                        {0.1, "0.1"},
                        {2.25, "2.25"},
                        {1e-7, "0.0000001"},
                        {123456789012.5, "123456789012.5"},
                        {0.1 + 0.2, "0.30000000000000004"},
                        {-0.0, "0"}};
  for (const Case& c : cases) EXPECT_EQ(desk::CellNumberText(c.value), c.text) << c.value;
  // A customer typed as a number keeps its digits.
  desk::SheetRows sheet = {{Text("业"), Num(20240501), Text(""), Text(""), Text(""), Text("餐费"), Num(0.5), Num(3)}};
  std::vector<desk::BatchRow> rows;
  desk::BatchImportFault fault;
  ASSERT_TRUE(desk::RowsFromSheet(sheet, rows, fault));
  EXPECT_EQ(rows[0].Customer, "20240501");
  EXPECT_EQ(rows[0].Lines[0].Price, 0.5);
}

TEST(BatchSheetImport, RowsEndAtTheFirstBlankFirstCellAndAreNumberedFromOne) {
  desk::SheetRows sheet;
  for (int r = 0; r < 3; ++r)
    sheet.push_back({Text("业"), Text("甲"), Text(""), Text(""), Text(""), Text("餐费"), Num(1), Num(1)});
  // This row is complete apart from its first cell, which holds only spaces. Reading stops here
  // without a fault, so the valid row after it is not imported either.
  sheet.push_back({Text("  "), Text("乙"), Text(""), Text(""), Text(""), Text("餐费"), Num(1), Num(1)});
  sheet.push_back({Text("业"), Text("丙"), Text(""), Text(""), Text(""), Text("餐费"), Num(1), Num(1)});
  std::vector<desk::BatchRow> rows;
  desk::BatchImportFault fault;
  ASSERT_TRUE(desk::RowsFromSheet(sheet, rows, fault));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].ListNO, 1) << "one numbering rule for text and worksheet imports";
  EXPECT_EQ(rows[2].ListNO, 3);
}

TEST(BatchSheetImport, AtMostTenThousandAndOneRowsAreRead) {
  const std::vector<desk::SheetCell> row = {Text("业"), Text("甲"),   Text(""), Text(""),
                                            Text(""),   Text("餐费"), Num(1),   Num(1)};
  // One row more than the limit. The surplus row is dropped and the import still succeeds, so a
  // caller gets no fault to tell it that the sheet was longer.
  desk::SheetRows sheet(desk::kMaxSheetRows + 1, row);
  std::vector<desk::BatchRow> rows;
  desk::BatchImportFault fault;
  ASSERT_TRUE(desk::RowsFromSheet(sheet, rows, fault));
  EXPECT_EQ(rows.size(), desk::kMaxSheetRows);
}

TEST(BatchSheetImport, DateAndErrorCellsAreRefusedWithTheirCellNamed) {
  struct Case {
    desk::SheetCell::Kind kind;
    size_t column;
    const char* warning;
    const char* place;
  };
  // The column counts from zero and the bad cell is in the second row, so column 4 gives E2. The
  // last case puts a date in the first cell, which must be refused and not taken for the blank
  // that ends the rows.
  const Case cases[] = {
      {desk::SheetCell::Kind::Date, 4, "单元格是日期，不能作为发票数据！", "单元格 E2（备注）"},
      {desk::SheetCell::Kind::Error, 6, "单元格是公式错误，不能作为发票数据！", "单元格 G2（单价1）"},
      {desk::SheetCell::Kind::Date, 0, "单元格是日期，不能作为发票数据！", "单元格 A2（行业类别）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    const std::vector<desk::SheetCell> good = {Text("业"), Text("甲"),   Text(""), Text(""),
                                               Text(""),   Text("餐费"), Num(1),   Num(1)};
    desk::SheetRows sheet = {good, good};
    // The cell carries a usable number, 45000, so the refusal has to come from its kind and not
    // from a missing value.
    sheet[1][c.column] = {c.kind, {}, 45000};
    std::vector<desk::BatchRow> rows;
    desk::BatchImportFault fault;
    EXPECT_FALSE(desk::RowsFromSheet(sheet, rows, fault));
    EXPECT_EQ(GbkToUtf8(fault.RuleWarning), c.warning);
    EXPECT_EQ(GbkToUtf8(fault.Place), c.place);
  }
}

TEST(BatchSheetImport, CellNamesGoPastZ) {
  // Row and column both count from zero, row first. Column letters have no zero digit, so Z (25)
  // is followed by AA (26); AD (29) is the column of the thirtieth and last field.
  EXPECT_EQ(desk::CellName(0, 0), "A1");
  EXPECT_EQ(desk::CellName(9, 25), "Z10");
  EXPECT_EQ(desk::CellName(0, 26), "AA1");
  EXPECT_EQ(desk::CellName(0, 29), "AD1");
}

}  // namespace
