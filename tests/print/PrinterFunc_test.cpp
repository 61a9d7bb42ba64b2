/*
 * Checks how a staged invoice becomes placed texts on a page. The small helpers for money, dates,
 * cutting and units are tested alone from tables. The fixture tests stage an invoice, change the
 * layout tables by SQL where needed, and let LayoutInvoiceItems fill a PageLayout whose texts are
 * compared by field, position in millimetres and content. FitToField, which shrinks, wraps and at
 * last cuts long values, is tested by rules that hold for any split. Texts are GBK, and field
 * widths count bytes, so a Chinese character takes two.
 */
#include "print/PrinterFunc.h"

#include <gtest/gtest.h>

#include <map>

#include "StagedInvoice.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace {

using base::text::Gbk;
using desk::PageJobOptions;
using desk::PageLayout;
using desk::PrintResult;

// A text filled with blanks on the left to `width` bytes.
std::string Right(const std::string& gbk, size_t width) {
  // A text already at the width or beyond comes back unchanged, which also keeps the subtraction
  // from wrapping below zero.
  return gbk.size() >= width ? gbk : std::string(width - gbk.size(), ' ') + gbk;
}

// Amounts are whole fen, so 123450 stands for 1234.50. The expected text is written in UTF-8 and
// converted to GBK for the comparison.
struct MoneyCase {
  const char* name;
  int format;
  int width;
  int64_t fen;
  int moneyNum;
  const char* expectedUtf8;
};

// In format 1 each digit gets its own place and moneyNum is the least number of digits: 123450
// with 8 is filled to 00123450, while 4 does not shorten it. A minus sign takes a place of its own
// before the filled digits. Width only adds blanks on the left: 0 1 5 0 is seven bytes, so a width
// of 10 puts three before it.
TEST(FormatPrintMoney, EachFormatAlignsToTheWidth) {
  const MoneyCase cases[] = {
      {"plain", 0, 0, 123450, 0, "1234.50"},
      {"plain right-aligned", 0, 10, 123450, 0, "   1234.50"},
      {"boxes filled to MoneyNum", 1, 0, 123450, 8, "0 0 1 2 3 4 5 0"},
      {"boxes keep extra digits", 1, 0, 123450, 4, "1 2 3 4 5 0"},
      {"boxes aligned", 1, 10, 150, 4, "   0 1 5 0"},
      {"yuan sign", 2, 0, 999, 0, "￥9.99"},
      {"yuan after", 3, 0, 5, 0, "0.05元"},
      {"longer than width stays whole", 0, 3, 123450, 0, "1234.50"},
      {"unknown format gives blanks", 4, 5, 123450, 0, "     "},
      {"red-letter plain", 0, 9, -123450, 0, " -1234.50"},
      {"red-letter boxes sign first", 1, 0, -123450, 8, "- 0 0 1 2 3 4 5 0"},
      {"red-letter yuan sign", 2, 0, -999, 0, "￥-9.99"},
      {"red-letter yuan after", 3, 0, -5, 0, "-0.05元"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desk::FormatPrintMoney(c.format, c.width, c.fen, c.moneyNum), Gbk(c.expectedUtf8));
  }
}

// The blanks of format 1 follow the day as well, not only the year and month. Format 3 prints
// 00:00 when the value has no time. An empty date, a date without its leading zeros and an unknown
// format all give an empty text instead of an error.
TEST(FormatPrintDate, EachFormat) {
  struct Case {
    const char* name;
    int format;
    const char* date;
    int blanks;
    const char* expectedUtf8;
  } const cases[] = {
      {"slashes", 0, "2024-05-06 14:30:00", 0, "2024/05/06"},
      {"blanks after each part", 1, "2024-05-06", 4, "2024    05    06    "},
      {"no blanks", 1, "2024-05-06", 0, "20240506"},
      {"characters", 2, "2024-05-06", 0, "2024年05月06日"},
      {"with time", 3, "2024-05-06 14:30:59", 0, "2024/05/06 14:30"},
      {"date only at midnight", 3, "2024-05-06", 0, "2024/05/06 00:00"},
      {"unknown format", 4, "2024-05-06", 0, ""},
      {"no date", 0, "", 0, ""},
      {"damaged date", 0, "2024-5-6", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desk::FormatPrintDate(c.format, c.date, c.blanks), Gbk(c.expectedUtf8));
  }
}

