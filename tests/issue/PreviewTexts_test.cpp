/*
 * Checks the functions that turn invoice values into the text of the previews and printed page:
 * cuts of GBK text, quantities, amounts, titles, the date and the discount row. Most tests are
 * tables of inputs and expected texts, with SCOPED_TRACE naming the failing row, and share no
 * state. The two fixture tests at the end go through the database: the invoice is staged in
 * TempInvoice, the dataset is opened on it, the print fields are computed from its columns, and
 * WritePreviewPrintFields puts them back into the same row.
 */
#include "issue/PreviewTexts.h"

#include <gtest/gtest.h>

#include "StagedInvoice.h"
#include "issue/GbkLimit.h"
#include "time/DateTime.h"
#include "data/Dataset.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;

// A trail byte may lie in 0x40-0x7E, where ASCII letters and digits are:
// the cuts find characters by their lead bytes from the start, never by
// looking at the byte before the cut.
TEST(GbkCuts, TrailBytesThatLookLikeAsciiAreKeptWithTheirLead) {
  const std::string low = "\x81\x40", tilde = "\x81\x7E", at = "\xB0\x5C";  // trail '@', '~', '\\'
  const struct {
    const char* name;
    std::string text;
    size_t limit;
    std::string head;
  } cases[] = {
      {"cut right after a low trail", low + low, 2, low},
      {"cut inside the second character", low + low, 3, low},
      {"odd start then low trails", "A" + low + tilde, 4, "A" + low},
      {"trail that is a backslash", at + at + "B", 3, at},
      {"limit beyond the text", "A" + tilde, 10, "A" + tilde},
      {"a lone lead byte at the end", "AB\x81", 3, "AB\x81"},
  };
  // GbkHeadWithin leaves a split character out: in low + low a limit of 3 falls after the second
  // lead byte, so only the first 2 bytes remain. The lone lead byte is kept because the limit of 3
  // covers the whole text and nothing is cut.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desk::GbkHeadWithin(c.text, c.limit), c.head);
  }
  // Remarks of 80 bytes split on the same rule: 39 characters and an ASCII
  // byte, then a character whose trail is '@' must not be cut in half.
  std::string memo;
  for (int i = 0; i < 39; ++i) memo += low;
  memo += "Z" + tilde + "tail";
  const auto lines = desk::SplitRemarkLines(memo);
  EXPECT_EQ(lines[0].size(), 81u) << "the character across the cut goes with the first line";
  EXPECT_EQ(lines[1], "tail");
}

