#pragma once

// Requests and answers of the declaration, monitoring and signing commands,
// as pure functions over hex text. Builders answer false when the arguments
// cannot form the request; decoders answer 0 or k7link::kBadAnswer.

#include <string>
#include <string_view>

#include "K7K8Link.h"
#include "commands/CommandRun.h"
#include "wire/LinkState.h"
#include "commands/FieldCodec.h"
#include "K7K8LinkStatus.h"

namespace k7cmd {

constexpr uint8_t kCmdSetPeriodReport = 0x3D;
constexpr uint8_t kCmdGetPeriodReportFiscal = 0x3E;
constexpr uint8_t kCmdGetPeriodReportUser = 0x67;
constexpr uint8_t kCmdGetControlInfo = 0x84;
constexpr uint8_t kCmdGetDayRecord = 0x44;
constexpr uint8_t kCmdWriteCheckData = 0x85;
constexpr uint8_t kCmdDataSign = 0x46;
constexpr uint8_t kCmdReportAllInvoice = 0x6A;
constexpr uint8_t kCmdReportInvoice = 0x6B;
constexpr uint8_t kCmdReportDtl = 0x88;
constexpr uint8_t kCmdReportMonth = 0x89;
constexpr uint8_t kCmdZeroReport = 0x66;
constexpr uint8_t kCmdPrtTotalNum = 0x62;
constexpr uint8_t kCmdSetCtlInfo = 0x18;
constexpr uint8_t kCmdUpdateCtl = 0x86;
constexpr uint8_t kCmdGetRewriteFlagUser = 0x91;
constexpr uint8_t kCmdGetRewriteFlagAudit = 0x95;
constexpr uint8_t kCmdCancelRewriteUser = 0x92;
constexpr uint8_t kCmdCancelRewriteAudit = 0x96;
constexpr uint8_t kCmdGetLastReportDate = 0x94;
constexpr uint8_t kCmdSetReportNoCard = 0x97;
constexpr uint8_t kCmdGetCtlRepDate = 0x98;
constexpr uint8_t kCmdSetYanjiuOk = 0xB6;
constexpr uint8_t kCmdSetYanjiuDateTime = 0xB9;
constexpr uint8_t kCmdSetYjDateTime = 0xBC;
constexpr uint8_t kCmdSetMacXe = 0xBD;
constexpr uint8_t kCmdSetReName = 0xC1;

constexpr size_t kPeriodReportBytes = 220;
constexpr size_t kDayBlockBytes = 193;  // a lead byte, then the day
constexpr size_t kDayDataBytes = 192;
constexpr size_t kDayMinimumDigits = 128;  // less: the collector has no more days
// The most days one answer can carry: their blocks must fit the largest
// answer the link accepts. A longer range is refused before anything is
// sized from it.
constexpr size_t kMaxDayRecordDays = k7wire::kMaxAnswerBytes / kDayBlockBytes;
constexpr size_t kControlInfoBytes = 16;
constexpr size_t kCtlInfoDigits = 74;
constexpr size_t kSignatureBytes = 128;

// Dates that no calendar day stands for form no request.
// Date (4 bytes) and a kind byte.
bool BuildSetPeriodReport(TDateTime date, int kind, CmdRequest& out);
bool BuildGetPeriodReport(TDateTime date, int kind, CmdRequest& out);
// Begin and end date; false for an end before the begin.
bool BuildGetDayRecord(TDateTime begin, TDateTime end, CmdRequest& out);
bool BuildWriteCheckData(TDateTime begin, TDateTime end, std::string_view dataHex, CmdRequest& out);
bool BuildReportAllInvoice(TDateTime date, std::string_view dataHex, int kind, CmdRequest& out);
bool BuildReportInvoice(TDateTime begin, TDateTime end, std::string_view dataHex, int kind, CmdRequest& out);
bool BuildReportDtl(TDateTime begin, TDateTime end, int kind, CmdRequest& out);
// A date (4 bytes) under `cmd`.
bool BuildDateRequest(uint8_t cmd, TDateTime date, CmdRequest& out);
// A date and time (7 bytes) under `cmd`.
bool BuildDateTimeRequest(uint8_t cmd, TDateTime dateTime, CmdRequest& out);
// Kind 0 and 1 pick the user-card or the audit-card command.
bool BuildRewriteRequest(uint8_t kind, bool cancel, CmdRequest& out);
bool BuildSetMacXe(int limit, CmdRequest& out);
bool BuildSetReName(std::string_view name, CmdRequest& out);
// Info trimmed must be 74 long; it then travels as passed.
enum class CtlInfoCheck { Ok, WrongLength, NotHex };
CtlInfoCheck BuildSetCtlInfo(std::string_view info, CmdRequest& out);

// Days the range covers, both ends counted; negative for an end before the begin.
long DayCountOf(TDateTime begin, TDateTime end);

int DecodePeriodReport(std::string_view dataHex, TPeriodReport& report);
int DecodeControlInfo(std::string_view dataHex, TContrlInfo& info);
// Fills `days` for the `dayCount` days of the range.
int DecodeDayRecords(std::string_view dataHex, long dayCount, TDayDatas& days);
int DecodeLastReportDate(std::string_view dataHex, TDateTime& date1, TDateTime& date2);
int DecodeSignature(std::string_view dataHex, std::string& sign);
int DecodeStatusByte(std::string_view dataHex, int& status);
int DecodeFlagByte(std::string_view dataHex, uint8_t& flag);
int DecodeDateAnswer(std::string_view dataHex, TDateTime& date);
int DecodeReportNoCard(std::string_view dataHex, std::string& data);

}  // namespace k7cmd
