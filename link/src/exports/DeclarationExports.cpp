/*
 * Turns typed arguments into collector commands and decodes the answers into the caller's
 * reference parameters. An export with arguments fills a local CmdRequest through a builder and
 * passes the builder's result with it to RunBuilt; one without payload makes its request directly
 * or goes through RunPlain. Where the answer carries data, a lambda hands it to a decoder. Every
 * path runs inside Guarded, so an exception reaches the caller as kNoAnswer. Nothing is kept here
 * between calls.
 */
#include "K7K8Link.h"
#include "exports/ExportGuard.h"
#include "commands/DeclarationCommands.h"
#include "K7K8LinkStatus.h"

// Every export catches at its top: no exception crosses the library boundary.

using k7cmd::CmdRequest;

namespace {

// Serves the commands whose only argument is a date and whose answer fills nothing.
// SetReportNOCard builds the same date request but needs a decoder, so it does not come through
// here.
int RunDate(uint8_t cmd, TDateTime date) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildDateRequest(cmd, date, request), request);
  });
}

// The counterpart of RunDate for commands that use the date-and-time builder; its two callers
// differ only in the command byte.
int RunDateTime(uint8_t cmd, TDateTime dateTime) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildDateTimeRequest(cmd, dateTime, request), request);
  });
}

}  // namespace

int SetPeriodReport(TDateTime Date, int Kind) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildSetPeriodReport(Date, Kind, request), request);
  });
}

int GetPeriodReport(TDateTime Date, int Kind, TPeriodReport& Report) {
  return Guarded([&] {
    CmdRequest request;
    // Report is captured by reference, so the decoder writes straight into the caller's record; no
    // copy is made here.
    return k7cmd::RunBuilt(k7cmd::BuildGetPeriodReport(Date, Kind, request), request,
                           [&](std::string_view data) { return k7cmd::DecodePeriodReport(data, Report); });
  });
}

int GetControlInfo(TContrlInfo& Info) {
  return Guarded([&] {
    return k7cmd::RunRequest(CmdRequest{k7cmd::kCmdGetControlInfo, ""},
                             [&](std::string_view data) { return k7cmd::DecodeControlInfo(data, Info); });
  });
}

int GetDayRecord(TDateTime BeginDate, TDateTime EndDate, TDayDatas& Days) {
  return Guarded([&] {
    CmdRequest request;
    // The count comes from the same two dates that go into the request, and the decoder gets it
    // beside the answer. Both must keep using the same period, or the decoder would be told a
    // number of days that was not asked for.
    long dayCount = k7cmd::DayCountOf(BeginDate, EndDate);
    return k7cmd::RunBuilt(k7cmd::BuildGetDayRecord(BeginDate, EndDate, request), request,
                           [&](std::string_view data) { return k7cmd::DecodeDayRecords(data, dayCount, Days); });
  });
}

int WriteCheckData(TDateTime BeginDate, TDateTime EndDate, const std::string& Data) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildWriteCheckData(BeginDate, EndDate, Data, request), request);
  });
}

int DataSign(const std::string& Data, std::string& Sign) {
  return Guarded([&] {
    // The signing command tests its data itself and has a code of its own for it.
    if (!k7cmd::IsHexPayload(Data)) return k7link::kBadArguments;
    // Data travels as the payload unchanged, as hex text. The request is made directly because the
    // check above has taken the place of a builder.
    return k7cmd::RunRequest(CmdRequest{k7cmd::kCmdDataSign, Data},
                             [&](std::string_view data) { return k7cmd::DecodeSignature(data, Sign); });
  });
}

// Status stands between the inputs but is output only: the builder gets Date, Data and Kind, and
// the decoder alone gets Status.
int ReportAllInvoice(TDateTime Date, int& Status, const std::string& Data, int Kind) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildReportAllInvoice(Date, Data, Kind, request), request,
                           [&](std::string_view data) { return k7cmd::DecodeStatusByte(data, Status); });
  });
}

