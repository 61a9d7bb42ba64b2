/*
 * Covers the byte and text helpers: CRC over raw bytes and over hex text, padding, digit and hex
 * conversion, and GBK to UTF-8 and back. The tests need no files and share no state. Many cases
 * fix exact return codes and edge results that callers may depend on.
 */
#include <gtest/gtest.h>

#include "text/Crc16.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace {

using namespace base::text;

TEST(Crc16, CheckValueOfTheNineDigitsIsFEE8) {
  const std::string digits = "123456789";
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xFEE8);
  // The same checksum by the other route: CrcHex takes hex text and returns the result as upper
  // case hex.
  EXPECT_EQ(CrcHex(BytesToHex(digits)), "FEE8");
}

TEST(Crc16, UpdatingInPiecesEqualsOnePass) {
  const std::string text = "1B1000000006";
  std::string bytes;
  ASSERT_TRUE(HexToBytes(text, bytes));
  // The running value starts at 0 and is passed by reference, so the second call continues from
  // the first. The 12 hex characters make 6 bytes, split here as 2 and 4.
  uint16_t crc = 0;
  UpdateCrc16(reinterpret_cast<const uint8_t*>(bytes.data()), 2, crc);
  UpdateCrc16(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, bytes.size() - 2, crc);
  EXPECT_EQ(crc, 0xCF8C);
}

TEST(PadStr, TrimsFillsAndNeverCuts) {
  struct Case {
    const char* name;
    std::string text, fill, side;
    int width;
    std::string expected;
  } cases[] = {
      {"right fill after trim", "  ab ", " ", "R", 5, "ab   "},
      {"longer text comes back whole", "123456", "0", "L", 4, "123456"},
      {"left zero fill", "12", "0", "L", 4, "0012"},
      {"exact width", "abcd", "x", "R", 4, "abcd"},
      {"control characters trimmed", "\tab\r\n", "-", "L", 4, "--ab"},
      {"other side cuts the untrimmed text", " abcdef", " ", "X", 3, " ab"},
      {"GBK bytes are not trimmed", "\xC4\xE3", " ", "R", 4, "\xC4\xE3  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "L" and "R" trim the text and then fill on that side, returning it whole if it is already
    // wide enough. With another side the text is not trimmed but cut, so " abcdef" at width 3
    // gives " ab".
    EXPECT_EQ(PadStr(c.text, c.fill, c.side, c.width), c.expected);
  }
}

TEST(DigitsToByteHex, TenBytesRightAligned) {
  // Each digit becomes a byte of its own, 01 02 03, with seven zero bytes in front to make ten.
  EXPECT_EQ(DigitsToByteHex("123"), "00000000000000010203");
  EXPECT_EQ(DigitsToByteHex("1234567890"), "01020304050607080900");
}

TEST(HexTextToStr, DropsNulBytesAndReportsBadInput) {
  struct Case {
    const char* name;
    std::string hex;
    int rc;
    std::string text;
  } cases[] = {
      {"NULs dropped", "41004200", 0, "AB"},
      {"odd length", "414", -3, "unchanged"},
      {"empty", "", -3, "unchanged"},
      {"letter beyond F", "41G2", 2, "unchanged"},
      {"counted up to the first NUL character",
       std::string("4142\0"
                   "43",
                   7),
       0, "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset so that a failing row proves the output argument is left as it was.
    std::string text = "unchanged";
    // The length counts only up to the first NUL: the last row holds 7 characters but only "4142"
    // counts, which is even and gives "AB".
    EXPECT_EQ(HexTextToStr(c.hex, text), c.rc);
    EXPECT_EQ(text, c.text);
  }
}

TEST(CheckDigitText, EmptyDigitsAndOthers) {
  EXPECT_EQ(CheckDigitText(""), 2);
  EXPECT_EQ(CheckDigitText("12a4"), -1);
  EXPECT_EQ(CheckDigitText("000123"), 0);
  // Checking stops at the NUL, so the "x" behind it does not make this -1.
  EXPECT_EQ(CheckDigitText(std::string("12\0x", 4)), 0);
}

TEST(StrToHexN, TakesNBytesAndNeverReadsPastTheText) {
  EXPECT_EQ(StrToHexN("ABCD", 2), "4142");
  // Positions past the end of the text come out as 00.
  EXPECT_EQ(StrToHexN("A", 3), "410000");
}

TEST(Gbk, RoundTripOfChineseText) {
  const std::string utf8 = "发送数据：";
  std::string gbk = Utf8ToGbk(utf8);
  EXPECT_EQ(gbk.size(), 10u);  // two bytes a character
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

}  // namespace
