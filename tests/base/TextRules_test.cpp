/*
 * Fixes which characters each trim removes and which texts count as numbers. The trims differ only
 * in their character set and side, and the number checks differ in length limit and in the blanks
 * they accept. Parse functions return success and put the number in their second argument.
 */
#include "text/TextRules.h"

#include <gtest/gtest.h>

#include <string>

#include "text/Gbk.h"

namespace {

using namespace base::text;

TEST(TextRules, EachTrimTakesOnlyItsOwnCharacters) {
  const std::string text = "\t \r\n x y \t\r\n ";
  EXPECT_EQ(TrimBlanks(text), "x y");
  // Only the final space goes; the tab at the front stops the trim on that side.
  EXPECT_EQ(TrimSpaces(text), "\t \r\n x y \t\r\n");
  EXPECT_EQ(TrimSpaces("  x y  "), "x y");
  EXPECT_EQ(TrimRightSpaces("  x y  "), "  x y");
  EXPECT_EQ(TrimSpacesAndTabs("\t x \t"), "x");
  EXPECT_EQ(TrimSpacesAndTabs("\r x \n"), "\r x \n");
  for (auto trim : {TrimBlanks, TrimSpaces, TrimRightSpaces, TrimSpacesAndTabs}) {
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim("    "), "");
  }
}

TEST(TextRules, TrimsNeverCutADoubleByteCharacter) {
  // A GBK trail byte may be 0x40 or above only, so no trim byte ends a character.
  const std::string name = Gbk("  北京 ");
  EXPECT_EQ(TrimBlanks(name), Gbk("北京"));
  EXPECT_EQ(TrimSpaces(name), Gbk("北京"));
}

TEST(TextRules, DigitNumbersFitSixtyFourBits) {
  EXPECT_TRUE(IsDigitNumber("0"));
  EXPECT_TRUE(IsDigitNumber(std::string(18, '9')));
  // Nineteen ones would fit a signed 64-bit integer, so the rule is a plain limit of 18 digits.
  // IsAllDigits has no such limit.
  EXPECT_FALSE(IsDigitNumber(std::string(19, '1')));
  EXPECT_FALSE(IsDigitNumber(""));
  EXPECT_FALSE(IsDigitNumber("-1"));
  EXPECT_FALSE(IsDigitNumber("1 2"));
  EXPECT_TRUE(IsAllDigits(std::string(30, '7')));
  // An embedded NUL counts as a non-digit and does not end the text.
  EXPECT_FALSE(
      IsAllDigits(std::string("12\0"
                              "3",
                              4)));
}

TEST(TextRules, WholeNumbersTakeTheWholeText) {
  long long value = 0;
  EXPECT_TRUE(ParseWholeNumber("-42", value));
  EXPECT_EQ(value, -42);
  EXPECT_FALSE(ParseWholeNumber(" 42", value));
  EXPECT_FALSE(ParseWholeNumber("+42", value));
  EXPECT_FALSE(ParseWholeNumber("42x", value));
  EXPECT_FALSE(ParseWholeNumber("99999999999999999999", value));
  EXPECT_TRUE(ParseSpacedNumber("  7 ", value));
  EXPECT_EQ(value, 7);
  // Only spaces may surround the number; a tab is refused.
  EXPECT_FALSE(ParseSpacedNumber("\t7", value));
  EXPECT_FALSE(ParseSpacedNumber("   ", value));
}

}  // namespace
