/*
 * Turns typed arguments into command requests and the hex data of answers back into records,
 * without any exchange of its own. A builder checks its arguments first and assigns `out` last, so
 * a refused call leaves `out` as it was; a bool result is what RunBuilt turns into kBadRequest.
 * The decoders suit the decode step of RunRequest: they take the data of an OK answer and answer 0
 * or kBadAnswer. Longer records are read through the field tables, short ones straight from an
 * AnswerReader. DecodeDayRecords also needs the day count that DayCountOf gives for the requested
 * range.
 */
#include "commands/DeclarationCommands.h"

#include <array>
#include <cmath>

#include "commands/RecordLayout.h"
#include "text/HexText.h"
#include "K7K8LinkStatus.h"

using base::time::WholeSeconds;

namespace k7cmd {
namespace {

bool RangeOk(TDateTime begin, TDateTime end) { return IsWireDate(begin) && IsWireDate(end); }

// The sign is tested before the cast: -1 would otherwise become a huge unsigned number. The width
// of one byte is left to NumberField to enforce.
bool KindField(int kind, std::string& hex) {
  if (kind < 0) return false;
  return NumberField(static_cast<uint64_t>(kind), 1, hex);
}

std::string RangeField(TDateTime begin, TDateTime end) { return DateField(begin) + DateField(end); }

// The rows follow the order of the bytes in the answer. DecodePeriodReport reads the status byte
// from where the last row ends, so a row added, dropped or resized here moves the status too.
const std::array<Field<TPeriodReport>, 11> kPeriodReport = {{
    {FieldKind::Raw, 8, &TPeriodReport::HeadNo},
    {FieldKind::Date, 4, nullptr, &TPeriodReport::BeginDate},
    {FieldKind::Date, 4, nullptr, &TPeriodReport::EndDate},
    {FieldKind::Number, 4, &TPeriodReport::InvoiceNum},
    {FieldKind::Number, 2, &TPeriodReport::RetreatNum},
    {FieldKind::Number, 2, &TPeriodReport::InvalidNum},
    {FieldKind::ItemIndex, 1, nullptr, nullptr, &TPeriodReport::TaxItemIndex},
    {FieldKind::Number, 4, nullptr, nullptr, &TPeriodReport::InvoiceMoney},
    {FieldKind::Number, 4, nullptr, nullptr, &TPeriodReport::RetreatMoney},
    {FieldKind::Number, 4, &TPeriodReport::InvoiceMoneyTotal},
    {FieldKind::Number, 4, &TPeriodReport::RetreatMoneyTotal},
}};

// The day's figures; its signature follows them.
constexpr size_t kDayHeadBytes = 64;
// The single fields take 4 + 2 + 2 + 2 = 10 bytes. That leaves 54 of the 64 head bytes for the
// three per-item fields, room for six items at 1 + 4 + 4 bytes each.
const std::array<Field<TDayRecord>, 7> kDayHead = {{
    {FieldKind::Date, 4, nullptr, &TDayRecord::DayDate},
    {FieldKind::Number, 2, &TDayRecord::InvoiceNum},
    {FieldKind::Number, 2, &TDayRecord::RetreatNum},
    {FieldKind::Number, 2, &TDayRecord::InvalidNum},
    {FieldKind::ItemIndex, 1, nullptr, nullptr, &TDayRecord::TaxItemIndex},
    {FieldKind::Number, 4, nullptr, nullptr, &TDayRecord::InvoiceMoney},
    {FieldKind::Number, 4, nullptr, nullptr, &TDayRecord::RetreatMoney},
}};

// Four fields of four bytes, 16 bytes in all. DecodeControlInfo does not look at what may follow
// them.
const std::array<Field<TContrlInfo>, 4> kControlInfo = {{
    {FieldKind::Date, 4, nullptr, &TContrlInfo::NextTaxDate},
    {FieldKind::Number, 4, &TContrlInfo::InvMoney},
    {FieldKind::Number, 4, &TContrlInfo::TotalMoney},
    {FieldKind::Number, 4, &TContrlInfo::RetTolMoney},
}};

}  // namespace

// Pads to at least two digits and never cuts: 0 gives "00", 7 gives "07", 12 stays "12" and 100
// stays "100".
std::string ItemIndexText(uint64_t value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

bool BuildSetPeriodReport(TDateTime date, int kind, CmdRequest& out) {
  std::string kindHex;
  if (!IsWireDate(date) || !KindField(kind, kindHex)) return false;
  out = {kCmdSetPeriodReport, DateField(date) + kindHex};
  return true;
}

// The kind chooses the command code and is not part of the payload, unlike in
// BuildSetPeriodReport, so a value other than 0 or 1 has no command to go to.
bool BuildGetPeriodReport(TDateTime date, int kind, CmdRequest& out) {
  if ((kind != 0 && kind != 1) || !IsWireDate(date)) return false;
  out = {kind == 0 ? kCmdGetPeriodReportFiscal : kCmdGetPeriodReportUser, DateField(date)};
  return true;
}

long DayCountOf(TDateTime begin, TDateTime end) {
  // Dates the wire cannot carry (NaN, far beyond its years) count no day:
  // they are never turned into seconds.
  if (!RangeOk(begin, end)) return 0;
  // Whole days only, by the same rule that writes the dates: the times of
  // day of the two values do not count.
  auto dayOf = [](TDateTime value) {
    int64_t secs = WholeSeconds(value);
    // Rounds down for times before the epoch as well, where plain division would round towards
    // zero and merge two days into day 0. For -1 second this gives -(86400 / 86400) = -1, and for
    // -86401 it gives -2.
    return secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  };
  // Both ends count: the same day twice gives 1, the 1st to the 3rd gives 3. An end before its
  // begin gives 0 or less.
  return static_cast<long>(dayOf(end) - dayOf(begin)) + 1;
}

bool BuildGetDayRecord(TDateTime begin, TDateTime end, CmdRequest& out) {
  if (!RangeOk(begin, end)) return false;
  long days = DayCountOf(begin, end);
  // The lower bound refuses a reversed range as well as one that counts no day. The upper bound is
  // the one DecodeDayRecords applies to the same count.
  if (days < 1 || days > static_cast<long>(kMaxDayRecordDays)) return false;
  out = {kCmdGetDayRecord, RangeField(begin, end)};
  return true;
}

bool BuildWriteCheckData(TDateTime begin, TDateTime end, std::string_view dataHex, CmdRequest& out) {
  if (!RangeOk(begin, end) || !IsHexPayload(dataHex)) return false;
  out = {kCmdWriteCheckData, RangeField(begin, end) + std::string(dataHex)};
  return true;
}

// The kind goes last, behind data of variable length; BuildReportInvoice keeps the same order
// after its two dates.
bool BuildReportAllInvoice(TDateTime date, std::string_view dataHex, int kind, CmdRequest& out) {
  std::string kindHex;
  if (!IsWireDate(date) || !IsHexPayload(dataHex) || !KindField(kind, kindHex)) return false;
  out = {kCmdReportAllInvoice, DateField(date) + std::string(dataHex) + kindHex};
  return true;
}

bool BuildReportInvoice(TDateTime begin, TDateTime end, std::string_view dataHex, int kind, CmdRequest& out) {
  std::string kindHex;
  if (!RangeOk(begin, end) || !IsHexPayload(dataHex) || !KindField(kind, kindHex)) return false;
  out = {kCmdReportInvoice, RangeField(begin, end) + std::string(dataHex) + kindHex};
  return true;
}

bool BuildReportDtl(TDateTime begin, TDateTime end, int kind, CmdRequest& out) {
  std::string kindHex;
  if (!RangeOk(begin, end) || !KindField(kind, kindHex)) return false;
  out = {kCmdReportDtl, RangeField(begin, end) + kindHex};
  return true;
}

bool BuildDateRequest(uint8_t cmd, TDateTime date, CmdRequest& out) {
  if (!IsWireDate(date)) return false;
  out = {cmd, DateField(date)};
  return true;
}

bool BuildDateTimeRequest(uint8_t cmd, TDateTime dateTime, CmdRequest& out) {
  if (!IsWireDate(dateTime)) return false;
  out = {cmd, DateTimeField(dateTime)};
  return true;
}

// Two choices, `kind` and `cancel`, select one of four commands. The payload stays empty because
// the command code says everything.
bool BuildRewriteRequest(uint8_t kind, bool cancel, CmdRequest& out) {
  if (kind > 1) return false;
  if (cancel) {
    out = {kind == 0 ? kCmdCancelRewriteUser : kCmdCancelRewriteAudit, ""};
  } else {
    out = {kind == 0 ? kCmdGetRewriteFlagUser : kCmdGetRewriteFlagAudit, ""};
  }
  return true;
}

bool BuildSetMacXe(int limit, CmdRequest& out) {
  std::string hex;
  // A negative limit must be stopped before the cast to unsigned; zero passes this test.
  if (limit < 0 || !NumberField(static_cast<uint64_t>(limit), 4, hex)) return false;
  out = {kCmdSetMacXe, hex};
  return true;
}

bool BuildSetReName(std::string_view name, CmdRequest& out) {
  std::string trimmed = base::text::TrimBlanks(name);
  // A blank name would clear the taxpayer's name on the card.
  if (trimmed.empty()) return false;
  out = {kCmdSetReName, base::text::BytesToHex(trimmed)};
  return true;
}

CtlInfoCheck BuildSetCtlInfo(std::string_view info, CmdRequest& out) {
  // Length is judged before content, so text that is both too short and not hex is reported as
  // WrongLength.
  if (base::text::TrimBlanks(info).size() != kCtlInfoDigits) return CtlInfoCheck::WrongLength;
  if (!IsHexPayload(info)) return CtlInfoCheck::NotHex;
  out = {kCmdSetCtlInfo, std::string(info)};
  return CtlInfoCheck::Ok;
}

int DecodePeriodReport(std::string_view dataHex, TPeriodReport& report) {
  // Sizes are in bytes and the text holds two hex digits a byte, hence the doubling. The raw text
  // is kept before decoding starts, so it is there even when the answer turns out bad.
  report.RawData = std::string(dataHex.substr(0, kPeriodReportBytes * 2));
  AnswerReader reader(dataHex);
  report.ItemCount = 0;
  if (!ReadFields(reader, kPeriodReport, report)) return k7link::kBadAnswer;
  for (const std::string& index : report.TaxItemIndex) {
    // Counts the items in use, whatever their position. The text is read as decimal, so "08" is 8
    // and "00" is an empty slot. std::stoull throws on text without a number, so this must stay
    // behind the successful ReadFields.
    if (std::stoull(index) != 0) ++report.ItemCount;
  }
  uint64_t status = reader.Number(1);
  // The bytes behind the status are passed on in RawData, never read.
  if (!reader.Ok()) return k7link::kBadAnswer;
  report.Status = static_cast<int32_t>(status);
  return 0;
}

int DecodeControlInfo(std::string_view dataHex, TContrlInfo& info) {
  AnswerReader reader(dataHex);
  return ReadFields(reader, kControlInfo, info) ? 0 : k7link::kBadAnswer;
}

int DecodeDayRecords(std::string_view dataHex, long dayCount, TDayDatas& days) {
  // The count comes from the caller and sizes the list below, so it is bounded first. Testing for
  // less than 1 before the cast keeps a negative count from turning into a huge size.
  if (dayCount < 1 || static_cast<size_t>(dayCount) > kMaxDayRecordDays) return k7link::kBadAnswer;
  size_t n = static_cast<size_t>(dayCount);
  days.Count = static_cast<int32_t>(n);
  days.Items.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Positions are in hex digits: block 0 starts its day at digit 2, block 1 at kDayBlockBytes *
    // 2 + 2. The bound is tested before substr, which throws when the start lies past the end.
    size_t at = i * kDayBlockBytes * 2 + 2;  // the lead byte of a block is skipped
    std::string_view day = at < dataHex.size() ? dataHex.substr(at, kDayDataBytes * 2) : std::string_view();
    // The collector sends the days it has; what is left short of a day's
    // head means there are no more.
    if (day.size() < kDayMinimumDigits) {
      // The list keeps its full size while Count drops to the days decoded, so readers must go by
      // Count. With no day at all the result is still 0, with Count 0.
      days.Count = static_cast<int32_t>(i);
      return 0;
    }
    // A last block cut inside its signature still holds the whole day's
    // figures: it is decoded as far as it goes, its signature as it came.
    TDayRecord& record = days.Items[i];
    record.DayData = std::string(day);
    AnswerReader reader(day);
    if (!ReadFields(reader, kDayHead, record)) return k7link::kBadAnswer;
    // The signature starts at digit 128. substr throws if the day is shorter than that, so
    // kDayMinimumDigits must not be set below the head's 128 digits.
    record.EleWrite = std::string(day.substr(kDayHeadBytes * 2));
  }
  return 0;
}

int DecodeLastReportDate(std::string_view dataHex, TDateTime& date1, TDateTime& date2) {
  AnswerReader reader(dataHex);
  if (reader.NextDateIsZeroYear()) {
    // No declaration yet: the collector leaves the first date zero.
    date1 = 0;
    date2 = 0;
    // The four bytes of the zero date must still be passed over, or the second date would be read
    // from the wrong place.
    reader.Skip(4);
  } else {
    TDateTime first = reader.BcdDate();
    if (!reader.Ok()) return k7link::kBadAnswer;
    date1 = first;
  }
  // The second date is required in both cases. If it fails, date1 has already been set, so the
  // caller should use neither date unless the answer is 0.
  TDateTime second = reader.BcdDate();
  if (!reader.Ok()) return k7link::kBadAnswer;
  date2 = second;
  return 0;
}

// Data beyond the signature's length is cut off, and `sign` is untouched when the answer is too
// short. The digits are handed on as hex text, not turned into bytes.
int DecodeSignature(std::string_view dataHex, std::string& sign) {
  // A short signature would give the session a wrong key.
  if (dataHex.size() < kSignatureBytes * 2) return k7link::kBadAnswer;
  sign = std::string(dataHex.substr(0, kSignatureBytes * 2));
  return 0;
}

int DecodeStatusByte(std::string_view dataHex, int& status) {
  AnswerReader reader(dataHex);
  uint64_t value = reader.Number(1);
  if (!reader.Ok()) return k7link::kBadAnswer;
  status = static_cast<int>(value);
  return 0;
}

int DecodeFlagByte(std::string_view dataHex, uint8_t& flag) {
  AnswerReader reader(dataHex);
  uint64_t value = reader.Number(1);
  if (!reader.Ok()) return k7link::kBadAnswer;
  flag = static_cast<uint8_t>(value);
  return 0;
}

// The value goes through a local so that `date` keeps its old content when the answer cannot be
// read.
int DecodeDateAnswer(std::string_view dataHex, TDateTime& date) {
  AnswerReader reader(dataHex);
  TDateTime value = reader.BcdDate();
  if (!reader.Ok()) return k7link::kBadAnswer;
  date = value;
  return 0;
}

int DecodeReportNoCard(std::string_view dataHex, std::string& data) {
  // The workstation reads the period's dates out of the report: a short one is no report.
  if (dataHex.size() < kPeriodReportBytes * 2) return k7link::kBadAnswer;
  data = std::string(dataHex.substr(0, kPeriodReportBytes * 2));
  return 0;
}

}  // namespace k7cmd
