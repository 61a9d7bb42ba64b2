#pragma once

// Requests and answers of the roll and registration commands, as pure
// functions over hex text. Builders answer false when the arguments cannot
// form the request; decoders answer 0 or k7link::kBadAnswer.

#include <string>
#include <string_view>

#include "K7K8Link.h"
#include "commands/CommandRun.h"
#include "commands/FieldCodec.h"
#include "K7K8LinkStatus.h"

namespace k7cmd {

constexpr uint8_t kCmdCorpRegistry = 0x30;
constexpr uint8_t kCmdTmpCorpRegistry = 0xA2;
constexpr uint8_t kCmdGetOneInvTotal = 0x31;
constexpr uint8_t kCmdGetInvTotalFrom = 0x63;
constexpr uint8_t kCmdGetInvTotalAll = 0x64;
constexpr uint8_t kCmdStartRoll = 0x6C;
constexpr uint8_t kCmdDeleteRoll = 0xBA;
constexpr uint8_t kCmdGetCurrInvNo = 0x33;
constexpr uint8_t kCmdGetInvTotalData = 0x3C;
constexpr uint8_t kCmdSetNetInv = 0xAA;
constexpr uint8_t kCmdNetInvSuccess = 0xAB;
constexpr uint8_t kCmdSendNetInvoice = 0xB2;
constexpr uint8_t kCmdGetNetInvoice = 0xB3;
constexpr uint8_t kCmdClearAndSetMacNo = 0xA1;
constexpr uint8_t kCmdSetUserNo = 0x61;
constexpr uint8_t kCmdSetMakeDate = 0xA9;

// Wire sizes of the roll records.
constexpr size_t kRollEntryBytes = 23;  // GetInvTotal entry
constexpr size_t kRollRangeBytes = 18;  // code, first and last number
constexpr size_t kCurrInvNoBytes = 14;
constexpr size_t kInvTotalDataBytes = 37;
// Characters before the data in an answer text: status, flag and length.
constexpr size_t kAnswerHeaderDigits = 10;

bool BuildGetInvTotal(std::string_view kind, int index, CmdRequest& out);
bool BuildSetInvStartNo(const THandoutInvoice& roll, std::string_view flag, CmdRequest& out);
bool BuildGetInvTotalData(std::string_view beginNo, std::string_view invCode, CmdRequest& out);
bool BuildNetInvSuccess(std::string_view invCode, std::string_view invNo, CmdRequest& out);
bool BuildSetUserNo(std::string_view userNo, CmdRequest& out);
bool BuildSetMakeDate(TDateTime makeDate, CmdRequest& out);
// A hex argument that travels unchanged: even hex digits only.
bool BuildHexRequest(uint8_t cmd, std::string_view hex, CmdRequest& out);

int DecodeInvTotal(std::string_view dataHex, TInvTotal& rolls);
int DecodeOneInvTotal(std::string_view dataHex, TInvTotal& rolls);
int DecodeCurrInvNo(std::string_view dataHex, std::string& invNo, std::string& invCode);
int DecodeInvTotalData(std::string_view dataHex, TInvTotData& totals);

}  // namespace k7cmd