// The quantity is an integer text with a separate count of decimals: "2125" with "3" is 2.125 and
// "25" with "1" is 2.5. The text has at least two decimals, while one and ten millionths and zero
// come out with eight. Empty fields count as zero.
TEST(RecordQuantityText, ColumnTextOfTheQuantityAboutToBeIssued) {
  struct Case {
    const char* itemNum;
    const char* numDec;
    const char* text;
  } const cases[] = {
      {"1", "0", "1.00"},      {"100", "2", "1.00"},     {"25", "1", "2.50"},
      {"2125", "3", "2.125"},  {"1", "6", "0.00000100"}, {"10", "6", "0.00001000"},
      {"11", "6", "0.000011"}, {"0", "2", "0.00000000"}, {"16777215", "2", "167772.15"},
      {"", "", "0.00000000"},  {"1333", "3", "1.333"},   {"120", "1", "12.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.itemNum) + "/" + c.numDec);
    EXPECT_EQ(desk::RecordQuantityText(desk::RecordQuantity(c.itemNum, c.numDec)), c.text);
  }
}

// The number alone does not decide the text: the value 1 gives "1" when stored as "1.0000" but
// "1.00" when stored as "1", and 12.5 stored as "12.50" loses the zero that 2.5 stored as "2.5"
// gains. Passing only the double would lose this difference.
TEST(StagedQuantityText, DecidedOnTheStoredText) {
  struct Case {
    const char* stored;
    double value;
    const char* text;
  } const cases[] = {
      {"1.0000", 1, "1"},
      {"1", 1, "1.00"},
      {"2.5", 2.5, "2.50"},
      {"2.125", 2.125, "2.125"},
      {"1e-06", 1e-6, "0.00000100"},
      {"12.50", 12.5, "12.5"},
      {"3", 3, "3.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(desk::StagedQuantityText(c.stored, c.value), c.text);
  }
}

// 0.1 + 0.2 is 0.30000000000000004 as a double, so the last binary digits must be rounded off, yet
// 123456789012.5 must keep its 13 digits. Very small values must not switch to an exponent.
TEST(GeneralNumber, PlainNotationWithoutTrailingZeros) {
  struct Case {
    double value;
    const char* text;
  } const cases[] = {{10, "10"},
                     {-10, "-10"},
                     {2.125, "2.125"},
                     {0.1 + 0.2, "0.3"},
                     {0, "0"},
                     {0.0000001, "0.0000001"},
                     {123456789012.5, "123456789012.5"},
                     {-0.5, "-0.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(desk::GeneralNumber(c.value), c.text);
  }
}

// The doubles nearest to 2.675 and -1.005 lie slightly closer to zero than the written halves, so
// plain formatting to two decimals would give 2.67 and -1.00. The decimal half has to be
// recognised before rounding.
TEST(FixedTwo, HalvesAwayFromZero) {
  EXPECT_EQ(desk::FixedTwo(2.675), "2.68");
  EXPECT_EQ(desk::FixedTwo(-1.005), "-1.01");
  EXPECT_EQ(desk::FixedTwo(12), "12.00");
}

// The payer and taxpayer over two lines: 40 bytes, then 55, a character cut
// by either boundary going whole into the earlier line.
TEST(SplitNameLines, FortyThenFiftyFiveBytesNeverCuttingACharacter) {
  const std::string zh = Gbk("中");  // two bytes
  struct Case {
    const char* name;
    std::string text;
    std::string first;
    std::string second;
  } const cases[] = {
      {"AsciiHundredBytes", std::string(40, 'A') + std::string(55, 'B') + "CCCCC", std::string(40, 'A'),
       std::string(55, 'B')},
      {"CharacterAcrossByte40", std::string(39, 'A') + zh + std::string(59, 'B'), std::string(39, 'A') + zh,
       std::string(55, 'B')},
      {"WholeCharactersFillForty",
       [&] {
         std::string s;
         // Fifty characters are 100 bytes: 20 fill the first line exactly, 28 go into the second,
         // and the last two are dropped.
         for (int i = 0; i < 50; ++i) s += zh;
         return s;
       }(),
       [&] {
         std::string s;
         for (int i = 0; i < 20; ++i) s += zh;
         return s;
       }(),
       [&] {
         // 55 bytes would cut the 28th character: 56 bytes.
         std::string s;
         for (int i = 0; i < 28; ++i) s += zh;
         return s;
       }()},
      {"ShortNameTrailingBlanks", Gbk("北京某某有限公司") + std::string(180, ' '), Gbk("北京某某有限公司"), ""},
      {"Empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Text beyond the second line is lost, such as the five C's of the first case. Trailing blanks
    // are trimmed, so a name padded with 180 of them leaves the second line empty.
    const auto [first, second] = desk::SplitNameLines(c.text);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
}

TEST(SplitRemarkLines, EightyBytesEachEightyOneAcrossACharacter) {
  const std::string zh = Gbk("备");
  // The first line takes 79 + 2 = 81 bytes, and the second counts its 80 from where the first
  // really ended, not from byte 80. Counting from a fixed position would start it with half a
  // character.
  const std::string memo = std::string(79, 'a') + zh + std::string(80, 'b') + std::string(10, 'c');
  const auto lines = desk::SplitRemarkLines(memo);
  EXPECT_EQ(lines[0], std::string(79, 'a') + zh);
  EXPECT_EQ(lines[1], std::string(80, 'b'));
  EXPECT_EQ(lines[2], std::string(10, 'c'));
}

// The previews show the short title the entry form shows: the province
// without "省" and twelve bytes of the region, whatever the province's name
// is long (a cut by byte positions gave "Zelmo省北河市").
TEST(InvoiceShortTitle, ProvinceWithoutItsSuffixThenTwelveBytesOfTheRegion) {
  // The suffix is dropped only if a region follows it; a province alone, even with blanks behind
  // it, keeps it. With the "a" in the region, four characters, the letter and one more character
  // make 11 bytes, and the next would reach 13, so it is left out.
  struct Case {
    const char* region;
    const char* shortTitle;
  } const cases[] = {
      {"Zelmaro省北河市", "Zelmaro北河市"},
      {"Zelmaro省税务局", "Zelmaro税务局"},
      {"Zelmaro省", "Zelmaro省"},
      {"Zelmaro省  ", "Zelmaro省"},
      // Twelve bytes of the region, never half a character.
      {"Zelmaro省北河市东岸经济开发区", "Zelmaro北河市东岸经"},
      {"Zelmaro省北河市东a岸经济", "Zelmaro北河市东a岸"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.region);
    EXPECT_EQ(base::text::GbkToUtf8(desk::InvoiceShortTitle(Gbk(c.region))), c.shortTitle);
  }
  EXPECT_EQ(desk::InvoiceTitle(Gbk("北河市")), Gbk("北河市国家税务局通用机打发票"));
}

TEST(MacDateText, CollectorClockAsYearMonthDay) {
  TDateTime t = 0;
  // One minute before midnight shows that the time of day is dropped without rounding to the next
  // day, and March 7 that month and day are padded to two digits.
  ASSERT_TRUE(base::time::EncodeDateTime(2026, 3, 7, 23, 59, 0, t));
  EXPECT_EQ(desk::MacDateText(t), "2026/03/07");
}

// Money is in hundredths: 1000 off 10000 gives the rate 1 - 0.1 = 0.90 and the amount -10, which a
// red invoice turns positive. An empty or zero discount yields no row. A line amount of zero still
// yields one, but with an empty rate, since there is nothing to divide by.
TEST(MakeDiscountRow, RateAndSignedAmount) {
  struct Case {
    const char* discount;
    const char* money;
    bool isRed;
    bool shown;
    const char* rate;
    const char* amount;
  } const cases[] = {
      {"1000", "10000", false, true, "0.90", "-10"}, {"1000", "10000", true, true, "0.90", "10"},
      {"250", "1000", false, true, "0.75", "-2.5"},  {"", "10000", false, false, "", ""},
      {"0", "10000", false, false, "", ""},          {"500", "0", false, true, "", "-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.discount) + " of " + c.money);
    TInvoiceDTL line;
    line.Discount = c.discount;
    line.ItemMoney = c.money;
    desk::PreviewDiscountRow row;
    ASSERT_EQ(desk::MakeDiscountRow(line, c.isRed, row), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(row.rate, c.rate);
    EXPECT_EQ(row.amount, c.amount);
  }
}

// Mends a discount rate one hundredth low: 40.00 less 27.00 leaves exactly
// 0.325 of the line, which the binary 0.32499999999999996 showed as 0.32.
TEST(MakeDiscountRow, RateRoundsTheExactHalfUp) {
  // 3100 of 4000 leaves 0.225, another exact half. With both amounts negative the quotient is the
  // same as with both positive, so the rate must not change.
  const struct {
    const char* discount;
    const char* money;
    const char* rate;
  } cases[] = {{"2700", "4000", "0.33"}, {"3100", "4000", "0.23"}, {"-2700", "-4000", "0.33"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.discount) + " of " + c.money);
    TInvoiceDTL line;
    line.Discount = c.discount;
    line.ItemMoney = c.money;
    desk::PreviewDiscountRow row;
    ASSERT_TRUE(desk::MakeDiscountRow(line, false, row));
    EXPECT_EQ(row.rate, c.rate);
  }
}

class WritePreviewPrintFieldsTest : public k7test::StagedInvoiceTest {};

TEST_F(WritePreviewPrintFieldsTest, StagedRowGetsThePrintFields) {
  // The name is 39 + 2 + 70 bytes: the first line takes 41, the second 55, and the last 15 Q's are
  // dropped.
  const std::string payer = std::string(39, 'P') + Gbk("付") + std::string(70, 'Q');
  StageHead(12550, "x", "y");
  // Done before the dataset is opened, so that the row it loads already holds the long payer and
  // remark. The remark is 83 bytes: 80 for the first line, then one "m" and the character.
  Exec("UPDATE TempInvoice SET Customer = ?, Memo1 = ?", {payer, std::string(81, 'm') + Gbk("注")});
  desk::db::Dataset& t = *m_dm.Table("TempInvoice");
  ASSERT_GE(t.Open(), 1);
  const desk::PreviewPrintFields fields =
      desk::MakePreviewPrintFields(desk::db::AsText(t.Field("Customer")), desk::db::AsText(t.Field("Comp_Name")),
                                   desk::db::AsText(t.Field("Memo1")), true);
  ASSERT_EQ(desk::WritePreviewPrintFields(t, fields), desk::db::kDbOk);

  // A separate query shows that the fields reached the table and not just the dataset's buffer.
  // The columns are not in numeric order, so the indexes below follow this list: at(4) is String8
  // and at(5) is String3.
  ASSERT_EQ(m_dm.OpenSQL("SELECT String1, String2, String4, String5, String8, String3, String11, String12, String13 "
                         "FROM TempInvoice"),
            1);
  const auto at = [&](size_t c) { return desk::db::AsText(m_dm.Run_Query.At(0, c)); };
  EXPECT_EQ(at(0), std::string(39, 'P') + Gbk("付"));
  EXPECT_EQ(at(1), std::string(55, 'Q'));
  EXPECT_EQ(at(2), "y");
  EXPECT_EQ(at(3), "");
  EXPECT_EQ(at(4), Gbk("单价"));
  EXPECT_EQ(at(5), Gbk("数量"));
  EXPECT_EQ(at(6), std::string(80, 'm'));
  EXPECT_EQ(at(7), std::string(1, 'm') + Gbk("注"));
  EXPECT_EQ(at(8), "");
}

TEST_F(WritePreviewPrintFieldsTest, NoStagedRowWritesNothing) {
  Exec("DELETE FROM TempInvoice");
  desk::db::Dataset& t = *m_dm.Table("TempInvoice");
  ASSERT_EQ(t.Open(), 0);
  // The write must fail without leaving an edit or insert open on the empty dataset, hence the
  // check for Browse afterwards.
  EXPECT_NE(desk::WritePreviewPrintFields(t, desk::MakePreviewPrintFields("a", "b", "c", false)), desk::db::kDbOk);
  EXPECT_EQ(t.GetState(), desk::db::Dataset::State::Browse);
}

}  // namespace
