/*
 * Checks the text-cutting, money, rounding, hex, record-clearing and file-reading helpers, largely
 * through tables whose loops name the current row in a trace so that a failure tells which input
 * broke. Output arguments often start with junk such as "stale" or 0x77, which exposes a helper
 * that returns without setting them or adds to what was there. Chinese literals here are UTF-8:
 * Gbk turns them into the bytes the helpers work on, and GbkToUtf8 turns results back for
 * comparison. The money words are the exception to the plain loops, as their rows run as separate
 * parameterised tests.
 */
#include "core/Common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;

// GBK "丂" is 81 40: its trail byte lies below 0x80, the case a count of high
// bytes gets wrong.
const std::string kLowTrail = "\x81\x40";

// In each row head followed by rest gives text again, since a cut may move bytes but not lose any.
// The count is in bytes: with two-byte characters, 3 falls inside the second one.
struct CutCase {
  const char* name;
  int count;
  std::string text;
  std::string head;
  std::string rest;
};

// A cut through a character takes the character whole: Count + 1 bytes.
TEST(TakeHeadDBCS, CutThroughACharacterTakesItsSecondByte) {
  const std::string zh = Gbk("中");
  const std::string wen = Gbk("文");
  // In "AB" + zh + "C" a count of 3 ends on the first byte of zh, so the cut moves on to 4 and
  // leaves "C". A caller must therefore have room for one byte more than it asked for.
  const CutCase cases[] = {
      {"TwoCharactersCutAtThreeTakesBoth", 3, zh + wen, zh + wen, ""},
      {"CutAfterAsciiKeepsCharacterWhole", 2, "AB" + zh, "AB", zh},
      {"CutThroughCharacterAfterAscii", 3, "AB" + zh + "C", "AB" + zh, "C"},
      {"CutOnBoundaryAfterLowTrail", 2, kLowTrail + kLowTrail, kLowTrail, kLowTrail},
      {"CutThroughLowTrailCharacter", 3, kLowTrail + kLowTrail, kLowTrail + kLowTrail, ""},
      {"LowTrailThatLooksLikeALetter", 2, "A" + kLowTrail + "B", "A" + kLowTrail, "B"},
      {"CountBeyondTextTakesAll", 10, "A" + zh, "A" + zh, ""},
      {"CountZeroTakesNothing", 0, "AB", "", "AB"},
      {"WidthOneBeforeCharacterTakesIt", 1, zh + "A", zh, "A"},
      {"EmptyText", 4, "", "", ""},
  };
  for (const CutCase& row : cases) {
    SCOPED_TRACE(row.name);
    std::string s = row.text;
    std::string head = "stale";
    base::text::TakeHeadDBCS(row.count, s, head);
    EXPECT_EQ(head, row.head);
    EXPECT_EQ(s, row.rest);

    // The second function takes the same arguments in another order and must cut alike. It needs a
    // fresh copy because the first call has already removed the head from s.
    std::string s2 = row.text;
    std::string head2;
    base::text::TakeHeadDBCS2(s2, row.count, head2);
    EXPECT_EQ(head2, row.head);
    EXPECT_EQ(s2, row.rest);
  }
}

// Fixed-width fields and print columns must never be overrun.
TEST(TakeHeadWithin, CutNeverSplitsACharacterNorExceedsTheWidth) {
  const std::string zh = Gbk("中");
  const std::string wen = Gbk("文");
  // Here the cut moves back instead: 3 bytes of zh + wen give the 2 bytes of zh and leave wen.
  // With width 1 before a two-byte character the head is empty and the text stays as it was, so a
  // loop that cuts until nothing is left needs a width of at least 2.
  const CutCase cases[] = {
      {"CutInsideSecondCharacterBacksOff", 3, zh + wen, zh, wen},
      {"CutAfterAsciiKeepsCharacterWhole", 2, "AB" + zh, "AB", zh},
      {"CutThroughCharacterAfterAscii", 3, "AB" + zh, "AB", zh},
      {"CutThroughLowTrailCharacter", 3, kLowTrail + kLowTrail, kLowTrail, kLowTrail},
      {"LowTrailThatLooksLikeALetter", 3, "A" + kLowTrail + "B", "A" + kLowTrail, "B"},
      {"CountBeyondTextTakesAll", 10, "A" + zh, "A" + zh, ""},
      {"WidthOneBeforeCharacterTakesNothing", 1, zh, "", zh},
  };
  for (const CutCase& row : cases) {
    SCOPED_TRACE(row.name);
    std::string s = row.text;
    std::string head = "stale";
    base::text::TakeHeadWithin(row.count, s, head);
    EXPECT_EQ(head, row.head);
    EXPECT_EQ(s, row.rest);
    // The max keeps a negative count from turning into a huge size_t, which would let any head
    // pass this check.
    EXPECT_LE(head.size(), static_cast<size_t>(std::max(row.count, 0)));
  }
}

