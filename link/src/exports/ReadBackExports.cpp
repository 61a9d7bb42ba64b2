/*
 * Reads stored invoices, totals and dates back from the collector and asks it to print. The
 * exports encode a number or date range, or send an empty payload, then run one command and decode
 * its data. Those that fetch invoice records share ReadInvoices, and AnalyseDataFHX applies the
 * same decoder to an answer the caller already holds. A range that cannot be encoded answers
 * kBadRequest without an exchange.
 */
#include "K7K8Link.h"
#include "exports/ExportGuard.h"

#include "commands/ReadBackCommands.h"
#include "wire/Exchange.h"
#include "K7K8LinkStatus.h"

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
// An answer text starts with its five header bytes.
constexpr size_t kAnswerHeaderDigits = 10;

int ReadInvoices(uint8_t cmd, const std::string& payload, TInvDatas& data) {
  std::string answer;
  if (int rc = k7wire::RunCommand(cmd, payload, answer); rc != 0) return rc;
  // CurrentLayout is asked after the command has returned, so the records are read with the layout
  // in force at that moment. A nonzero code returns earlier and leaves data alone.
  return k7cmd::DecodeInvoiceRecords(answer, k7cmd::CurrentLayout(), data);
}

}  // namespace

int AnalyseDataFHX(const std::string& Answer, TInvDatas& Data) {
  return Guarded(
      [&]() -> int {
        // Keeps substr from throwing on a short text. Nine digits answer -3 here; exactly ten pass
        // and give the decoder an empty view. An exception also answers -3, not kNoAnswer, since
        // nothing is exchanged with the collector.
        if (Answer.size() < kAnswerHeaderDigits) return -3;
        // The header is cut off here because the caller passes a whole answer text. ReadInvoices
        // gives the decoder RunCommand's data uncut.
        return k7cmd::DecodeInvoiceRecords(std::string_view(Answer).substr(kAnswerHeaderDigits), k7cmd::CurrentLayout(),
                                           Data);
      },
      -3);
}

int GetInvByNo(const std::string& FromNo, const std::string& ToNo, const std::string& InvCode, TInvDatas& Data) {
  return Guarded([&]() -> int {
    std::string payload;
    if (!k7cmd::BuildNumberRangePayload(FromNo, ToNo, InvCode, payload)) return k7link::kBadRequest;
    return ReadInvoices(kCmdGetInvByNo, payload, Data);
  });
}

int GetInvByDate(TDateTime BeginDate, TDateTime EndDate, TInvDatas& Data) {
  return Guarded([&]() -> int {
    std::string payload;
    if (!k7cmd::BuildDateRangePayload(BeginDate, EndDate, payload)) return k7link::kBadRequest;
    return ReadInvoices(kCmdGetInvByDate, payload, Data);
  });
}

int GetNotRepInv(TInvDatas& Data) {
  // No range is sent; the command byte alone selects the records.
  return Guarded([&]() -> int { return ReadInvoices(kCmdGetNotRepInv, "", Data); });
}

int GetNotYJData(TInvDatas& Data) {
  return Guarded([&]() -> int { return ReadInvoices(kCmdGetNotYJData, "", Data); });
}

int GetInvDataByDate(TDateTime BeginDate, TDateTime EndDate, TInvUseData& Data) {
  return Guarded([&]() -> int {
    std::string payload;
    if (!k7cmd::BuildDateRangePayload(BeginDate, EndDate, payload)) return k7link::kBadRequest;
    std::string answer;
    if (int rc = k7wire::RunCommand(kCmdGetInvDataByDate, payload, answer); rc != 0) return rc;
    // The request has the same date-range payload as GetInvByDate, but the answer goes to another
    // decoder, which takes no layout.
    return k7cmd::DecodeInvUseData(answer, Data);
  });
}

int GetInvInfo(TInvTotData& Info) {
  return Guarded([&]() -> int {
    std::string answer;
    if (int rc = k7wire::RunCommand(kCmdGetInvInfo, "", answer); rc != 0) return rc;
    return k7cmd::DecodeInvInfo(answer, Info);
  });
}

int GetNotRepNum(int32_t& Count) {
  return Guarded([&]() -> int {
    std::string answer;
    if (int rc = k7wire::RunCommand(kCmdGetNotRepNum, "", answer); rc != 0) return rc;
    return k7cmd::DecodeNotRepNum(answer, Count);
  });
}

int PrtInvByNo(const std::string& FromNo, const std::string& ToNo) {
  return Guarded([&]() -> int {
    std::string payload;
    if (!k7cmd::BuildPrintRangePayload(FromNo, ToNo, payload)) return k7link::kBadRequest;
    // Filled by RunCommand and then dropped: for printing, only the code goes back to the caller.
    std::string answer;
    return k7wire::RunCommand(kCmdPrtInvByNo, payload, answer);
  });
}

int PrtInvByDate(TDateTime BeginDate, TDateTime EndDate) {
  return Guarded([&]() -> int {
    std::string payload;
    // Printing by date reuses the payload builder of the date reads, so a change to that encoding
    // reaches GetInvByDate, GetInvDataByDate and this export together.
    if (!k7cmd::BuildDateRangePayload(BeginDate, EndDate, payload)) return k7link::kBadRequest;
    std::string answer;
    return k7wire::RunCommand(kCmdPrtInvByDate, payload, answer);
  });
}

int GetInvoiceDate(TDateTime& FirstDate, TDateTime& SecondDate) {
  return Guarded([&]() -> int {
    std::string answer;
    if (int rc = k7wire::RunCommand(kCmdGetInvoiceDate, "", answer); rc != 0) return rc;
    // Both dates come from one answer, and neither is written when the command fails.
    return k7cmd::DecodeInvoiceDates(answer, FirstDate, SecondDate);
  });
}