// Works as ReportAllInvoice does, with a first and a last date in place of the single one.
int ReportInvoice(TDateTime BeginDate, TDateTime EndDate, int& Status, const std::string& Data, int Kind) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildReportInvoice(BeginDate, EndDate, Data, Kind, request), request,
                           [&](std::string_view data) { return k7cmd::DecodeStatusByte(data, Status); });
  });
}

int ReportDtl(TDateTime BeginDate, TDateTime EndDate, int Kind) {
  return Guarded([&] {
    CmdRequest request;
    // No decoder is passed, so the return code is all the caller learns.
    return k7cmd::RunBuilt(k7cmd::BuildReportDtl(BeginDate, EndDate, Kind, request), request);
  });
}

int ReportMonth(TDateTime Date) { return RunDate(k7cmd::kCmdReportMonth, Date); }

int ZeroReport() { return RunPlain(k7cmd::kCmdZeroReport); }

int PrtTotalNum(TDateTime Date) { return RunDate(k7cmd::kCmdPrtTotalNum, Date); }

int SetCtlInfo(const std::string& Info) {
  return Guarded([&] {
    CmdRequest request;
    // This builder answers one of three results instead of true or false, so the switch stands
    // where RunBuilt would. A wrong length and text that is not hex each keep a code of their own,
    // and both return before anything is sent.
    switch (k7cmd::BuildSetCtlInfo(Info, request)) {
      case k7cmd::CtlInfoCheck::WrongLength:
        return -1;
      case k7cmd::CtlInfoCheck::NotHex:
        return k7link::kBadRequest;
      case k7cmd::CtlInfoCheck::Ok:
        break;
    }
    return k7cmd::RunRequest(request);
  });
}

int UpdateCtl() { return RunPlain(k7cmd::kCmdUpdateCtl); }

int GetRewriteFlag(uint8_t Kind, uint8_t& Flag) {
  return Guarded([&] {
    CmdRequest request;
    // The builder is shared with CancelRewrite; false asks for the flag and true cancels. Swapping
    // the two would turn a query into a change.
    return k7cmd::RunBuilt(k7cmd::BuildRewriteRequest(Kind, false, request), request,
                           [&](std::string_view data) { return k7cmd::DecodeFlagByte(data, Flag); });
  });
}

int CancelRewrite(uint8_t Kind) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildRewriteRequest(Kind, true, request), request);
  });
}

int GetLastReportDate(TDateTime& Date1, TDateTime& Date2) {
  return Guarded([&] {
    // One answer yields both dates, so a single decoder call gets both references.
    return k7cmd::RunRequest(CmdRequest{k7cmd::kCmdGetLastReportDate, ""},
                             [&](std::string_view data) { return k7cmd::DecodeLastReportDate(data, Date1, Date2); });
  });
}

int SetReportNOCard(TDateTime Date, std::string& Data) {
  return Guarded([&] {
    CmdRequest request;
    // Data is not part of the request, which carries the date alone; it only receives what is
    // decoded from the answer.
    return k7cmd::RunBuilt(k7cmd::BuildDateRequest(k7cmd::kCmdSetReportNoCard, Date, request), request,
                           [&](std::string_view data) { return k7cmd::DecodeReportNoCard(data, Data); });
  });
}

int GetCtlRepDate(TDateTime& Date) {
  return Guarded([&] {
    return k7cmd::RunRequest(CmdRequest{k7cmd::kCmdGetCtlRepDate, ""},
                             [&](std::string_view data) { return k7cmd::DecodeDateAnswer(data, Date); });
  });
}

int SetYanjiuOK() { return RunPlain(k7cmd::kCmdSetYanjiuOk); }

int SetYanjiuDateTime(TDateTime DateTime) { return RunDateTime(k7cmd::kCmdSetYanjiuDateTime, DateTime); }

int SetYJDateTime(TDateTime DateTime) { return RunDateTime(k7cmd::kCmdSetYjDateTime, DateTime); }

int SetMacXE(int Limit) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildSetMacXe(Limit, request), request);
  });
}

int SetReName(const std::string& Name) {
  return Guarded([&] {
    CmdRequest request;
    return k7cmd::RunBuilt(k7cmd::BuildSetReName(Name, request), request);
  });
}