// The last byte alone can't decide this: 0x40 ends a whole character in 81 40, while 81 40 81
// stops after a lead byte, so the bytes have to be paired from the start. The euro row splits its
// literal because "\x80A" would be read as one hex escape.
TEST(IsWholeDBCS, TrueOnlyWhenTextEndsOnACharacterBoundary) {
  const std::string zh = Gbk("中");
  struct Row {
    const char* name;
    std::string text;
    bool isWhole;
  } rows[] = {
      {"Empty", "", true},
      {"Ascii", "AB", true},
      {"OneCharacter", zh, true},
      {"LeadByteAlone", zh.substr(0, 1), false},
      {"LowTrailCharacter", kLowTrail, true},
      {"LowTrailThenLead", kLowTrail + "\x81", false},
      {"EuroSignIsOneByte",
       "\x80"
       "A",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(base::text::IsWholeDBCS(row.text), row.isWhole);
  }
}

// The amount is in fen, a hundredth of a yuan, and the flag asks for the refund prefix.
struct MoneyCase {
  int64_t fen;
  bool isRed;
  const char* words;  // UTF-8
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MoneyCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const MoneyCase& c, std::ostream* os) { *os << c.fen << (c.isRed ? " red" : ""); }

class MoneyToChineseTest : public testing::TestWithParam<MoneyCase> {};

TEST_P(MoneyToChineseTest, WritesCapitalNumerals) {
  std::string result = "stale";
  desk::MoneyToChinese(result, GetParam().fen, GetParam().isRed);
  EXPECT_EQ(base::text::GbkToUtf8(result), GetParam().words);
}

// 100000001 fen is 1000000 yuan and 1 fen, and the empty jiao place is written as 零角 before 壹分.
// Whole yuan end in 整, amounts below one yuan name no yuan, and zero gives no words. The sign is
// dropped, so -1230 reads like 1230 unless the red flag adds its prefix. 100000000000 doesn't fit
// in 32 bits, so the amount must stay 64 bits wide.
INSTANTIATE_TEST_SUITE_P(
    Amounts, MoneyToChineseTest,
    testing::Values(MoneyCase{123450, false, "壹仟贰佰叁拾肆元伍角"}, MoneyCase{1050, false, "壹拾元伍角"},
                    MoneyCase{10100, false, "壹佰零壹元整"}, MoneyCase{15000000, false, "壹拾伍万元整"},
                    MoneyCase{105000000, false, "壹佰零伍万元整"}, MoneyCase{10000000000, false, "壹亿元整"},
                    MoneyCase{10001000000, false, "壹亿零壹万元整"}, MoneyCase{100000001, false, "壹佰万元零角壹分"},
                    MoneyCase{50, false, "伍角"}, MoneyCase{5, false, "零角伍分"}, MoneyCase{0, false, ""},
                    MoneyCase{20000000000, false, "贰亿元整"}, MoneyCase{-1230, false, "壹拾贰元叁角"},
                    MoneyCase{100000000000, false, "壹拾亿元整"}, MoneyCase{1000500, false, "壹万零伍元整"},
                    MoneyCase{4294967295, false, "肆仟贰佰玖拾肆万玖仟陆佰柒拾贰元玖角伍分"},
                    MoneyCase{10100, true, "(退)壹佰零壹元整"}, MoneyCase{-1230, true, "(退)壹拾贰元叁角"},
                    MoneyCase{0, true, "(退)"}));

TEST(MoneyToChinese, ReadsRedLetterModeOfTheSession) {
  std::string result;
  desk::SessionState state;
  state.invoice.RedInvoiceMode = true;
  desk::MoneyToChinese(result, 1050, state.invoice);
  // Clearing the mode before the text is looked at shows that the words were settled during the
  // call. The second call then overwrites them without the prefix.
  state.invoice.RedInvoiceMode = false;
  EXPECT_EQ(base::text::GbkToUtf8(result), "(退)壹拾元伍角");
  desk::MoneyToChinese(result, 1050, state.invoice);
  EXPECT_EQ(base::text::GbkToUtf8(result), "壹拾元伍角");
}

// The first argument is the power of ten that is kept: -2 for hundredths, 0 for units. The double
// nearest to 1.005 lies slightly below it, so scaling by 100 and rounding gives 1.00 where 1.01 is
// wanted. Any allowance for this must stay tiny, because 1.0049999 is only 0.0000001 short of the
// half and still has to round down.
TEST(RoundHalfUp, RoundsTheWrittenDecimalHalfAwayFromZero) {
  struct Row {
    int8_t digits;
    double x;
    double expected;
  } rows[] = {
      {-2, 1.005, 1.01},
      {-2, 1.004, 1.0},
      {-2, 2.675, 2.68},
      {-2, -2.675, -2.68},
      {-2, 0, 0},
      {-2, 0.125, 0.13},
      {-2, 1.0049999, 1.0},
      {-2, 0.995, 1.0},
      {-2, 9.995, 10.0},
      {-2, 1.5, 1.5},
      {-2, 42949672.945, 42949672.95},
      {-2, 0.004, 0.0},
      {0, 2.5, 3.0},
      {0, -2.5, -3.0},
      {-3, 1.0005, 1.001},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.digits) << " " << row.x);
    // The comparison is exact on purpose: the result has to be the very double that the decimal
    // literal gives, not one close to it.
    EXPECT_EQ(desk::RoundHalfUp(row.digits, row.x), row.expected);
  }
}