// Five bytes would end in the middle of the third character, so the cut falls back to four. A
// width of 0 means no limit, not an empty result.
TEST(CutToWidth, NeverSplitsADoubleByteCharacter) {
  EXPECT_EQ(desk::CutToWidth(Gbk("商品名称"), 5), Gbk("商品"));
  EXPECT_EQ(desk::CutToWidth(Gbk("商品名称"), 6), Gbk("商品名"));
  EXPECT_EQ(desk::CutToWidth(Gbk("商品名称"), 0), Gbk("商品名称"));
  EXPECT_EQ(desk::CutToWidth(Gbk("ab商品"), 3), "ab");
}

// Both quarter values are exact in binary, so 1272.5 and 1277.5 are true ties: the first goes down
// to 1272 and the second up to 1278. Plain rounding half up would give 1273 for the first.
TEST(PaperTenthsMm, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(desk::PaperTenthsMm(127.25), 1272);
  EXPECT_EQ(desk::PaperTenthsMm(127.75), 1278);
  EXPECT_EQ(desk::PaperTenthsMm(139.7), 1397);
}

// 20 mm at 600 dots per inch is 472.44, which rounds to 472 and leaves 447 after the offset.
// Negative positions are allowed: -3 mm at 300 is -35.43 and gives -35.
TEST(MmToDevice, RoundsToPixelsLessTheOffset) {
  EXPECT_EQ(desk::MmToDevice(25.4, 300, 0), 300);
  EXPECT_EQ(desk::MmToDevice(20, 600, 25), 472 - 25);
  EXPECT_EQ(desk::MmToDevice(-3, 300, 0), -35);
}

// The field is a bare pointer, so a name taken from a std::string needs that string to outlive the
// list.
struct Expected {
  const char* field;
  double x;
  double y;
  std::string text;  // GBK
};

class LayoutTest : public k7test::StagedInvoiceTest {
 protected:
  // Uses EXPECT because gtest's ASSERT macros can only return from a function without a result.
  // After a failed layout the caller still gets a PageLayout, and the test goes on with it.
  PageLayout Layout(int tradeType, PageJobOptions options = {}) {
    PageLayout layout;
    EXPECT_EQ(desk::LayoutInvoiceItems(m_dm, tradeType, options, layout), PrintResult::Ok);
    return layout;
  }
  static void ExpectTexts(const PageLayout& layout, const std::vector<Expected>& expected) {
    // The sizes are settled first, because the loop indexes the page's texts by the expected
    // list's positions.
    ASSERT_EQ(layout.texts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(std::to_string(i) + " " + expected[i].field);
      EXPECT_EQ(layout.texts[i].field, expected[i].field);
      EXPECT_DOUBLE_EQ(layout.texts[i].xMm, expected[i].x);
      EXPECT_DOUBLE_EQ(layout.texts[i].yMm, expected[i].y);
      EXPECT_EQ(layout.texts[i].text, expected[i].text);
    }
  }
};

