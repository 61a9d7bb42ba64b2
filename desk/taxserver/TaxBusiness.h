#pragma once

#include <string>

#include "K7K8Link.h"

// The tax server's business commands as the forms and flows call them. Each
// is one request and one answer over a verified session; the caller verifies
// identity first (IdentityVerify) when IdentityChecked is clear.
//
// Every command answers
//   kServerOk (0)       accepted ("65"), its answer taken
//   kServerRefused (1)  refused: answer type "05" or result "67"; the
//                       server's text is in ServerErrText
//   kServerFailed (-1)  any other answer, or nothing sent (no verified
//                       session, a message that failed validation)
//   kServerTimeout (-2) the exchange saw no answer in time (its box shown)
//   kBusinessBadAnswer  an accepted answer whose data is not what the
//                       command reads (wrong length, not hex, not a date):
//                       nothing of it is taken
// and shows nothing itself beyond the exchange's own box.
namespace desk {

constexpr int kBusinessBadAnswer = -3;

class TaxBusiness {
 public:
  virtual ~TaxBusiness() = default;

  // Identity verification with the card of `CardNo`; sets IdentityChecked.
  virtual int IdentityVerify(const std::string& CardNo) = 0;

  // 0x61: buys the roll named by Roll (code, first and last number); Roll is
  // then filled from the server's 44-character answer.
  virtual int NetBuyInvoice(const TUserMacTime& User, THandoutInvoice& Roll) = 0;
  // 0x62: Flag 0 the bought roll was written to the collector, 1 it was not.
  virtual int NetWriteCardNotice(const TUserMacTime& User, const THandoutInvoice& Roll, int Flag) = 0;
  // 0x47: Count detail records, framed and joined as hex text.
  virtual int NetDeclareDetail(const TUserMacTime& User, int Count, const std::string& Records) = 0;
  // 0x01: the period summary; Answer the 74 characters of monitoring data.
  virtual int NetDeclareSummary(const TUserMacTime& User, const TNetRepAll& Rep, std::string& Answer) = 0;
  // 0x03: Answer the 74 characters of monitoring data.
  virtual int NetGetMonitorInfo(const TUserMacTime& User, std::string& Answer) = 0;
  // 0x31: the authenticity check of one invoice; Amount in fen, InvDate
  // yyyymmdd. Answer everything the server answered, without the cipher's
  // padding at its end.
  virtual int NetGetAuthInfo(const TUserMacTime& User, const std::string& InvCode, const std::string& InvNo,
                             std::string& Answer, const std::string& CheckCode, const std::string& Amount,
                             const std::string& InvDate, const std::string& MacNo) = 0;
  // 0x43: the server's notice text.
  virtual int NetGetNotice(const TUserMacTime& User, std::string& Notice) = 0;
  // 0x46: the verification notice of the rolls in Records (hex).
  virtual int NetYanJiuNotice(const TUserMacTime& User, const TInvTotData& Tot, const std::string& Records) = 0;
  // 0x51: the server's clock.
  virtual int NetReadClock(const TUserMacTime& User, TDateTime& ServerTime) = 0;
  // 0x53: surrenders the roll.
  virtual int NetSurrenderInv(const TUserMacTime& User, const THandoutInvoice& Roll) = 0;
  // 0x69: the state (void) records of the invoices in Datas.
  virtual int NetSendInvState(const TUserMacTime& User, const TInvDatas& Datas) = 0;
  // 0x71: the details of the invoices Range names; the answer's data is then
  // in NetAnswerData for AnalyseNetData.
  virtual int NetDownloadInvDetail(const TUserMacTime& User, const THandoutInvoice& Range) = 0;
  // 0x72: the taxpayer name the server holds (trimmed).
  virtual int NetChangeName(const TUserMacTime& User, std::string& NewName) = 0;
  // 0x73: the single-invoice limit the server holds, in yuan (0 when its
  // answer did not convert).
  virtual int NetChangeLimit(const TUserMacTime& User, int& NewLimit) = 0;
};

}  // namespace desk
