/*
 * Checks the encryption of business messages under the session key, from raw bytes to upper-case
 * hex and back. One function does both directions, chosen by its last argument, and takes the key
 * from the session object. Failures give -1 and leave the output as it was, which the tests show
 * with a marker text.
 */
#include "taxserver/SessionCrypt.h"

#include <gtest/gtest.h>

#include <string>

#include "core/SessionState.h"
#include "text/HexText.h"
#include "HexBytes.h"

namespace {

class SessionCryptTest : public testing::Test {
 protected:
  // 32 digits for a 16-byte key.
  void SetUp() override { m_server.SessionKey = "000102030405060708090A0B0C0D0E0F"; }

  desk::TaxServerSession m_server;
};

using k7test::Bytes;

// Ciphertexts worked out with the standard's 128-bit example key: the
// key is the 16 bytes its 32 digits spell, not the digits' characters.
TEST_F(SessionCryptTest, EncryptPadsToWholeBlocksWithAtLeastOneByte) {
  struct Case {
    const char* name;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"16 bytes gain a whole padding block", "00112233445566778899AABBCCDDEEFF",
       "69C4E0D86A7B0430D8CDB78070B4C55A954F64F2E4E86E9EEE82D20216684899"},
      {"15 bytes gain one padding byte of value 1", "00112233445566778899AABBCCDDEE",
       "77A0785A36A150ED8831CE8AEF66DED4"},
      {"no bytes are one padding block", "", "954F64F2E4E86E9EEE82D20216684899"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string out;
    ASSERT_EQ(desk::SessionCrypt(m_server, Bytes(row.plain), out, desk::kSessionEncrypt), 0);
    EXPECT_EQ(out, row.cipher);
  }
}

TEST_F(SessionCryptTest, DecryptKeepsThePadding) {
  std::string out;
  ASSERT_EQ(desk::SessionCrypt(m_server, "69C4E0D86A7B0430D8CDB78070B4C55A954F64F2E4E86E9EEE82D20216684899", out, 0),
            0);
  // The caller gets the padding along with the text and has to remove it.
  EXPECT_EQ(out, "00112233445566778899AABBCCDDEEFF10101010101010101010101010101010");
  // Lower-case hex is accepted, and 2 decrypts just as 0 does.
  ASSERT_EQ(desk::SessionCrypt(m_server, "77a0785a36a150ed8831ce8aef66ded4", out, 2), 0);
  EXPECT_EQ(out, "00112233445566778899AABBCCDDEE01");
}

TEST_F(SessionCryptTest, UnusableCiphertextGivesMinusOne) {
  struct Case {
    const char* name;
    const char* hex;
  } cases[] = {
      {"empty answer", ""},
      {"not whole blocks", "69C4E0D86A7B0430D8CDB78070B4C5"},
      {"odd hex", "69C4E0D86A7B0430D8CDB78070B4C55"},
      {"bad pair", "69C4E0D86A7B0430D8CDB78070B4C5XX"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string out = "untouched";
    EXPECT_EQ(desk::SessionCrypt(m_server, row.hex, out, 0), -1);
    EXPECT_EQ(out, "untouched");
  }
}

TEST_F(SessionCryptTest, NothingIsEncryptedWithoutASessionKey) {
  // No key, a key one byte short, and one of the right length whose last pair is not hex.
  for (const char* key : {"", "000102030405060708090A0B0C0D0E", "000102030405060708090A0B0C0D0EZZ"}) {
    SCOPED_TRACE(key);
    m_server.SessionKey = key;
    std::string out = "untouched";
    EXPECT_EQ(desk::SessionCrypt(m_server, "message", out, desk::kSessionEncrypt), -1);
    EXPECT_EQ(desk::SessionCrypt(m_server, "69C4E0D86A7B0430D8CDB78070B4C55A", out, 0), -1);
    EXPECT_EQ(out, "untouched");
  }
}

TEST_F(SessionCryptTest, ClearingTheKeyEndsEncryption) {
  desk::ClearSessionKey(m_server);
  EXPECT_TRUE(m_server.SessionKey.empty());
  std::string out;
  EXPECT_EQ(desk::SessionCrypt(m_server, "message", out, desk::kSessionEncrypt), -1);
}

}  // namespace
