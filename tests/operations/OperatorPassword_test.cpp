/*
 * Checks that operator passwords are stored as salted hashes and verified against them. Hashes
 * made by HashOperatorPwd go straight into VerifyOperatorPwd, while damaged forms are built by
 * hand or cut from a good one.
 */
#include "operations/OperatorPassword.h"

#include <gtest/gtest.h>

#include "text/Gbk.h"

namespace {

using namespace desk;

TEST(OperatorPassword, HashVerifiesOnlyTheSamePassword) {
  const std::string stored = HashOperatorPwd("580317");
  ASSERT_FALSE(stored.empty());
  EXPECT_TRUE(VerifyOperatorPwd("580317", stored));
  EXPECT_FALSE(VerifyOperatorPwd("580318", stored));
  EXPECT_FALSE(VerifyOperatorPwd("", stored));
  EXPECT_EQ(stored.find("580317"), std::string::npos) << "the password must not be readable in its stored form";
}

TEST(OperatorPassword, SamePasswordStoresDifferentlyEachTime) {
  EXPECT_NE(HashOperatorPwd("secret"), HashOperatorPwd("secret")) << "a salt of its own for every hash";
}

TEST(OperatorPassword, ChineseAndMaximumLengthPasswordsVerify) {
  for (const std::string& pwd : {base::text::Gbk("密码密码密码密码"), std::string(kOperatorPwdMaxChars, 'x')}) {
    // Covers multi-byte GBK text and a password of exactly the maximum length.
    EXPECT_TRUE(VerifyOperatorPwd(pwd, HashOperatorPwd(pwd)));
  }
}

TEST(OperatorPassword, DamagedOrForeignStoredFormsMatchNothing) {
  const std::string good = HashOperatorPwd("abc");
  // A stored form has four parts parted by '$': scheme, iterations, salt and hash, the last two in
  // hex. Each row breaks one rule, such as "abc" as a salt with half a byte, or a hash of one byte
  // where SHA-256 gives 32.
  const struct {
    const char* name;
    std::string stored;
  } kCases[] = {
      {"empty", ""},
      {"typed form", "abc"},
      {"wrong scheme", "md5" + good.substr(good.find('$'))},
      {"no iterations", "pbkdf2-sha256$$00$00"},
      {"odd salt", "pbkdf2-sha256$10$abc$" + std::string(64, '0')},
      {"short hash", "pbkdf2-sha256$10$00$00"},
      {"cut", good.substr(0, good.size() - 2)},
      {"extra part", good + "$00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(VerifyOperatorPwd("abc", c.stored));
  }
}

}  // namespace
