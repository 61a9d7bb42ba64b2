#include "K7K8Link.h"

#include "commands/ReadBackCommands.h"
#include "wire/Exchange.h"

// Every export catches at its top: no exception crosses the library boundary.

namespace {

constexpr uint8_t kCmdGetInvByNo = 0x42;
constexpr uint8_t kCmdGetInvByDate = 0x43;
constexpr uint8_t kCmdGetNotRepInv = 0xAC;
constexpr uint8_t kCmdGetNotYJData = 0xBB;
constexpr uint8_t kCmdGetInvDataByDate = 0x93;
constexpr uint8_t kCmdGetInvInfo = 0xB5;
constexpr uint8_t kCmdGetNotRepNum = 0xB4;
constexpr uint8_t kCmdPrtInvByNo = 0x68;
constexpr uint8_t kCmdPrtInvByDate = 0x69;
constexpr uint8_t kCmdGetInvoiceDate = 0xA6;

// The send step refuses a request whose arguments could not be encoded.
constexpr int kRefused = -13;
// An answer text starts with its five header bytes.
constexpr size_t kAnswerHeaderDigits = 10;

int ReadInvoices(uint8_t cmd, const std::string& payload, TInvDatas& data) {
  std::string answer;
  if (int rc = k7wire::RunCommand(cmd, payload, answer); rc != 0) return rc;
  return k7cmd::DecodeInvoiceRecords(answer, k7cmd::CurrentLayout(), data);
}

}  // namespace

int AnalyseDataFHX(const std::string& Answer, TInvDatas& Data) {
  try {
    if (Answer.size() < kAnswerHeaderDigits) return -3;
    return k7cmd::DecodeInvoiceRecords(std::string_view(Answer).substr(kAnswerHeaderDigits), k7cmd::CurrentLayout(),
                                       Data);
  } catch (...) {
    return -3;
  }
}

int GetInvByNo(const std::string& FromNo, const std::string& ToNo, const std::string& InvCode, TInvDatas& Data) {
  try {
    std::string payload;
    if (!k7cmd::BuildNumberRangePayload(FromNo, ToNo, InvCode, payload)) return kRefused;
    return ReadInvoices(kCmdGetInvByNo, payload, Data);
  } catch (...) {
    return -1;
  }
}

int GetInvByDate(TDateTime BeginDate, TDateTime EndDate, TInvDatas& Data) {
  try {
    std::string payload;
    if (!k7cmd::BuildDateRangePayload(BeginDate, EndDate, payload)) return kRefused;
    return ReadInvoices(kCmdGetInvByDate, payload, Data);
  } catch (...) {
    return -1;
  }
}

int GetNotRepInv(TInvDatas& Data) {
  try {
    return ReadInvoices(kCmdGetNotRepInv, "", Data);
  } catch (...) {
    return -1;
  }
}

int GetNotYJData(TInvDatas& Data) {
  try {
    return ReadInvoices(kCmdGetNotYJData, "", Data);
  } catch (...) {
    return -1;
  }
}

int GetInvDataByDate(TDateTime BeginDate, TDateTime EndDate, TInvUseData& Data) {
  try {
    std::string payload;
    if (!k7cmd::BuildDateRangePayload(BeginDate, EndDate, payload)) return kRefused;
    std::string answer;
    if (int rc = k7wire::RunCommand(kCmdGetInvDataByDate, payload, answer); rc != 0) return rc;
    return k7cmd::DecodeInvUseData(answer, Data);
  } catch (...) {
    return -1;
  }
}

int GetInvInfo(TInvTotData& Info) {
  try {
    std::string answer;
    if (int rc = k7wire::RunCommand(kCmdGetInvInfo, "", answer); rc != 0) return rc;
    return k7cmd::DecodeInvInfo(answer, Info);
  } catch (...) {
    return -1;
  }
}

int GetNotRepNum(int32_t& Count) {
  try {
    std::string answer;
    if (int rc = k7wire::RunCommand(kCmdGetNotRepNum, "", answer); rc != 0) return rc;
    return k7cmd::DecodeNotRepNum(answer, Count);
  } catch (...) {
    return -1;
  }
}

int PrtInvByNo(const std::string& FromNo, const std::string& ToNo) {
  try {
    std::string payload;
    if (!k7cmd::BuildPrintRangePayload(FromNo, ToNo, payload)) return kRefused;
    std::string answer;
    return k7wire::RunCommand(kCmdPrtInvByNo, payload, answer);
  } catch (...) {
    return -1;
  }
}

int PrtInvByDate(TDateTime BeginDate, TDateTime EndDate) {
  try {
    std::string payload;
    if (!k7cmd::BuildDateRangePayload(BeginDate, EndDate, payload)) return kRefused;
    std::string answer;
    return k7wire::RunCommand(kCmdPrtInvByDate, payload, answer);
  } catch (...) {
    return -1;
  }
}

int GetInvoiceDate(TDateTime& FirstDate, TDateTime& SecondDate) {
  try {
    std::string answer;
    if (int rc = k7wire::RunCommand(kCmdGetInvoiceDate, "", answer); rc != 0) return rc;
    return k7cmd::DecodeInvoiceDates(answer, FirstDate, SecondDate);
  } catch (...) {
    return -1;
  }
}
