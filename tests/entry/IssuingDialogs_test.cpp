/*
 * Checks the rules behind the issuing dialogs without opening a window: the mapping between list
 * entries and trade types, the padding and comparison of paper numbers, import and export of the
 * payer list, and the printed titles. The payer tests run against a database and compare its rows
 * as well as the returned result. Texts cross these functions as GBK, so expectations written in
 * UTF-8 are converted before comparing.
 */
#include "entry/IssuingDialogs.h"

#include <gtest/gtest.h>

#include "DataRootTest.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;

// The mapping is checked in both directions. Entry and type agree at 0 and 7, then the types jump:
// entry 8 is type 11 and entry 11 is type 14.
TEST(TradeTypeChoices, EntriesAndTradeTypes) {
  struct Case {
    int entry;
    int tradeType;
  } const cases[] = {{0, 0}, {7, 7}, {8, 11}, {10, 13}, {11, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(desk::TradeTypeOfEntry(c.entry), c.tradeType);
    EXPECT_EQ(desk::EntryOfTradeType(c.tradeType), c.entry);
  }
  // Type 9 lies in the gap and entry 12 is past the end; both give -1, which callers have to test
  // before using it as an index.
  EXPECT_EQ(desk::EntryOfTradeType(9), -1);
  EXPECT_EQ(desk::TradeTypeOfEntry(12), -1);
  EXPECT_EQ(desk::TemplatePicturePath("/opt/k7", 13), "/opt/k7/jpg/13.jpg");
}

// Padding fills up to eight digits but leaves an empty number empty. The check pads the typed
// number before comparing and returns an empty string for a match, otherwise the message to show.
TEST(PhysicalInvoiceNo, PaddedAndCompared) {
  EXPECT_EQ(desk::PadInvoiceNo("123"), "00000123");
  EXPECT_EQ(desk::PadInvoiceNo(""), "");
  EXPECT_EQ(desk::CheckPhysicalInvoiceNo("123", "00000123"), "");
  EXPECT_EQ(GbkToUtf8(desk::CheckPhysicalInvoiceNo("124", "00000123")),
            "您输入的实物发票号码与系统当前号码不一致，\r请检查并使用与系统当前一致的实物发票。");
}

using PayerListTest = k7test::DataRootTest;

TEST_F(PayerListTest, ImportReplacesRowsAndCountsLines) {
  Exec("INSERT INTO UserNameList (UserName, UserID) VALUES (?, '1')", {Gbk("甲公司")});
  // Four things in one text: a known payer whose ID changes from 1 to 110101, a third field that
  // is ignored, a blank line that is not counted, and a quote with SQL behind it that must be
  // stored as plain text. That leaves three stored lines.
  const auto result =
      desk::ImportPayers(*m_dm, Gbk("甲公司\t110101\r\n乙公司\t220202\textra\r\n\r\n丙'; DROP TABLE x\t3\r\n"));
  EXPECT_TRUE(result.isDone);
  EXPECT_EQ(result.storedLines, 3u);
  EXPECT_EQ(GbkToUtf8(result.MessageGbk), "数据保存成功！共导出3条数据。");
  // IDs sort as text, so "3" comes after "220202".
  EXPECT_EQ(Rows("SELECT UserName, UserID FROM UserNameList ORDER BY UserID"),
            (std::vector<std::string>{"甲公司|110101", "乙公司|220202", "丙'; DROP TABLE x|3"}));

  size_t lines = 0;
  const std::string file = desk::ExportPayers(*m_dm, lines);
  EXPECT_EQ(lines, 3u);
  EXPECT_NE(file.find(Gbk("甲公司") + "\t110101\r\n"), std::string::npos);
  EXPECT_EQ(GbkToUtf8(desk::ExportDoneMessage(lines)), "数据保存成功！共导出3条数据。");
}

// One case exceeds the ID limit of 20 by one, the other the name limit of 200 by one. The message
// starts with the offending value itself.
TEST_F(PayerListTest, ImportStopsAtTheFirstFieldTooLong) {
  struct Case {
    std::string line;
    std::string message;
  } const cases[] = {
      {"A\t" + std::string(21, '9'), std::string(21, '9') + "长度不能超过20"},
      {std::string(201, 'N') + "\t1", std::string(201, 'N') + "长度不能超过200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = desk::ImportPayers(*m_dm, "First\t1\r\n" + c.line + "\r\nLast\t2\r\n");
    EXPECT_FALSE(result.isDone);
    EXPECT_EQ(GbkToUtf8(result.MessageGbk), c.message);
    // Lines before the bad one stay stored and those after it are not read. 'A' is left out of the
    // query, so the test does not settle whether a payer with a too long ID gets a row.
    EXPECT_EQ(Rows("SELECT UserName FROM UserNameList WHERE UserName <> 'First' AND UserName <> 'A'").size(), 0u);
    // Still one row after the second case has imported First again, because a known name is
    // replaced, not added.
    EXPECT_EQ(Rows("SELECT UserName FROM UserNameList WHERE UserName = 'First'").size(), 1u);
  }
  // The limit counts GBK bytes: 100 Chinese characters fill the 200 bytes of
  // a payer's name, 101 do not fit.
  auto names = [](int chars) {
    std::string name;
    for (int i = 0; i < chars; ++i) name += base::text::Gbk("名");
    return name;
  };
  const auto fits = desk::ImportPayers(*m_dm, names(100) + "\t1\r\n");
  EXPECT_TRUE(fits.isDone) << GbkToUtf8(fits.MessageGbk);
  const auto tooLong = desk::ImportPayers(*m_dm, names(101) + "\t1\r\n");
  EXPECT_FALSE(tooLong.isDone);
  EXPECT_EQ(tooLong.MessageGbk, names(101) + base::text::Gbk("长度不能超过200"));
}

}  // namespace

namespace {

// The short title is the part before 省 plus at most twelve GBK bytes of what follows, whole
// characters only. After 北河市东a岸 eleven bytes are used, so the two bytes of 经 no longer fit. With
// nothing after 省, the region stays as it is.
TEST(EntryFormTitles, TitleShortTitleAndPaper) {
  struct Case {
    const char* region;
    const char* title;
    const char* shortTitle;
  } const cases[] = {
      {"Zelmaro省北河市", "Zelmaro省北河市国家税务局通用机打发票", "Zelmaro北河市"},
      {"Zelmaro省", "Zelmaro省国家税务局通用机打发票", "Zelmaro省"},
      // Twelve bytes of the region, never half a character.
      {"Zelmaro省北河市东岸经济开发区", "Zelmaro省北河市东岸经济开发区国家税务局通用机打发票", "Zelmaro北河市东岸经"},
      {"Zelmaro省北河市东a岸经济", "Zelmaro省北河市东a岸经济国家税务局通用机打发票", "Zelmaro北河市东a岸"},
      // A region title that names the region's office names the bureau once.
      {"Zelmaro省澜川市税务局", "Zelmaro省澜川市国家税务局通用机打发票", "Zelmaro澜川市税务局"},
      {"Zelmaro省税务局", "Zelmaro省国家税务局通用机打发票", "Zelmaro税务局"},
      {"Zelmaro省直属税务分局", "Zelmaro省直属国家税务局通用机打发票", "Zelmaro直属税务分局"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.region);
    std::string title, shortTitle;
    desk::InvoiceTitles(base::text::Gbk(c.region), title, shortTitle);
    EXPECT_EQ(base::text::GbkToUtf8(title), c.title);
    EXPECT_EQ(base::text::GbkToUtf8(shortTitle), c.shortTitle);
  }
  // For the two flat sizes only the third argument differs: 13 gives 191mm*112mm and 3 gives
  // 210mm*139.7mm.
  EXPECT_EQ(base::text::GbkToUtf8(desk::PaperTextOf(true, 2, 2)), "定长卷式(76mm*127mm)");
  EXPECT_EQ(base::text::GbkToUtf8(desk::PaperTextOf(false, 99, 13)), "平推式（191mm*112mm）");
  EXPECT_EQ(base::text::GbkToUtf8(desk::PaperTextOf(false, 99, 3)), "平推式（210mm*139.7mm）");
}

}  // namespace
