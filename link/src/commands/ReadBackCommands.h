#pragma once

// Invoice read-back: the invoice records the collector returns, usage
// entries and totals, and the payloads of the read-back and print commands.

#include <string>
#include <string_view>

#include "K7K8Link.h"
#include "commands/IssueCommands.h"

namespace k7cmd {

// Invoice records in an OK answer's data (the part after the header): a
// count byte, then each record followed by one byte of its own. 0, -1 (a
// text field that does not decode) or -3 (a record cut short, bytes left
// over, a count the records disagree with, a value that does not convert).
int DecodeInvoiceRecords(std::string_view dataHex, const LinkLayout& layout, TInvDatas& data);

// FromNo, ToNo (4-byte numbers) and the roll code. false when a number is not
// all digits or too large, or the code not at most 20 digits.
bool BuildNumberRangePayload(std::string_view fromNo, std::string_view toNo, std::string_view invCode,
                             std::string& payloadHex);
// Two days as YYYYMMDD each. false for a date outside years 1..9999.
bool BuildDateRangePayload(TDateTime beginDate, TDateTime endDate, std::string& payloadHex);
// Two numbers of hex digits, one byte a digit, ten bytes each. false for a
// character that is not a hex digit or more than ten of them.
bool BuildPrintRangePayload(std::string_view fromNo, std::string_view toNo, std::string& payloadHex);

// GetInvDataByDate's answer. Always 0: whole entries are taken, a shorter
// trailing remainder is dropped.
int DecodeInvUseData(std::string_view dataHex, TInvUseData& data);
// GetInvInfo's answer. 0 or -3.
int DecodeInvInfo(std::string_view dataHex, TInvTotData& info);
// GetNotRepNum's answer. 0 or -3.
int DecodeNotRepNum(std::string_view dataHex, int32_t& count);
// GetInvoiceDate's answer. 0 or -3.
int DecodeInvoiceDates(std::string_view dataHex, TDateTime& firstDate, TDateTime& secondDate);

}  // namespace k7cmd
