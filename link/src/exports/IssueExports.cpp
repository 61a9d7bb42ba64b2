/*
 * Issues and voids invoices on the collector. Each export encodes its arguments into a hex
 * payload, runs one command and, where the answer matters, decodes it into the caller's
 * references. The steps are strictly ordered: a failed encoding or a nonzero command code returns
 * before the next step, so outputs are not touched by then.
 */
#include "K7K8Link.h"
#include "exports/ExportGuard.h"

#include "time/DateTime.h"
#include "commands/IssueCommands.h"
#include "wire/Exchange.h"
#include "K7K8LinkStatus.h"

// Every export catches at its top: no exception crosses the library boundary.

namespace {

constexpr uint8_t kCmdWriteRecord = 0x80;
constexpr uint8_t kCmdRetreatRegistry = 0x81;
constexpr uint8_t kCmdInvalidRegistry = 0x82;
constexpr uint8_t kCmdInvalidRegistryByWrited = 0xBE;
constexpr uint8_t kCmdGetInvalidRegistry = 0xBF;
constexpr uint8_t kCmdSetInvalidRegistry = 0xC0;

int Issue(const TrecordIn& in, k7cmd::IssueKind kind, uint8_t cmd, TrecordOut& out) {
  std::string payload;
  // The builder's own code goes back as it is, unlike the other exports here, which turn a failed
  // build into kBadRequest. The layout and today's local date are fetched anew for each call.
  if (int rc = k7cmd::BuildIssuePayload(in, kind, k7cmd::CurrentLayout(), base::time::TodayLocal(), payload); rc != 0) {
    return rc;
  }
  std::string data;
  if (int rc = k7wire::RunCommand(cmd, payload, data); rc != 0) return rc;
  return k7cmd::DecodeRecordOut(data, out);
}

// A request whose arguments cannot be encoded is never sent; these exports
// answer the code the send step gives an empty frame.

int CodeNumberCommand(uint8_t cmd, const std::string& invCode, const std::string& invNo) {
  std::string payload;
  if (!k7cmd::BuildCodeNumberPayload(invCode, invNo, payload)) return k7link::kBadRequest;
  // RunCommand needs a place for the answer data; these commands report by code alone, so it is
  // dropped.
  std::string data;
  return k7wire::RunCommand(cmd, payload, data);
}

}  // namespace

int WriteRecord(TrecordIn RecordIn, TrecordOut& RecordOut) {
  return Guarded([&]() -> int { return Issue(RecordIn, k7cmd::IssueKind::Ordinary, kCmdWriteRecord, RecordOut); });
}

int RetreatRegistry(TrecordIn RecordIn, TrecordOut& RecordOut) {
  // The kind and the command byte must be changed together: the kind shapes the payload, the byte
  // tells the collector which command it belongs to.
  return Guarded([&]() -> int { return Issue(RecordIn, k7cmd::IssueKind::RedLetter, kCmdRetreatRegistry, RecordOut); });
}

int InvalidRegistry(const std::string& InvNo, const std::string& Operator, std::string& CheckCode,
                    TDateTime& VoidTime) {
  return Guarded([&]() -> int {
    std::string payload;
    if (!k7cmd::BuildVoidBlankPayload(InvNo, Operator, payload)) return k7link::kBadRequest;
    std::string data;
    if (int rc = k7wire::RunCommand(kCmdInvalidRegistry, payload, data); rc != 0) return rc;
    // Reached only after code 0, so CheckCode and VoidTime keep their old values when the command
    // fails.
    return k7cmd::DecodeVoidBlankAnswer(data, CheckCode, VoidTime);
  });
}

int InvalidRegistryByWrited(const std::string& InvCode, const std::string& InvNo) {
  return Guarded([&]() -> int { return CodeNumberCommand(kCmdInvalidRegistryByWrited, InvCode, InvNo); });
}

int GetInvalidRegistry(TInvDatas& Data) {
  return Guarded([&]() -> int {
    std::string data;
    if (int rc = k7wire::RunCommand(kCmdGetInvalidRegistry, "", data); rc != 0) return rc;
    return k7cmd::DecodeVoidList(data, Data);
  });
}

int SetInvalidRegistry(const std::string& InvCode, const std::string& InvNo) {
  return Guarded([&]() -> int { return CodeNumberCommand(kCmdSetInvalidRegistry, InvCode, InvNo); });
}
