#include "K7K8Link.h"

#include "commands/DateTime.h"
#include "commands/IssueCommands.h"
#include "wire/Exchange.h"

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
  if (int rc = k7cmd::BuildIssuePayload(in, kind, k7cmd::CurrentLayout(), k7cmd::TodayLocal(), payload); rc != 0) {
    return rc;
  }
  std::string data;
  if (int rc = k7wire::RunCommand(cmd, payload, data); rc != 0) return rc;
  return k7cmd::DecodeRecordOut(data, out);
}

// A request whose arguments cannot be encoded is never sent; these exports
// answer the code the send step gives an empty frame.
constexpr int kRefused = -13;

int CodeNumberCommand(uint8_t cmd, const std::string& invCode, const std::string& invNo) {
  std::string payload;
  if (!k7cmd::BuildCodeNumberPayload(invCode, invNo, payload)) return kRefused;
  std::string data;
  return k7wire::RunCommand(cmd, payload, data);
}

}  // namespace

int WriteRecord(TrecordIn RecordIn, TrecordOut& RecordOut) {
  try {
    return Issue(RecordIn, k7cmd::IssueKind::Ordinary, kCmdWriteRecord, RecordOut);
  } catch (...) {
    return -1;
  }
}

int RetreatRegistry(TrecordIn RecordIn, TrecordOut& RecordOut) {
  try {
    return Issue(RecordIn, k7cmd::IssueKind::RedLetter, kCmdRetreatRegistry, RecordOut);
  } catch (...) {
    return -1;
  }
}

int InvalidRegistry(const std::string& InvNo, const std::string& Operator, std::string& CheckCode,
                    TDateTime& VoidTime) {
  try {
    std::string payload;
    if (!k7cmd::BuildVoidBlankPayload(InvNo, Operator, payload)) return kRefused;
    std::string data;
    if (int rc = k7wire::RunCommand(kCmdInvalidRegistry, payload, data); rc != 0) return rc;
    return k7cmd::DecodeVoidBlankAnswer(data, CheckCode, VoidTime);
  } catch (...) {
    return -1;
  }
}

int InvalidRegistryByWrited(const std::string& InvCode, const std::string& InvNo) {
  try {
    return CodeNumberCommand(kCmdInvalidRegistryByWrited, InvCode, InvNo);
  } catch (...) {
    return -1;
  }
}

int GetInvalidRegistry(TInvDatas& Data) {
  try {
    std::string data;
    if (int rc = k7wire::RunCommand(kCmdGetInvalidRegistry, "", data); rc != 0) return rc;
    return k7cmd::DecodeVoidList(data, Data);
  } catch (...) {
    return -1;
  }
}

int SetInvalidRegistry(const std::string& InvCode, const std::string& InvNo) {
  try {
    return CodeNumberCommand(kCmdSetInvalidRegistry, InvCode, InvNo);
  } catch (...) {
    return -1;
  }
}
