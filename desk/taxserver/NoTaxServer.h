/*
 * Answers the tax-server commands from a class that holds no session, connection or other state,
 * so calls may come in any order. The result is -1 and not 1, since a refusal promises a text in
 * ServerErrText and none is set here. Output parameters are never written: what the caller put in
 * them is still there afterwards.
 */
#pragma once

#include "taxserver/ServerResult.h"
#include "taxserver/TaxBusiness.h"

// The business commands of a workstation that has no tax-server client (a
// test's login services): nothing is sent and every command fails, as an
// unreachable server's would.
namespace desk {

class NoTaxServer : public TaxBusiness {
 public:
  // IdentityChecked is not touched, so the session's verification state stays as it was before the
  // call.
  int IdentityVerify(const std::string&) override { return kServerFailed; }
  int NetBuyInvoice(const TUserMacTime&, THandoutInvoice&) override { return kServerFailed; }
  int NetWriteCardNotice(const TUserMacTime&, const THandoutInvoice&, int) override { return kServerFailed; }
  int NetDeclareDetail(const TUserMacTime&, int, const std::string&) override { return kServerFailed; }
  int NetDeclareSummary(const TUserMacTime&, const TNetRepAll&, std::string&) override { return kServerFailed; }
  int NetGetMonitorInfo(const TUserMacTime&, std::string&) override { return kServerFailed; }
  int NetGetAuthInfo(const TUserMacTime&, const std::string&, const std::string&, std::string&, const std::string&,
                     const std::string&, const std::string&, const std::string&) override {
    return kServerFailed;
  }
  int NetGetNotice(const TUserMacTime&, std::string&) override { return kServerFailed; }
  int NetYanJiuNotice(const TUserMacTime&, const TInvTotData&, const std::string&) override { return kServerFailed; }
  // ServerTime keeps the caller's value, so it may be used as a clock only after a 0.
  int NetReadClock(const TUserMacTime&, TDateTime&) override { return kServerFailed; }
  int NetSurrenderInv(const TUserMacTime&, const THandoutInvoice&) override { return kServerFailed; }
  int NetSendInvState(const TUserMacTime&, const TInvDatas&) override { return kServerFailed; }
  int NetDownloadInvDetail(const TUserMacTime&, const THandoutInvoice&) override { return kServerFailed; }
  int NetChangeName(const TUserMacTime&, std::string&) override { return kServerFailed; }
  // NewLimit is not set to 0, which would read as a server answer that did not convert.
  int NetChangeLimit(const TUserMacTime&, int&) override { return kServerFailed; }
};

}  // namespace desk
