/*
 * Answers authenticity checks from values a test has set, so code that asks the tax server can run
 * without a network. A test fills in the results and texts, runs the code, then reads the
 * verification counter and the recorded requests. A refusal reaches the caller by two ways at
 * once: the non-zero return value, and ServerErrText in the session object that the fake shares
 * with the code under test.
 */
#pragma once

#include <string>
#include <vector>

#include "core/SessionState.h"
#include "taxserver/TaxBusiness.h"

namespace k7test {

// A tax server that records the authenticity checks it is asked and answers
// what the test set; every other command is refused.
class FakeTaxBusiness : public desk::TaxBusiness {
 public:
  // Only the reference is kept, so the session must outlive the fake and be the same one the
  // tested code reads its error text from.
  explicit FakeTaxBusiness(desk::TaxServerSession& server) : m_server(server) {}

  struct AuthRequest {
    std::string CardNo, InvCode, InvNo, CheckCode, Amount, InvDate, MacNo;
  };

  int VerifyResult = 0;
  int AuthResult = 0;
  std::string AuthAnswer;
  std::string RefusalText;  // ServerErrText of a refusal
  int Verifications = 0;
  std::vector<AuthRequest> AuthRequests;

  int IdentityVerify(const std::string&) override {
    ++Verifications;
    if (VerifyResult != 0) m_server.ServerErrText = RefusalText;
    return VerifyResult;
  }
  int NetGetAuthInfo(const TUserMacTime& User, const std::string& InvCode, const std::string& InvNo,
                     std::string& Answer, const std::string& CheckCode, const std::string& Amount,
                     const std::string& InvDate, const std::string& MacNo) override {
    // The braces fill AuthRequest by position and its fields are all strings, so a changed field
    // order would still compile and file values under the wrong names. Recording comes before the
    // result is chosen, so refused requests are listed too.
    AuthRequests.push_back({User.CardNo, InvCode, InvNo, CheckCode, Amount, InvDate, MacNo});
    if (AuthResult != 0) {
      m_server.ServerErrText = RefusalText;
      return AuthResult;
    }
    // Written on success alone; after a refusal the caller's string is as it was.
    Answer = AuthAnswer;
    return 0;
  }
  // From here on -1 comes back with the output parameters and ServerErrText untouched.
  int NetBuyInvoice(const TUserMacTime&, THandoutInvoice&) override { return -1; }
  int NetWriteCardNotice(const TUserMacTime&, const THandoutInvoice&, int) override { return -1; }
  int NetDeclareDetail(const TUserMacTime&, int, const std::string&) override { return -1; }
  int NetDeclareSummary(const TUserMacTime&, const TNetRepAll&, std::string&) override { return -1; }
  int NetGetMonitorInfo(const TUserMacTime&, std::string&) override { return -1; }
  int NetGetNotice(const TUserMacTime&, std::string&) override { return -1; }
  int NetYanJiuNotice(const TUserMacTime&, const TInvTotData&, const std::string&) override { return -1; }
  int NetReadClock(const TUserMacTime&, TDateTime&) override { return -1; }
  int NetSurrenderInv(const TUserMacTime&, const THandoutInvoice&) override { return -1; }
  int NetSendInvState(const TUserMacTime&, const TInvDatas&) override { return -1; }
  int NetDownloadInvDetail(const TUserMacTime&, const THandoutInvoice&) override { return -1; }
  int NetChangeName(const TUserMacTime&, std::string&) override { return -1; }
  int NetChangeLimit(const TUserMacTime&, int&) override { return -1; }

 private:
  desk::TaxServerSession& m_server;
};

}  // namespace k7test