// In doubles 0.29 * 100 comes out just below 29, so a plain cast would lose a fen and give 28. The
// half case follows RoundHalfUp: 1.005 yuan is 101 fen.
TEST(YuanToFen, RoundsNeverTruncates) {
  struct Row {
    double yuan;
    int64_t fen;
  } rows[] = {
      {9.99, 999}, {0.29, 29}, {19.99, 1999}, {1.005, 101}, {0.07, 7}, {-9.99, -999}, {42949672.95, 4294967295LL},
      {0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.yuan);
    EXPECT_EQ(desk::YuanToFen(row.yuan), row.fen);
  }
}

// Short codes are filled with zeros on the left, so "123" gets 17 of them. Longer codes lose
// digits on the right: the 22-digit row drops its final "12".
TEST(Group4Digits, FillsToTwentyDigitsInFiveGroups) {
  struct Row {
    std::string code;
    std::string out;
  } rows[] = {
      {"123", "0000 0000 0000 0000 0123"},
      {"12345678901234567890", "1234 5678 9012 3456 7890"},
      {"1234567890123456789012", "1234 5678 9012 3456 7890"},
      {"", "0000 0000 0000 0000 0000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    std::string out;
    desk::Group4Digits(row.code, out);
    EXPECT_EQ(out, row.out);
  }
}

// The result is 0 for success, 1 when the hex length isn't twice n or n is zero, and 2 for a digit
// that isn't hex. The length counts up to the first NUL, so the 7-byte row has 4 digits and 01 xor
// 02 gives 03. Its literal is split because "\033" would be a single octal escape. Both refusals
// set x to 0 instead of leaving the 0x77.
TEST(XorCheckHex, XorsExactlyNBytes) {
  struct Row {
    const char* name;
    std::string hex;
    uint16_t n;
    int rc;
    uint8_t x;
  } rows[] = {
      {"TwoBytes", "0102", 2, 0, 0x03},
      {"LengthNotTwiceN", "0102", 3, 1, 0},
      {"OneByte", "ff", 1, 0, 0xFF},
      {"CountsUpToNul",
       std::string("0102\0"
                   "33",
                   7),
       2, 0, 0x03},
      {"NonHexDigit", "01G2", 2, 2, 0},
      {"ZeroCount", "", 0, 1, 0},
      {"SameBytesCancel", "A5A5A5", 3, 0, 0xA5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uint8_t x = 0x77;
    EXPECT_EQ(desk::XorCheckHex(row.hex, row.n, x), row.rc);
    EXPECT_EQ(x, row.x);
  }
}

// Only NULs before the first other byte go: 41004200 stays four bytes long, while 0000 becomes
// empty. On refusal, -3 for an empty or odd length and 2 for a bad digit, the target keeps its old
// text, unlike XorCheckHex, which clears its output.
TEST(HexToText, KeepsInnerNulsAndDropsLeadingOnes) {
  struct Row {
    const char* name;
    std::string hex;
    int rc;
    std::string text;
  } rows[] = {
      {"LeadingNulsDropped", "00004142", 0, "AB"},
      {"InnerNulsKept", "41004200", 0, std::string("A\0B\0", 4)},
      {"AllNul", "0000", 0, ""},
      {"OddLength", "4", -3, "unchanged"},
      {"Empty", "", -3, "unchanged"},
      {"NonHexDigit", "4G", 2, "unchanged"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text = "unchanged";
    EXPECT_EQ(desk::HexToText(row.hex, text), row.rc);
    EXPECT_EQ(text, row.text);
  }
}

// Field names as the link library's invoice record carries them.
struct FakeLine {
  std::string ItemName, NumDec, ItemNum, TaxItemIndex, ItemMoney, ItemPrice, ItemCode, ProductNo, DtlString2, ItemUnit,
      ItemNameFull, Discount;
};
struct FakeRecordIn {
  std::string OldInvNo, OldInvCode, UserDTLNO, Customer, Memo, UserName, LineCount, CustomerID, String9, String10,
      FromAddr, ToAddr, YBF, BZ, HTNo, RQ, MYFS;
  std::vector<FakeLine> Lines;
  std::string IssueFlag;
};

TEST(ClearRecordIn, EmptiesHeaderAndFirstNLinesOnly) {
  FakeLine line{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
  // The values go in by position: "1" to OldInvNo, "17" to MYFS, then the three lines, and the
  // last "2" to IssueFlag. Reordering the members would shift them without a compile error
  // wherever the types agree.
  FakeRecordIn rec{"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",
                   "10", "11", "12", "13", "14", "15", "16", "17", {line, line, line},
                   "2"};
  desk::ClearRecordIn(rec, 2);
  const FakeLine empty{};
  EXPECT_EQ(rec.Customer, "");
  EXPECT_EQ(rec.MYFS, "");
  EXPECT_EQ(rec.OldInvNo, "");
  EXPECT_EQ(rec.IssueFlag, "");
  // Lines are emptied in place and not removed, so the list keeps its size and the third line,
  // past the count of 2, keeps its text.
  ASSERT_EQ(rec.Lines.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(rec.Lines[i].ItemName, empty.ItemName);
    EXPECT_EQ(rec.Lines[i].Discount, empty.Discount);
    EXPECT_EQ(rec.Lines[i].ItemNameFull, empty.ItemNameFull);
  }
  EXPECT_EQ(rec.Lines[2].ItemName, "a");
  desk::ClearRecordIn(rec, 9);  // more lines than the list holds
  EXPECT_EQ(rec.Lines[2].Discount, "");
}

// StubTrueEmpty also resets both of its arguments, which callers may read as an empty result.
TEST(Stubs, AnswerTheirConstants) {
  int flag = 5;
  EXPECT_TRUE(desk::StubTrue(flag));
  std::string text = "x";
  int count = 3;
  EXPECT_TRUE(desk::StubTrueEmpty(text, count));
  EXPECT_EQ(text, "");
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(desk::StubFalse("1", "2"));
}

// The catalogue, the buyer list and the batch read their text files through
// one reader: only GBK text of a bounded size gets in, and every refusal
// names the file and, for text that is not GBK, the line.
TEST(TextImportFile, OnlyBoundedGbkTextIsReadAndRefusalsNameTheFileAndLine) {
  k7test::TempDir dir;
  const std::string gbkLine = Gbk("000001\t餐费\t份\t25.50\r\n");
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> told;  // UTF-8 parts of the refusal; none: read
  } cases[] = {
      {"GBK text", gbkLine + gbkLine, {}},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + std::string("000001\t餐费\r\n"), {"UTF-8"}},
      {"a byte GBK lacks on the third line", gbkLine + gbkLine + "\xFF\r\n", {"第3行不是有效的GBK文本"}},
      {"a lone lead byte at the end", gbkLine + "\x81", {"第2行不是有效的GBK文本"}},
      {"one byte beyond the limit", std::string(base::text::kMaxTextImportBytes + 1, 'a'), {"超过16MB"}},
      {"the limit itself", std::string(base::text::kMaxTextImportBytes, 'a'), {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("import" + std::to_string(++n) + ".txt");
    // Binary mode keeps the bytes and the \r\n pairs as written. The temporary stream closes at
    // the end of this statement, so the file is complete before it is read.
    std::ofstream(path, std::ios::binary) << c.bytes;
    std::string bytes = "left over", fault;
    const bool isRead = base::text::ReadGbkTextFile(path, bytes, fault);
    EXPECT_EQ(isRead, c.told.empty()) << base::text::GbkToUtf8(fault);
    if (isRead) {
      EXPECT_EQ(bytes, c.bytes);
      continue;
    }
    EXPECT_TRUE(bytes.empty()) << "nothing of a refused file is kept";
    const std::string told = base::text::GbkToUtf8(fault);
    EXPECT_NE(told.find(path), std::string::npos) << told;
    for (const std::string& part : c.told) EXPECT_NE(told.find(part), std::string::npos) << told;
  }
  std::string bytes, fault;
  EXPECT_FALSE(base::text::ReadGbkTextFile(dir.File("missing.txt"), bytes, fault));
  EXPECT_NE(base::text::GbkToUtf8(fault).find("missing.txt"), std::string::npos);
}

}  // namespace
