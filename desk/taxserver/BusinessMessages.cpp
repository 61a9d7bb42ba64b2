#include "taxserver/BusinessMessages.h"

#include "taxserver/ServerResult.h"

// Placeholder until the messages are built: nothing is sent.
namespace desk {

int TaxBusinessClient::NetBuyInvoice(const TUserMacTime&, THandoutInvoice&) { return kServerFailed; }
int TaxBusinessClient::NetWriteCardNotice(const TUserMacTime&, const THandoutInvoice&, int) { return kServerFailed; }
int TaxBusinessClient::NetDeclareDetail(const TUserMacTime&, int, const std::string&) { return kServerFailed; }
int TaxBusinessClient::NetDeclareSummary(const TUserMacTime&, const TNetRepAll&, std::string&) { return kServerFailed; }
int TaxBusinessClient::NetGetMonitorInfo(const TUserMacTime&, std::string&) { return kServerFailed; }
int TaxBusinessClient::NetGetAuthInfo(const TUserMacTime&, const std::string&, const std::string&, std::string&,
                                      const std::string&, const std::string&, const std::string&,
                                      const std::string&) {
  return kServerFailed;
}
int TaxBusinessClient::NetGetNotice(const TUserMacTime&, std::string&) { return kServerFailed; }
int TaxBusinessClient::NetYanJiuNotice(const TUserMacTime&, const TInvTotData&, const std::string&) {
  return kServerFailed;
}
int TaxBusinessClient::NetReadClock(const TUserMacTime&, TDateTime&) { return kServerFailed; }
int TaxBusinessClient::NetSurrenderInv(const TUserMacTime&, const THandoutInvoice&) { return kServerFailed; }
int TaxBusinessClient::NetSendInvState(const TUserMacTime&, const TInvDatas&) { return kServerFailed; }
int TaxBusinessClient::NetDownloadInvDetail(const TUserMacTime&, const THandoutInvoice&) { return kServerFailed; }
int TaxBusinessClient::NetChangeName(const TUserMacTime&, std::string&) { return kServerFailed; }
int TaxBusinessClient::NetChangeLimit(const TUserMacTime&, int&) { return kServerFailed; }

}  // namespace desk
