/*
 * Turns the library's calls into command requests and returns each outcome as an int. Calls
 * without arguments name only a command code, while the others let a k7cmd builder fill a local
 * CmdRequest and pass the builder's result on to RunBuilt beside it. Calls that read something add
 * a callback, which takes the answer's data and writes it into the caller's reference parameters.
 * No state is kept here between calls.
 */
#include "K7K8Link.h"
#include "exports/ExportGuard.h"
#include "commands/RollCommands.h"

// Every export catches at its top: no exception crosses the library boundary.

using k7cmd::CmdRequest;

namespace {

// Shared by the exports whose single string argument goes to BuildHexRequest, each under its own
// command code. The request lives only for this call, so no payload carries over to the next one.
int RunHex(uint8_t cmd, const std::string& hex) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildHexRequest(cmd, hex, request), request);
  });
}

}  // namespace

int CorpRegistry() { return RunPlain(k7cmd::kCmdCorpRegistry); }

int TmpCorpRegistry() { return RunPlain(k7cmd::kCmdTmpCorpRegistry); }

int GetOneInvTotal(TInvTotal& Rolls) {
  return Guarded([&] {
    return k7cmd::RunRequest(CmdRequest{k7cmd::kCmdGetOneInvTotal, ""},
                             [&](std::string_view data) { return k7cmd::DecodeOneInvTotal(data, Rolls); });
  });
}

int GetInvTotal(const std::string& Kind, int Index, TInvTotal& Rolls) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildGetInvTotal(Kind, Index, request), request,
                           [&](std::string_view data) { return k7cmd::DecodeInvTotal(data, Rolls); });
  });
}

int SetInvStartNo(THandoutInvoice Roll, const std::string& Flag) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildSetInvStartNo(Roll, Flag, request), request);
  });
}

int GetCurrInvNO(std::string& InvNo, std::string& InvCode) {
  return Guarded([&] {
    // One decoder gets both references, so InvNo and InvCode come from the same answer.
    return k7cmd::RunRequest(CmdRequest{k7cmd::kCmdGetCurrInvNo, ""},
                             [&](std::string_view data) { return k7cmd::DecodeCurrInvNo(data, InvNo, InvCode); });
  });
}

int GetInvTotalData(const std::string& BeginNo, const std::string& InvCode, TInvTotData& Totals) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildGetInvTotalData(BeginNo, InvCode, request), request,
                           [&](std::string_view data) { return k7cmd::DecodeInvTotalData(data, Totals); });
  });
}

int SetNetInv(const std::string& Data) { return RunHex(k7cmd::kCmdSetNetInv, Data); }

int NetInvSuccess(const std::string& InvCode, const std::string& InvNo) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildNetInvSuccess(InvCode, InvNo, request), request);
  });
}

int SendNetInvoice(const std::string& Data) { return RunHex(k7cmd::kCmdSendNetInvoice, Data); }

int GetNetInvoice(std::string& Data) {
  return Guarded([&] {
    return k7cmd::RunRequest(CmdRequest{k7cmd::kCmdGetNetInvoice, ""}, [&](std::string_view data) {
      // The data is handed over undecoded. `data` is only a view, so its characters are copied
      // into the caller's own string; empty data gives an empty Data and still returns 0.
      Data = std::string(data);
      return 0;
    });
  });
}

int ClearAndSetMacNO(const std::string& MacNo) { return RunHex(k7cmd::kCmdClearAndSetMacNo, MacNo); }

int SetUserNo(const std::string& UserNo) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildSetUserNo(UserNo, request), request);
  });
}

int SetMakeDate(TDateTime MakeDate) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildSetMakeDate(MakeDate, request), request);
  });
}
