/*
 * Checks the byte and hex conversions of the server exchange, with their limits: a count beyond
 * the text stops at its end, and a bad digit pair is refused without touching the output.
 */
#include "taxserver/ServerHex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ServerHex, BytesToStrTakesAtMostWhatTheBufferHolds) {
  std::string text;
  // The explicit size keeps the zero byte in the text; a plain literal would end at it.
  desk::BytesToStr(std::string("ab\0cd", 5), 4, text);
  EXPECT_EQ(text, std::string("ab\0c", 4));
  desk::BytesToStr("abc", 10, text);
  EXPECT_EQ(text, "abc");
  // Five bytes over the limit are cut off, not reported.
  const std::string huge(desk::kExchangeBufferBytes + 5, 'x');
  desk::BytesToStr(huge, huge.size(), text);
  EXPECT_EQ(text.size(), desk::kExchangeBufferBytes);
}

TEST(ServerHex, BytesToHexIsUpperCaseAndStopsAtTheText) {
  std::string hex;
  desk::BytesToHex(std::string("\x01\xab\x00\xff", 4), 3, hex);
  EXPECT_EQ(hex, "01AB00");
  desk::BytesToHex("A", 5, hex);
  EXPECT_EQ(hex, "41");
}

TEST(ServerHex, HexToBytesRefusesBadPairsWithoutThrowing) {
  std::string bytes = "untouched";
  EXPECT_EQ(desk::HexToBytes("41aB", bytes), 0);
  EXPECT_EQ(bytes, "A\xab");
  bytes = "untouched";
  for (const char* bad : {"4", "4G", "G4", "4 "}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(desk::HexToBytes(bad, bytes), -1);
    EXPECT_EQ(bytes, "untouched");
  }
}

}  // namespace
