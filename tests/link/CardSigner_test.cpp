#include <gtest/gtest.h>

#include "CardSigner.h"
#include "text/HexText.h"

namespace {

// The tax-server simulator checks signatures with these same functions, so
// they must be the standard ones: published test vectors.
TEST(CardSigner, HashAndKeyedHashMatchTheirTestVectors) {
  EXPECT_EQ(base::text::BytesToHex(k7sim::Sha256("abc")),
            "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  EXPECT_EQ(base::text::BytesToHex(k7sim::Sha256("")),
            "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
  // Two blocks after padding.
  EXPECT_EQ(base::text::BytesToHex(k7sim::Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1");
  EXPECT_EQ(base::text::BytesToHex(k7sim::HmacSha256("Jefe", "what do ya want for nothing?")),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
  // A key longer than a block is hashed first.
  EXPECT_EQ(base::text::BytesToHex(
                k7sim::HmacSha256(std::string(131, '\xAA'), "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60E431591EE0B67F0D8A26AACBF5B77F8E0BC6213728C5140546040F0EE37F54");
}

TEST(CardSigner, SignatureIsDeterministicAndBoundToKeyAndData) {
  const std::string data(128, '\x5A');
  std::string sign = k7sim::CardSign(k7sim::kTestCardKey, data);
  ASSERT_EQ(sign.size(), k7sim::kCardSignatureBytes);
  EXPECT_EQ(sign, k7sim::CardSign(k7sim::kTestCardKey, data));
  EXPECT_TRUE(k7sim::CardSignatureMatches(k7sim::kTestCardKey, data, sign));
  EXPECT_FALSE(k7sim::CardSignatureMatches("another card", data, sign));
  std::string other = data;
  other[127] = '\x5B';
  EXPECT_FALSE(k7sim::CardSignatureMatches(k7sim::kTestCardKey, other, sign));
  EXPECT_NE(sign.substr(0, 32), sign.substr(96, 32));  // the four blocks differ
}

}  // namespace
