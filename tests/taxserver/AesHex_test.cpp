/*
 * Pins down the hex format of the AES helpers by encrypting fixed inputs, comparing the text digit
 * for digit and decrypting it again. Encrypted text is a 16-digit byte count followed by the
 * cipher blocks, and the tests take the two parts apart at digit 16. Besides known vectors they
 * cover filling of short data and keys, refusal of bad input, and the plain hex conversions.
 */
#include "taxserver/AesHex.h"

#include <gtest/gtest.h>

#include <string>

#include "text/HexText.h"
#include "HexBytes.h"

namespace {

using k7test::Bytes;

// Exactly one 16-byte block, so encrypting it whole needs no filler; the tests that need a short
// block cut it themselves.
const std::string kPlain = Bytes("00112233445566778899AABBCCDDEEFF");

// The example vectors of the AES standard (FIPS-197, appendix C).
TEST(AesHex, MeetsTheStandardsVectorsForEachKeySize) {
  struct Case {
    uint8_t keySize;
    const char* key;
    const char* cipher;
  } cases[] = {
      {desk::kAesKey128, "00CF3BA3E3CC6CC2887CA4115725F521", "69AB6CAA16042C634139F9256B9CD6D8"},
      {desk::kAesKey192, "00A5C20211FF2E81DCC2DF62AD19189258B82B388B741718", "DD9A5D506806ABE4A3A8DA663FCAD2FE"},
      {desk::kAesKey256, "00067880F5E256C7C47EEF1BB4E86325E82DCEBCDFAD870F21490F3DAED05397",
       "8EA2B7CA516745BFEAFC49904B496089"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.key);
    std::string out;
    ASSERT_EQ(desk::AesEncryptHex(kPlain, Bytes(row.key), row.keySize, out), 0);
    // The 8-byte little-endian count of 16 bytes, then the block.
    EXPECT_EQ(out, std::string("1000000000000000") + row.cipher);
    std::string back;
    ASSERT_EQ(desk::AesDecryptHex(out, Bytes(row.key), row.keySize, back), 0);
    EXPECT_EQ(back, kPlain);
  }
}

// Fifteen bytes are counted as 0F, yet the cipher block equals that of the same bytes with a zero
// appended. Decryption returns the filled block of 16 bytes, so a caller that needs the exact
// length must remove the filler itself.
TEST(AesHex, ShortLastBlockIsFilledWithZeroBytes) {
  const std::string key = Bytes("00CF3BA3E3CC6CC2887CA4115725F521");
  std::string shortOut;
  std::string filledOut;
  ASSERT_EQ(desk::AesEncryptHex(kPlain.substr(0, 15), key, desk::kAesKey128, shortOut), 0);
  ASSERT_EQ(desk::AesEncryptHex(kPlain.substr(0, 15) + '\0', key, desk::kAesKey128, filledOut), 0);
  EXPECT_EQ(shortOut.substr(0, 16), "0F00000000000000");
  EXPECT_EQ(shortOut.substr(16), filledOut.substr(16));
  std::string back;
  ASSERT_EQ(desk::AesDecryptHex(shortOut, key, desk::kAesKey128, back), 0);
  EXPECT_EQ(back, kPlain.substr(0, 15) + '\0') << "the count does not shorten the output";
}

// A 16-byte key followed by "tail" encrypts as the 16 bytes alone, and "abc" encrypts as "abc"
// plus 13 zero bytes. A key of the wrong length is therefore accepted without an error.
TEST(AesHex, KeyTextIsCutOrZeroFilledToTheKeySize) {
  const std::string key = Bytes("00CF3BA3E3CC6CC2887CA4115725F521");
  std::string exact;
  std::string longer;
  std::string shorter;
  std::string zeroFilled;
  ASSERT_EQ(desk::AesEncryptHex(kPlain, key, desk::kAesKey128, exact), 0);
  ASSERT_EQ(desk::AesEncryptHex(kPlain, key + "tail", desk::kAesKey128, longer), 0);
  ASSERT_EQ(desk::AesEncryptHex(kPlain, "abc", desk::kAesKey128, shorter), 0);
  ASSERT_EQ(desk::AesEncryptHex(kPlain, std::string("abc") + std::string(13, '\0'), desk::kAesKey128, zeroFilled), 0);
  EXPECT_EQ(longer, exact);
  EXPECT_EQ(shorter, zeroFilled);
}

TEST(AesHex, UnusableInputGivesMinusOneAndLeavesOutAlone) {
  const std::string key = Bytes("00CF3BA3E3CC6CC2887CA4115725F521");
  struct Case {
    const char* name;
    const char* hex;
  } cases[] = {
      {"empty ciphertext after the count", "0000000000000000"},
      {"nothing at all", ""},
      {"shorter than the count", "0000"},
      {"ciphertext not whole blocks", "10000000000000000011223344"},
      {"odd hex", "100000000000000069C4E0D86A7B0430D8CDB78070B4C55"},
      {"not hex", "1000000000000000ZZC4E0D86A7B0430D8CDB78070B4C55A"},
  };
  // The output starts with a marker text, so a decryption that fails halfway and has already
  // written or cleared it is caught along with a wrong result.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string out = "untouched";
    EXPECT_EQ(desk::AesDecryptHex(row.hex, key, desk::kAesKey128, out), -1);
    EXPECT_EQ(out, "untouched");
  }
  // The data here is usable in both directions; the key size 3, which is none of the three
  // constants, is the sole reason for refusal.
  std::string out = "untouched";
  EXPECT_EQ(desk::AesEncryptHex(kPlain, key, 3, out), -1);
  EXPECT_EQ(desk::AesDecryptHex("100000000000000069AB6CAA16042C634139F9256B9CD6D8", key, 3, out), -1);
  EXPECT_EQ(out, "untouched");
}

TEST(AesHex, HexHelpersRoundTripAndRefuseBadPairs) {
  std::string hex;
  // The length 3 is given because the text begins with a zero byte, at which a plain C string
  // would end.
  desk::AesBytesToHex(std::string("\x00\x9f\xff", 3), hex);
  EXPECT_EQ(hex, "009FFF");
  std::string text;
  EXPECT_EQ(desk::AesHexToBytes("009fFF", text), 0);
  EXPECT_EQ(text, std::string("\x00\x9f\xff", 3));
  text = "untouched";
  EXPECT_EQ(desk::AesHexToBytes("0G", text), -1);
  EXPECT_EQ(desk::AesHexToBytes("123", text), -1);
  EXPECT_EQ(text, "untouched");
}

}  // namespace
