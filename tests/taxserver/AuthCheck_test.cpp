/*
 * Exercises the invoice check from typed text to the server's reply, with FakeTaxBusiness standing
 * in for the server and recording what it is sent. The first tests call the field rules directly:
 * padding, number syntax and conversion of the amount. The others run RunAuthCheck, which refuses
 * malformed fields first, then verifies the identity if the session's flag is clear, and then
 * sends the padded request. The fake and RunAuthCheck share one TaxServerSession, so the flag
 * carries over from one check to the next.
 */
#include "taxserver/AuthCheck.h"

#include <gtest/gtest.h>

#include "FakeTaxBusiness.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

// The exit rules rewrite the text even when they refuse it: "11000A" is padded to 12 places and
// "1.5" to 8 before false is returned. An empty code is taken and becomes twelve zeros.
TEST(AuthCheckFields, ExitRulesPadAndRefuse) {
  const struct {
    const char* label;
    bool (*exit)(std::string&);
    const char* typed;
    bool isTaken;
    const char* after;
  } cases[] = {
      {"code of ten digits", InvoiceCodeExit, "1100001234", true, "001100001234"},
      {"empty code", InvoiceCodeExit, "", true, "000000000000"},
      {"code with a letter", InvoiceCodeExit, "11000A", false, "00000011000A"},
      {"number", InvoiceNumberExit, "123", true, "00000123"},
      {"number with a point", InvoiceNumberExit, "1.5", false, "000001.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string text = c.typed;
    EXPECT_EQ(c.exit(text), c.isTaken);
    EXPECT_EQ(text, c.after);
  }
  std::string machine;
  MachineNumberExit(machine);
  EXPECT_EQ(machine, std::string(16, '0'));
  // A comma, an exponent, letters and a lone point are refused, while the empty text below passes
  // and counts as an amount of 0.
  for (const char* bad : {"12,5", "1e2", "abc", "."}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(AuthNumberTextOk(bad));
  }
  EXPECT_TRUE(AuthNumberTextOk(""));
  EXPECT_TRUE(AuthNumberTextOk("12.5"));
}

TEST(AuthCheckFields, AmountIsWholeFenRoundedHalfUp) {
  const struct {
    const char* text;
    int64_t fen;
  } cases[] = {{"12.5", 1250}, {"0.005", 1}, {"0.004", 0}, {"100", 10000}, {"", 0}, {"1.995", 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at -1 so that the rows expecting 0 fail if the function reports success without
    // writing a value.
    int64_t fen = -1;
    ASSERT_TRUE(AuthAmountFen(c.text, fen));
    EXPECT_EQ(fen, c.fen);
  }
}

// m_business is built on m_server, so the session must stay declared before it.
class AuthCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { m_user.CardNo = "1234567890ABCDEF"; }
  // The fields are, in order, invoice code, number, machine number, check code, amount and date.
  // The machine number is left empty so that its filling with 16 zeros shows in the request.
  AuthCheckInput Input() const { return {"1100001234", "123", "", "98765", "12.5", "20261215"}; }

  TaxServerSession m_server;
  TUserMacTime m_user;
  k7test::FakeTaxBusiness m_business{m_server};
};

TEST_F(AuthCheckTest, SendsThePaddedFieldsAndShowsTheServersTextUnchanged) {
  m_business.AuthAnswer = base::text::Gbk("该发票为真票");
  const AuthCheckOutcome outcome = RunAuthCheck(m_business, m_server, m_user, Input());
  EXPECT_TRUE(outcome.IsSent);
  EXPECT_EQ(outcome.TextGbk, base::text::Gbk("该发票为真票"));
  ASSERT_EQ(m_business.AuthRequests.size(), 1u);
  const auto& sent = m_business.AuthRequests[0];
  EXPECT_EQ(sent.CardNo, "1234567890ABCDEF");
  EXPECT_EQ(sent.InvCode, "001100001234");
  EXPECT_EQ(sent.InvNo, "00000123");
  EXPECT_EQ(sent.CheckCode, "98765");
  // The amount travels as whole fen in text: 12.5 becomes "1250".
  EXPECT_EQ(sent.Amount, "1250");
  EXPECT_EQ(sent.InvDate, "20261215");
  EXPECT_EQ(sent.MacNo, std::string(16, '0'));
  EXPECT_EQ(m_business.Verifications, 1);
  EXPECT_TRUE(m_server.IdentityChecked);

  // Verified once, the next check goes straight to the server; once the
  // identity timer cleared the flag, it verifies again.
  RunAuthCheck(m_business, m_server, m_user, Input());
  EXPECT_EQ(m_business.Verifications, 1);
  m_server.IdentityChecked = false;
  RunAuthCheck(m_business, m_server, m_user, Input());
  EXPECT_EQ(m_business.Verifications, 2);
}

// The first row's code holds a letter O among the digits. Each row spoils one field, and the
// counters after the loop show that a refused field costs neither an identity verification nor a
// request.
TEST_F(AuthCheckTest, MalformedFieldsAreRefusedBeforeAnythingIsSent) {
  const struct {
    const char* label;
    AuthCheckInput input;
    const char* text;
  } cases[] = {
      {"code", {"11O0001234", "123", "", "1", "12.5", "20261215"}, "请输入正确的发票代码！"},
      {"number", {"1100001234", "12-3", "", "1", "12.5", "20261215"}, "请输入正确的票号！"},
      {"amount", {"1100001234", "123", "", "1", "12,5", "20261215"}, "请输入正确的金额！"},
      {"tax-control code", {"1100001234", "123", "", "9x", "12.5", "20261215"}, "请输入正确的金额！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const AuthCheckOutcome outcome = RunAuthCheck(m_business, m_server, m_user, c.input);
    EXPECT_FALSE(outcome.IsSent);
    EXPECT_TRUE(outcome.IsFieldRefused);
    EXPECT_EQ(base::text::GbkToUtf8(outcome.TextGbk), c.text);
  }
  EXPECT_EQ(m_business.Verifications, 0);
  EXPECT_TRUE(m_business.AuthRequests.empty());
}

TEST_F(AuthCheckTest, FailuresCarryTheServersText) {
  const struct {
    const char* label;
    int verify;
    int auth;
    const char* text;
    size_t requests;
  } cases[] = {
      {"identity refused", 1, 0, "身份验证失败！卡号未登记", 0},
      {"check refused", 0, 1, "发票真伪鉴别失败:卡号未登记", 1},
      {"no answer", 0, -2, "发票真伪鉴别失败:卡号未登记", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A session and fake of its own for each row, since a verification that succeeded in one row
    // would let the next skip that step.
    TaxServerSession server;
    k7test::FakeTaxBusiness business(server);
    business.VerifyResult = c.verify;
    business.AuthResult = c.auth;
    business.RefusalText = base::text::Gbk("卡号未登记");
    const AuthCheckOutcome outcome = RunAuthCheck(business, server, m_user, Input());
    EXPECT_EQ(base::text::GbkToUtf8(outcome.TextGbk), c.text);
    EXPECT_EQ(business.AuthRequests.size(), c.requests);
    // The flag follows the verification alone: it stays set when the check itself is refused or
    // gets no answer.
    EXPECT_EQ(server.IdentityChecked, c.verify == 0);
  }
}

}  // namespace
