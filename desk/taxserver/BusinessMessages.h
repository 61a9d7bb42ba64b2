#pragma once

#include <string>

#include "core/SessionState.h"
#include "taxserver/TaxBusiness.h"
#include "taxserver/TaxServerClient.h"

// The business commands over the tax-server client's exchange.
namespace desk {

class TaxBusinessClient : public TaxBusiness {
 public:
  TaxBusinessClient(TaxServerClient& client, TaxServerSession& server) : m_client(client), m_server(server) {}

  int IdentityVerify(const std::string& CardNo) override { return m_client.IdentityVerify(CardNo); }
  int NetBuyInvoice(const TUserMacTime& User, THandoutInvoice& Roll) override;
  int NetWriteCardNotice(const TUserMacTime& User, const THandoutInvoice& Roll, int Flag) override;
  int NetDeclareDetail(const TUserMacTime& User, int Count, const std::string& Records) override;
  int NetDeclareSummary(const TUserMacTime& User, const TNetRepAll& Rep, std::string& Answer) override;
  int NetGetMonitorInfo(const TUserMacTime& User, std::string& Answer) override;
  int NetGetAuthInfo(const TUserMacTime& User, const std::string& InvCode, const std::string& InvNo,
                     std::string& Answer, const std::string& CheckCode, const std::string& Amount,
                     const std::string& InvDate, const std::string& MacNo) override;
  int NetGetNotice(const TUserMacTime& User, std::string& Notice) override;
  int NetYanJiuNotice(const TUserMacTime& User, const TInvTotData& Tot, const std::string& Records) override;
  int NetReadClock(const TUserMacTime& User, TDateTime& ServerTime) override;
  int NetSurrenderInv(const TUserMacTime& User, const THandoutInvoice& Roll) override;
  int NetSendInvState(const TUserMacTime& User, const TInvDatas& Datas) override;
  int NetDownloadInvDetail(const TUserMacTime& User, const THandoutInvoice& Range) override;
  int NetChangeName(const TUserMacTime& User, std::string& NewName) override;
  int NetChangeLimit(const TUserMacTime& User, int& NewLimit) override;

 private:
  TaxServerClient& m_client;
  TaxServerSession& m_server;
};

}  // namespace desk