TEST_F(LayoutTest, TradeTypeZeroPlacesEveryItemOfTheDefaultLayout) {
  // The staged invoice has two lines, 2.5 at 40.00 and 3 at 8.50, which make 100.00 and 25.50 and
  // so the total of 125.50. A third row closes it with a text and blank figures.
  StageDefault();
  const PageLayout layout = Layout(0);
  EXPECT_DOUBLE_EQ(layout.pageLengthMm, 152.7);
  EXPECT_DOUBLE_EQ(layout.pageWidthMm, 76);
  // The fixed text's field name is the text itself. It stays in a named string because the
  // expected entry keeps only a pointer to it.
  const std::string test = Gbk("测试票，不可报销！");
  // The roll-sized page takes the narrow placement: nothing lies beyond the
  // paper's edge.
  for (const auto& t : layout.texts) EXPECT_LT(t.xMm, layout.pageWidthMm) << t.field;
  // The order is part of the check: header items come first, then the columns of each line, row by
  // row and 5 mm apart. Outside test mode the fixed text keeps its entry with an empty text. The
  // blank figures of the closing row are still filled to their column's width.
  ExpectTexts(layout, {
                          {test.c_str(), 5, 4, ""},
                          {"Invoice_NO", 5, 10, Gbk("发票号码：") + "00001234"},
                          {"Invoice_Date", 5, 15, Gbk("开票日期：") + "2024/05/06"},
                          {"MAC_NO", 5, 20, Gbk("机器编号：") + "112233445566"},
                          {"Customer", 5, 25, Gbk("付款单位：北京某某商贸有限公司")},
                          {"Trans_Money", 5, 75, Gbk("合计(大写)：壹佰贰拾伍元伍角")},
                          {"Invoice_Money", 5, 80, Gbk("合计(小写)：") + Right(Gbk("125.50元"), 12)},
                          {"Comp_Name", 5, 85, Gbk("收款单位：上海示例餐饮有限公司")},
                          {"Tax_NO", 5, 90, Gbk("税号：") + "310101123456789"},
                          {"Check_Code", 5, 95, Gbk("税控码：") + "12345678901234567890"},
                          {"UserName", 5, 100, Gbk("开票人：张三")},
                          {"ItemCName", 2, 35, Gbk("餐费")},
                          {"Item_Unit", 22, 35, Gbk("份")},
                          {"Item_Num", 28, 35, "  2.50"},
                          {"Item_Price", 38, 35, "  40.00"},
                          {"Item_Money", 50, 35, "   100.00"},
                          {"ItemCName", 2, 40, Gbk("饮料")},
                          {"Item_Unit", 22, 40, Gbk("瓶")},
                          {"Item_Num", 28, 40, "  3.00"},
                          {"Item_Price", 38, 40, "   8.50"},
                          {"Item_Money", 50, 40, "    25.50"},
                          {"ItemCName", 2, 45, Gbk("(以下空白)")},
                          {"Item_Unit", 22, 45, ""},
                          {"Item_Num", 28, 45, Right("", 6)},
                          {"Item_Price", 38, 45, Right("", 7)},
                          {"Item_Money", 50, 45, Right("", 9)},
                      });
}

TEST_F(LayoutTest, TradeTypeThirteenWithPageShiftAndTestMark) {
  StageDefault();
  // The page's margins shift the items, so the coordinates expected below hold only together with
  // these two values.
  Exec("UPDATE PrintInfo SET LeftMargin = 3, TopMargin = 2 WHERE TradeTYpe = 13");
  Exec("UPDATE TempInvoice SET CustomerID = ?, String9 = ?, payee = ?", {Gbk("餐饮"), Gbk("服务业"), Gbk("李四")});
  // The layout's trade type and the current one are passed separately; here both are 13. Test mode
  // puts the mark itself into the first text, which trade type 0 left empty above.
  const PageLayout layout = Layout(13, {.curTradeType = 13, .isTestInvoiceMode = true});
  EXPECT_DOUBLE_EQ(layout.pageLengthMm, 112);
  EXPECT_DOUBLE_EQ(layout.pageWidthMm, 191);
  const std::string test = Gbk("测试票，不可报销！");
  // Blanks are counted against GBK bytes: the yuan sign takes two, so ￥100.00 is eight bytes and
  // gets twelve blanks in a field of twenty. Rows are 6 mm apart here, at 40, 46 and 52.
  ExpectTexts(layout, {
                          {test.c_str(), 67, 6, test},
                          {"Invoice_NO", 147, 13, "00001234"},
                          {"Invoice_Date", 27, 20, "2024/05/06"},
                          {"MAC_NO", 127, 20, "112233445566"},
                          {"Customer", 27, 28, Gbk("北京某某商贸有限公司")},
                          {"Trans_Money", 37, 66, Gbk("壹佰贰拾伍元伍角")},
                          {"Invoice_Money", 143, 66, Right(Gbk("125.50元"), 20)},
                          {"Comp_Name", 27, 74, Gbk("上海示例餐饮有限公司")},
                          {"Tax_NO", 27, 82, "310101123456789"},
                          {"Check_Code", 107, 90, "12345678901234567890"},
                          {"UserName", 107, 98, Gbk("开票人：张三")},
                          {"Memo1", 107, 82, Gbk("备注：午餐")},
                          {"CustomerID", 27, 13, Gbk("餐饮")},
                          {"String9", 62, 13, Gbk("服务业")},
                          {"payee", 27, 98, Gbk("收款人：李四")},
                          {"ItemCName", 12, 40, Gbk("餐费")},
                          {"Item_Unit", 84, 40, Gbk("份")},
                          {"Item_Num", 98, 40, Right("2.50", 12)},
                          {"Item_Price", 120, 40, Right("40.00", 12)},
                          {"Item_Money", 143, 40, Right(Gbk("￥100.00"), 20)},
                          {"ItemCName", 12, 46, Gbk("饮料")},
                          {"Item_Unit", 84, 46, Gbk("瓶")},
                          {"Item_Num", 98, 46, Right("3.00", 12)},
                          {"Item_Price", 120, 46, Right("8.50", 12)},
                          {"Item_Money", 143, 46, Right(Gbk("￥25.50"), 20)},
                          {"ItemCName", 12, 52, Gbk("(以下空白)")},
                          {"Item_Unit", 84, 52, ""},
                          {"Item_Num", 98, 52, Right("", 12)},
                          {"Item_Price", 120, 52, Right("", 12)},
                          {"Item_Money", 143, 52, Right("", 20)},
                      });
}

