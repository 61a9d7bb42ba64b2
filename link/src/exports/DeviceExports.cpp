#include "K7K8Link.h"
#include "exports/ExportGuard.h"

#include "commands/DeviceCommands.h"
#include "wire/Exchange.h"
#include "wire/FrameCodec.h"
#include "wire/LinkState.h"
#include "K7K8LinkStatus.h"

// Every export catches at its top: no exception crosses the library boundary.

namespace {

using namespace k7cmd;

// The common run: send, then decode an OK answer's data with `decode`.
template <class Decode>
int Run(uint8_t cmd, std::string_view payloadHex, Decode decode) {
  return Guarded([&]() -> int {
    std::string data;
    int rc = k7wire::RunCommand(cmd, payloadHex, data);
    if (rc != 0) return rc;
    return decode(data);
  });
}

int RunStatusOnly(uint8_t cmd, std::string_view payloadHex = {}) {
  return Run(cmd, payloadHex, [](const std::string&) { return 0; });
}

// Hex arguments the collector takes as they are; anything else is not sent.
int RunHexArgument(uint8_t cmd, std::string_view payloadHex) {
  if (!IsHexText(payloadHex)) return k7link::kBadRequest;
  return RunStatusOnly(cmd, payloadHex);
}

// Sends a command without payload and hands back the whole answer text, for
// exports that look at the answer before (or instead of) its classification.
int SendBare(uint8_t cmd, std::string& answer) {
  std::string frame;
  if (k7wire::BuildRequestFrame(cmd, "", k7wire::State().packetSize, frame) != 0) frame.clear();
  return k7wire::SendRequest(frame, answer);
}

// Card power: the caller learns OK or not; the collector's code is dropped,
// whatever its value.
int RunCardPower(uint8_t cmd) {
  return Guarded([&]() -> int {
    std::string answer;
    int rc = SendBare(cmd, answer);
    if (rc != 0) return rc;
    return answer.compare(0, 4, "4F4B") == 0 ? 0 : -1;
  });
}

// A transfer of file contents. An empty text is what an unreadable file
// leaves behind; sending it would hand the collector an empty image.
int RunTransfer(uint8_t cmd, std::string_view dataHex) {
  if (dataHex.empty() || !IsHexText(dataHex)) return k7link::kBadRequest;
  return RunStatusOnly(cmd, dataHex);
}

// Puts the link's packet size back as it was found, on every path.
class PacketSizeGuard {
 public:
  explicit PacketSizeGuard(int packetSize) : m_saved(k7wire::State().packetSize) {
    k7wire::State().packetSize = packetSize;
  }
  ~PacketSizeGuard() { k7wire::State().packetSize = m_saved; }
  PacketSizeGuard(const PacketSizeGuard&) = delete;
  PacketSizeGuard& operator=(const PacketSizeGuard&) = delete;

 private:
  int m_saved;
};

}  // namespace

// ---- device and card data ----

int GetUserMacTime(TUserMacTime& Info) {
  return Run(kCmdGetUserMacTime, {}, [&](const std::string& d) { return DecodeUserMacTime(d, Info); });
}

int GetCurrUserInfo(TCurrentUserInfo& Info) {
  return Run(kCmdGetCurrUserInfo, {}, [&](const std::string& d) { return DecodeCurrUserInfo(d, Info); });
}

int GetMacData(TMacData& Data) {
  return Run(kCmdGetMacData, {}, [&](const std::string& d) { return DecodeMacData(d, Data); });
}

int GetTaxItem(TTaxItem& Items) {
  return Run(kCmdGetTaxItem, {}, [&](const std::string& d) { return DecodeTaxItems(d, Items); });
}

int GetDateTime(TDateTime& DateTime) {
  return Run(kCmdGetDateTime, {}, [&](const std::string& d) { return DecodeDateTime(d, DateTime); });
}

int SetDateTime(TDateTime DateTime) {
  return Guarded([&]() -> int {
    std::string payload;
    if (!BuildDateTimePayload(DateTime, payload)) return k7link::kBadRequest;
    return RunStatusOnly(kCmdSetDateTime, payload);
  });
}

int SetTime(const std::string& Time) { return RunHexArgument(kCmdSetTime, Time); }

int GetSoftVer(std::string& Ver) {
  return Run(kCmdGetSoftVer, {}, [&](const std::string& d) { return DecodeLeadingHex(d, 10, Ver); });
}

int GetMacStatus(int& Status) {
  return Run(kCmdGetMacStatus, {}, [&](const std::string& d) { return DecodeByte(d, Status); });
}

