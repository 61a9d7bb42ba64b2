#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/SessionState.h"
#include "taxserver/TaxBusiness.h"
#include "taxserver/TaxServerClient.h"

// The business commands over the tax-server client's exchange.
namespace desk {

// Results of BuildInnerMsg besides 0 (the same as the outer frame's).
constexpr int kInnerOddPayload = 4;
constexpr int kInnerNonHexPayload = 2;

// Message = the business message of Command around Payload (hex): the fixed
// head 0x00 0x28 0x01 0x01 0x02, three zero bytes, the command, the payload's
// byte count (4 bytes, big-endian) and the payload, as upper-case hex. 0 with
// Message set; 4 for an odd-length payload, 2 for a character that is no hex
// digit (Message untouched).
int BuildInnerMsg(uint8_t Command, std::string_view Payload, std::string& Message);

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

  // What a command makes of the data of its accepted answer (from character
  // 13, padding included): 0 and the safe tail of its success line, or
  // kBusinessBadAnswer when the data is not what it reads. A reader changes
  // the caller's values only when it answers 0.
  using AnswerReader = std::function<int(const std::string& data, std::string& logTail)>;
  struct CommandRow;

 private:
  // The common procedure: builds and sends the message, reads the answer by
  // the row's rules and writes the row's send-log lines. `payloadHex` empty
  // with `isBuilt` false means a field did not fit: nothing is sent.
  int Send(const CommandRow& row, bool isBuilt, const std::string& payloadHex, const std::string& summary,
           const AnswerReader& read);

  TaxServerClient& m_client;
  TaxServerSession& m_server;
};

}  // namespace desk