// An export invoice's page writes the export date as it writes the invoice
// date, in the page's one date format, and its totals in yuan in every
// currency, as its amount in words does: a dollar total printed "5000.00"
// beside "伍仟元整".
TEST_F(LayoutTest, ExportPageWritesItsDatesOneWayAndItsTotalsInYuanInEveryCurrency) {
  // The last currency is in small letters between blanks, so the yuan total must not depend on how
  // the code is spelled either.
  const struct {
    const char* name;
    const char* currency;
    int dateFormat;  // below 0: the new database's own
    std::string invoiceDate, exportDate;
  } cases[] = {
      {"dollars, the new layout", "USD", -1, "2024/05/06", "2024/05/01"},
      {"yuan, the new layout", "RMB", -1, "2024/05/06", "2024/05/01"},
      {"euros, a layout of dates in words", "EUR", 2, Gbk("2024年05月06日"), Gbk("2024年05月01日")},
      {"dollars, a layout with the time of day", " usd ", 3, "2024/05/06 14:30", "2024/05/01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StageDefault();
    // RQ is staged without a time of day. Under format 3 it still prints as 2024/05/01, although
    // FormatPrintDate alone would add 00:00 to such a date. YBF is in fen, so 1250 prints as
    // 12.50.
    Exec("UPDATE TempInvoice SET BZ = ?, RQ = '2024-05-01', YBF = 1250, Trade_Type = 4", {std::string(c.currency)});
    // Nothing here sets the format back, so the cases that want the database's own format stand
    // before those that change it.
    if (c.dateFormat >= 0) Exec("UPDATE PrintInfo SET DateFormat = ? WHERE TradeTYpe = 4", {int64_t{c.dateFormat}});
    std::map<std::string, std::string> printed;
    // The loop binds to a member of the temporary layout, which keeps the whole layout alive until
    // the loop ends. Trimming drops the alignment blanks so that only the format is compared. A
    // field printed on several rows would keep just its last text; the four looked up below are
    // header items.
    for (const auto& t : Layout(4, {.curTradeType = 4}).texts) printed[t.field] = base::text::TrimBlanks(t.text);
    EXPECT_EQ(printed["Invoice_Date"], c.invoiceDate);
    EXPECT_EQ(printed["RQ"], c.exportDate);
    EXPECT_EQ(printed["Invoice_Money"], Gbk("125.50元"));
    EXPECT_EQ(printed["YBF"], Gbk("12.50元"));
  }
}

// Whatever the staged currency column holds (a vehicle's levy rate, an
// export invoice's currency), the total prints in yuan.
TEST_F(LayoutTest, TotalKeepsYuanWhateverTheCurrencyColumnHolds) {
  const struct {
    const char* name;
    int tradeType;
    const char* bz;
  } cases[] = {
      {"motor vehicle, levy rate 17", 6, "17"},
      {"export goods in dollars", 4, "USD"},
      {"export goods in yuan", 4, "RMB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StageDefault();
    Exec("UPDATE TempInvoice SET BZ = ?, Trade_Type = ?", {std::string(c.bz), int64_t{c.tradeType}});
    // Stays empty when the page has no total, so a missing Invoice_Money fails the comparison
    // instead of passing unseen.
    std::string money;
    for (const auto& t : Layout(c.tradeType, {.curTradeType = c.tradeType}).texts)
      if (t.field == "Invoice_Money") money = base::text::TrimBlanks(t.text);
    EXPECT_EQ(money, Gbk("125.50元"));
  }
}

TEST_F(LayoutTest, RedLetterAmountsCarryTheirSign) {
  // The argument -1 turns the staged amounts negative while their sizes stay the same.
  StageDefault(-1);
  const PageLayout layout = Layout(13, {.curTradeType = 13});
  std::vector<std::string> money;
  for (const auto& t : layout.texts) {
    if (t.field == "Item_Money" || t.field == "Invoice_Money") money.push_back(t.text);
  }
  // The total comes first as a header item, then the two lines, then the closing row's blank
  // amount, which makes four. The sign stands directly before the digits: after a leading yuan
  // sign, and at the very front when 元 follows.
  ASSERT_EQ(money.size(), 4u);
  EXPECT_EQ(money[0], Right(Gbk("-125.50元"), 20));
  EXPECT_EQ(money[1], Right(Gbk("￥-100.00"), 20));
  EXPECT_EQ(money[2], Right(Gbk("￥-25.50"), 20));
}

TEST_F(LayoutTest, QuantitiesAsStoredOrWithTheirDecimals) {
  StageHead(100);
  // The third value is the quantity. Lines staged this way bring no closing row, so five lines
  // give exactly five quantities.
  StageLines({{"a", "", 2.5, 1, 1},
              {"b", "", 2.125, 1, 1},
              {"c", "", 3, 1, 1},
              {"d", "", 0.000001, 1, 1},
              {"e", "", -2, 1, 1}});
  // Left-aligned and without a width, the quantities come out bare, with neither blanks nor
  // wrapping to mix into the comparison.
  Exec("UPDATE PrintItemInfo SET IsLeft = 1, FieldWidth = 0 WHERE TradeType = 5 AND FieldName = 'Item_Num'");
  struct Case {
    int curTradeType;
    std::vector<std::string> expected;
  } const cases[] = {
      {5, {"2.50", "2.125", "3.00", "0.00000100", "-2.00000000"}},
      {8, {"2.500", "2.125", "3.000", "0.000", "-2.000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curTradeType);
    std::vector<std::string> quantities;
    for (const auto& t : Layout(5, {.curTradeType = c.curTradeType}).texts) {
      if (t.field == "Item_Num") quantities.push_back(t.text);
    }
    EXPECT_EQ(quantities, c.expected);
  }
}

TEST_F(LayoutTest, LineItemsStepByRowHeight) {
  StageDefault();
  struct Case {
    int rowHeight;
    // The page's top margin is subtracted: 60 less 2 puts the first row at 58, and a row height of
    // 7 gives 65 and 72. With height 0 the rows all print at the same place.
    int pageTop;
    std::vector<double> tops;
  } const cases[] = {{7, 2, {58, 65, 72}}, {0, 0, {60, 60, 60}}};
  // Puts every line column at 60, so the expected tops can be worked out from the row height and
  // the page margin alone.
  Exec("UPDATE PrintItemInfo SET TopMargin = 60 WHERE TradeType = 4 AND isDetail = 1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rowHeight);
    Exec("UPDATE PrintInfo SET rowHeight = ?, TopMargin = ? WHERE TradeTYpe = 4",
         {double{static_cast<double>(c.rowHeight)}, double{static_cast<double>(c.pageTop)}});
    std::vector<double> tops;
    for (const auto& t : Layout(4).texts) {
      if (t.field == "ItemCName") tops.push_back(t.yMm);
    }
    // Comparing doubles exactly works here because all the values are whole numbers.
    EXPECT_EQ(tops, c.tops);
  }
}

TEST_F(LayoutTest, LeftItemsWrapWholeCharactersAndRightItemsStayWhole) {
  StageHead(100);
  StageLines({{"商品名称", "", 1, 1, 1}});
  // The name is eight bytes and left-aligned, so it must wrap. The price is right-aligned and four
  // bytes in a field of two, and must stay in one piece, since a cut figure would read as another
  // amount.
  Exec("UPDATE PrintItemInfo SET FieldWidth = 5 WHERE TradeType = 4 AND FieldName = 'ItemCName'");
  Exec("UPDATE PrintItemInfo SET FieldWidth = 2 WHERE TradeType = 4 AND FieldName = 'Item_Price'");
  // A missing font size falls back to 10 points. The prefix loses its outer blanks, so it joins
  // the number as No.00001234.
  Exec("UPDATE PrintItemInfo SET FontSize = NULL, Prefix = ' No. ' WHERE TradeType = 4 AND FieldName = 'Invoice_NO'");
  std::vector<std::string> names;
  for (const auto& t : Layout(4).texts) {
    if (t.field == "ItemCName") {
      names.push_back(t.text);
      // Two lines have to share one row's height, so their size drops below the 9 points that an
      // unwrapped name has.
      EXPECT_LT(t.fontSize, 9);
    }
    if (t.field == "Item_Price") {
      EXPECT_EQ(t.text, "1.00");
    }
    if (t.field == "Invoice_NO") {
      EXPECT_EQ(t.text, "No.00001234");
      EXPECT_EQ(t.fontSize, 10);
    }
  }
  // Five bytes hold two characters: the name takes two lines of them.
  EXPECT_EQ(names, (std::vector<std::string>{Gbk("商品"), Gbk("名称")}));
}

// A value longer than its field keeps every byte: its lines, joined, are the
// value; each line is whole characters within the bytes its size leaves the
// field's width; the lines stack within the band.
TEST(FitToField, LongValuesKeepEveryByteWithinTheirField) {
  // Builds texts from whole characters of two GBK bytes each, so twenty of them make forty bytes.
  auto repeat = [](const char* utf8, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += Gbk(utf8);
    return s;
  };
  struct Case {
    const char* name;
    std::string text;
    int width;
    double bandMm;
    // A width of 40 at 9 points allows 360 bytes times points, so eighty bytes on a single line
    // need 4.5 points or less; two lines of forty may be larger where the band has room. Thirty
    // digits in a width of 12 give two lines of fifteen, at 7.2 points at most. In the case with
    // odd bytes, a cut after byte 40 would fall inside the twentieth character.
    size_t lines;
  } const cases[] = {
      {"fits as it is", repeat("名", 20), 40, 6, 1},
      {"no width keeps the value whole", repeat("名", 60), 0, 6, 1},
      {"eighty bytes in a forty-byte item of a 6 mm row", repeat("名", 40), 40, 6, 2},
      {"a header item only has its own line: smaller", repeat("名", 40), 40, 9 * desk::kPrintLineMmPerPoint, 1},
      {"odd bytes never split a character", "a" + repeat("名", 39) + "b", 40, 6, 2},
      {"two hundred bytes in a hundred-byte header item", repeat("名", 100), 100, 9 * desk::kPrintLineMmPerPoint, 1},
      {"digits in a narrow item", std::string(30, '7'), 12, 5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const desk::FittedText fitted = desk::FitToField(c.text, c.width, 9, c.bandMm);
    ASSERT_EQ(fitted.lines.size(), c.lines);
    std::string joined;
    for (const auto& line : fitted.lines) {
      joined += line;
      if (c.width > 0) {
        // A byte gets narrower in step with the size, so the field's room is its width times the
        // original 9 points. The small allowance absorbs rounding in the division; a width of 0
        // sets no limit.
        EXPECT_LE(static_cast<double>(line.size()) * fitted.fontSize, c.width * 9.0 + 1e-9) << line;
      }
      // Half a character does not survive the way to UTF-8 and back, so a difference here reveals
      // a split.
      EXPECT_EQ(Gbk(base::text::GbkToUtf8(line)), line) << "a character split at a line's end";
    }
    EXPECT_EQ(joined, c.text);
    EXPECT_LE(fitted.fontSize, 9);
    EXPECT_GE(fitted.fontSize, desk::kSmallestPrintPoints);
    if (c.lines > 1) {
      // The height that lines take is their number times the size times the millimetres per point;
      // the sum must stay in the band or the text would run into what is printed below it.
      EXPECT_LE(static_cast<double>(fitted.lines.size()) * fitted.fontSize * desk::kPrintLineMmPerPoint,
                c.bandMm + 1e-9);
    }
  }
}

// Where even the smallest size cannot hold the value, the field shows what
// fits from its start, never more than its width at that size.
TEST(FitToField, BelowTheSmallestSizeTheEndIsCut) {
  // The room is 10 times 9, so 90 bytes times points: four hundred bytes on the one line of this
  // band would need about 0.2 points. The size therefore stops at the smallest and the text is
  // cut.
  const std::string text(400, 'x');
  const desk::FittedText fitted = desk::FitToField(text, 10, 9, 9 * desk::kPrintLineMmPerPoint);
  EXPECT_DOUBLE_EQ(fitted.fontSize, desk::kSmallestPrintPoints);
  ASSERT_FALSE(fitted.lines.empty());
  for (const auto& line : fitted.lines) EXPECT_LE(line.size() * desk::kSmallestPrintPoints, 90.0 + 1e-9);
  // The cut takes from the end only: the first line must be the start of the value.
  EXPECT_EQ(text.substr(0, fitted.lines[0].size()), fitted.lines[0]);
  // The flag is how a caller learns that something was left out.
  EXPECT_FALSE(fitted.isWhole);
}

// The lines are counted at the size they print at, the smallest one too:
// what the band holds prints whole, what it cannot hold is cut and said to
// be, and no line ever leaves the band or the field's width.
TEST(FitToField, LinesAreCountedAgainAtTheSmallestSize) {
  auto repeat = [](const char* utf8, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += Gbk(utf8);
    return s;
  };
  // The first two cases hold the same two hundred bytes and differ only in the band, which decides
  // between whole and cut. In the last case 3 points are kept as set: sixty bytes in a width of 20
  // make three lines without shrinking.
  struct Case {
    const char* name;
    std::string text;
    int width;
    double fontSize;
    double bandMm;
    bool isWhole;
  } const cases[] = {
      {"two hundred bytes in a twenty-byte item at 10 pt, a 9 mm row", "a" + repeat("付", 99) + "b", 20, 10, 9, true},
      {"the same in a header item's own line", "a" + repeat("付", 99) + "b", 20, 10, 10 * desk::kPrintLineMmPerPoint,
       false},
      {"a payer of two hundred bytes in a header item's own line", repeat("付", 100), 20, 10,
       10 * desk::kPrintLineMmPerPoint, false},
      {"a size set below the smallest one stays", repeat("付", 30), 20, 3, 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const desk::FittedText fitted = desk::FitToField(c.text, c.width, c.fontSize, c.bandMm);
    ASSERT_FALSE(fitted.lines.empty());
    std::string joined;
    for (const auto& line : fitted.lines) {
      joined += line;
      EXPECT_LE(static_cast<double>(line.size()) * fitted.fontSize, c.width * c.fontSize + 1e-9) << line;
    }
    EXPECT_LE(static_cast<double>(fitted.lines.size()) * fitted.fontSize * desk::kPrintLineMmPerPoint, c.bandMm + 1e-9);
    EXPECT_EQ(fitted.isWhole, c.isWhole);
    // Checks the flag in both directions: it may not claim a whole value that was cut, nor report
    // a cut when every byte is there.
    EXPECT_EQ(joined == c.text, c.isWhole);
    EXPECT_EQ(c.text.substr(0, joined.size()), joined);
    EXPECT_LE(fitted.fontSize, c.fontSize);
    // The smallest size limits shrinking only. A layout that already asks for less keeps its own
    // size, hence the lower of the two as the bound.
    EXPECT_GE(fitted.fontSize, std::min(c.fontSize, desk::kSmallestPrintPoints));
  }
}

// An item name the box accepts whole (80 bytes) on the general page's default
// 40-byte item: two lines within the row, the next row below them.
TEST_F(LayoutTest, EightyByteNameWrapsWithinItsRowOfTheGeneralPage) {
  std::string name;
  // Two alternating characters make a lost or doubled one visible when the lines are joined again.
  for (int i = 0; i < 40; ++i) name += Gbk(i % 2 == 0 ? "甲" : "乙");
  StageHead(200);
  StageLines({{"x", "", 1, 1, 100}, {"饮料", "", 1, 1, 100}});
  // The long name is written straight into the staged line, replacing the x that only held its
  // place.
  Exec("UPDATE TempInvoice_Dtl SET ItemCName = ? WHERE Item_NO = 0", {name});
  std::vector<desk::PrintedText> names;
  for (const auto& t : Layout(3).texts)
    if (t.field == "ItemCName") names.push_back(t);
  // Two texts belong to the first row and one to the second.
  ASSERT_EQ(names.size(), 3U);
  EXPECT_EQ(names[0].text + names[1].text, name);
  EXPECT_EQ(names[2].text, Gbk("饮料"));
  EXPECT_GT(names[1].yMm, names[0].yMm);
  // The lower edge of the wrapped line is its top plus its size in millimetres, and it may touch
  // the next row but not enter it.
  EXPECT_LE(names[1].yMm + names[1].fontSize * desk::kPrintLineMmPerPoint, names[2].yMm + 1e-9);
  // Shrinking belongs to the single value: the short name in the next row keeps its 9 points.
  EXPECT_DOUBLE_EQ(names[2].fontSize, 9);
}

TEST_F(LayoutTest, FixedTextOnlyInTestInvoiceMode) {
  StageDefault();
  const std::string mark = Gbk("测试票，不可报销！");
  for (bool isTest : {false, true}) {
    SCOPED_TRACE(isTest);
    const PageLayout layout = Layout(4, {.curTradeType = 4, .isTestInvoiceMode = isTest});
    ASSERT_FALSE(layout.texts.empty());
    // The mark is the first text in both modes. Without test mode it is there but empty, so the
    // places of the other texts do not depend on the mode.
    EXPECT_EQ(layout.texts[0].text, isTest ? mark : "");
  }
}

TEST_F(LayoutTest, FailuresPrintNothing) {
  // One layout object goes through all three failures, so the last check also covers what an
  // earlier call might have put into it.
  PageLayout layout;
  EXPECT_EQ(desk::LayoutInvoiceItems(m_dm, 4, {}, layout), PrintResult::NoStagedInvoice);
  StageDefault();
  Exec("DELETE FROM PrintInfo WHERE TradeTYpe = 4");
  EXPECT_EQ(desk::LayoutInvoiceItems(m_dm, 4, {}, layout), PrintResult::NoLayout);
  EXPECT_EQ(desk::PrintResultText(PrintResult::NoLayout), Gbk("未设置该行业的发票打印参数，请设置后再打印！"));
  // Trade type 5 still has its page settings, so the run gets past the missing-layout check and
  // stops at the column that the staged line does not have. The items already known for that page
  // must not remain in the result.
  Exec(
      "INSERT INTO PrintItemInfo (TradeType, FieldName, IsPrint, isDetail, IsLeft) VALUES (5, 'NoSuchColumn', 1, 1, "
      "1)");
  EXPECT_EQ(desk::LayoutInvoiceItems(m_dm, 5, {}, layout), PrintResult::UnknownField);
  EXPECT_TRUE(layout.texts.empty());
}

TEST_F(LayoutTest, EveryTradeTypeOfANewDatabaseHasALayout) {
  StageDefault();
  for (int tradeType = 0; tradeType <= 14; ++tradeType) {
    SCOPED_TRACE(tradeType);
    PageLayout layout;
    EXPECT_EQ(desk::LayoutInvoiceItems(m_dm, tradeType, {}, layout), PrintResult::Ok);
    // More than ten texts means that the page has real header and line items, not just a page
    // record with the fixed text.
    EXPECT_GT(layout.texts.size(), 10u);
  }
}

}  // namespace