int GetUserDetail(TUserDetail& Detail) {
  return Guarded([&]() -> int {
    std::string answer;
    int rc = SendBare(kCmdGetUserDetail, answer);
    if (rc != 0) return rc;
    // The count is cleared once the collector answered, whatever it answered.
    Detail.Count = 0;
    std::string data;
    rc = k7wire::ClassifyAnswer(answer, data);
    if (rc != 0) return rc;
    return DecodeUserDetail(data, Detail);
  });
}

int GetUserCardFCI(int& Value) {
  return Run(kCmdGetUserCardFCI, {}, [&](const std::string& d) { return DecodeDecimalByte(d, Value); });
}

int GetConnType(uint8_t& ConnType) {
  return Run(kCmdGetConnType, {}, [&](const std::string& d) {
    int value = 0;
    int rc = DecodeByte(d, value);
    if (rc == 0) ConnType = static_cast<uint8_t>(value);
    return rc;
  });
}

int SetConnType(int ConnType) {
  return Guarded([&]() -> int { return RunStatusOnly(kCmdSetConnType, BuildConnTypePayload(ConnType)); });
}

int GetMacInfo(std::string& Info) {
  return Run(kCmdGetMacInfo, {}, [&](const std::string& d) {
    Info = d;
    return 0;
  });
}

int SetMacInfo(const std::string& Info, std::string& Answer) {
  if (!IsHexText(Info)) return k7link::kBadRequest;
  return Run(kCmdSetMacInfo, Info, [&](const std::string& d) { return DecodeLeadingHex(d, 8, Answer); });
}

int ReadMacData(int Index, const std::string& A, const std::string& B, std::string& Data) {
  return Guarded([&]() -> int {
    std::string payload;
    if (!BuildReadMacDataPayload(Index, A, B, payload)) return k7link::kBadRequest;
    return Run(kCmdReadMacData, payload, [&](const std::string& d) {
      Data = d;
      return 0;
    });
  });
}

// ---- self-tests, card, firmware and data transfer ----

int CheckMySelf() { return RunStatusOnly(kCmdCheckMySelf); }
int CheckCPU() { return RunStatusOnly(kCmdCheckCPU); }
int CheckROM() { return RunStatusOnly(kCmdCheckROM); }
int CheckRAM() { return RunStatusOnly(kCmdCheckRAM); }
int CheckCycle() { return RunStatusOnly(kCmdCheckCycle); }
int TestUsb() { return RunStatusOnly(kCmdTestUsb); }
int TestUcard() { return RunStatusOnly(kCmdTestUcard); }
int TestScard() { return RunStatusOnly(kCmdTestScard); }
int TestBatt() { return RunStatusOnly(kCmdTestBatt); }
int TestPort() { return RunStatusOnly(kCmdTestPort); }
int UpdateSoftWare() { return RunStatusOnly(kCmdUpdateSoftWare); }
int ImportData() { return RunStatusOnly(kCmdImportData); }
int ExportData() { return RunStatusOnly(kCmdExportData); }
int LoadZK() { return RunStatusOnly(kCmdLoadZK); }

int CheckFlash(TFlashUsage& Usage) {
  return Run(kCmdCheckFlash, {}, [&](const std::string& d) { return DecodeFlashUsage(d, Usage); });
}

int TestReport(std::string& Report) {
  return Run(kCmdTestReport, {}, [&](const std::string& d) { return DecodeLeadingHex(d, 5, Report); });
}

int TestNetCard(const std::string& Data) { return RunHexArgument(kCmdTestNetCard, Data); }

// The card's answer is the whole of the collector's answer data: the test
// form shows every byte it gets.
int SendResetCmd(std::string& Response) {
  return Run(kCmdSendResetCmd, {}, [&](const std::string& d) {
    Response = d;
    return 0;
  });
}

int SendAPDUCmd(const std::string& Apdu, std::string& Response) {
  if (!IsHexText(Apdu)) return k7link::kBadRequest;
  return Run(kCmdSendAPDUCmd, Apdu, [&](const std::string& d) {
    Response = d;
    return 0;
  });
}

int CardTurnOn() { return RunCardPower(kCmdCardTurnOn); }
int CardTurnOff() { return RunCardPower(kCmdCardTurnOff); }

int UpdateSoftFromFile(const std::string& Image) { return RunTransfer(kCmdUpdateSoftFromFile, Image); }

int LoadZKFromFile(const std::string& Data) {
  return Guarded([&]() -> int {
    if (Data.empty() || !IsHexText(Data)) return k7link::kBadRequest;
    // The request is framed in 2048-byte packets, and the exchange sends a
    // frame in the packets it was built of; the link's own size comes back
    // afterwards so the next request is framed as the link expects.
    PacketSizeGuard guard(kCharLibraryPacketSize);
    return RunTransfer(kCmdLoadZKFromFile, Data);
  });
}
