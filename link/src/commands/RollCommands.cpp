/*
 * Turns invoice-roll operations into collector requests and decodes the roll answers. Each builder
 * checks its arguments, encodes them as hex fields and fills a CmdRequest with a command code and
 * payload; when it answers false, the request is left untouched. Each decoder walks the answer
 * through AnswerReader, mostly by way of ReadFields and the tables below, and returns 0 or
 * kBadAnswer. No state is kept between calls, but a failed decoder may already have written part
 * of the caller's record.
 */
#include "commands/RollCommands.h"

#include <array>

#include "commands/RecordLayout.h"
#include "text/HexText.h"
#include "wire/LinkState.h"
#include "K7K8LinkStatus.h"

namespace k7cmd {
namespace {

// Code, first and last number: the head of every roll record on the wire.
bool RollRangeField(std::string_view code, std::string_view beginNo, std::string_view endNo, std::string& hex) {
  // Encoded into locals first, so `hex` changes only when all three parts convert: 10 + 4 + 4
  // bytes, 36 hex digits.
  std::string codeHex, beginHex, endHex;
  if (!InvCodeField(code, codeHex) || !DecimalField(beginNo, 4, beginHex) || !DecimalField(endNo, 4, endHex)) {
    return false;
  }
  hex = codeHex + beginHex + endHex;
  return true;
}

// Row order is wire order, since ReadFields consumes bytes row by row; moving a row shifts every
// later field.
const std::array<Field<THandoutInvoice>, 3> kRollRange = {{
    {FieldKind::Raw, 10, &THandoutInvoice::InvCode},
    {FieldKind::Number, 4, &THandoutInvoice::BeginNo},
    {FieldKind::Number, 4, &THandoutInvoice::EndNo},
}};

// The rows add up to 10 + 4 + 4 + 4 + 1 = 23 bytes. DecodeInvTotal slices entries by
// kRollEntryBytes, so a row wider than its slice would fail every entry.
const std::array<Field<THandoutInvoice>, 5> kRollEntry = {{
    {FieldKind::Raw, 10, &THandoutInvoice::InvCode},
    {FieldKind::Number, 4, &THandoutInvoice::BeginNo},
    {FieldKind::Number, 4, &THandoutInvoice::EndNo},
    {FieldKind::Raw, 4, &THandoutInvoice::InvMac},
    {FieldKind::Raw, 1, &THandoutInvoice::InvProperty},
}};

// Covers the fixed 29 bytes only. The two dates behind them stay out of the table because
// DecodeInvTotalData reads them conditionally.
const std::array<Field<TInvTotData>, 8> kInvTotalData = {{
    {FieldKind::Raw, 10, &TInvTotData::InvCode},
    {FieldKind::Number, 4, &TInvTotData::BeginNo},
    {FieldKind::Number, 4, &TInvTotData::EndNo},
    {FieldKind::Number, 1, &TInvTotData::InvoiceNum},
    {FieldKind::Number, 1, &TInvTotData::RetreatNum},
    {FieldKind::Number, 1, &TInvTotData::InvalidNum},
    {FieldKind::Number, 4, &TInvTotData::InvoiceMoney},
    {FieldKind::Number, 4, &TInvTotData::RetreatMoney},
}};

}  // namespace

// Kind "2" asks for everything and ignores `index`. Kind "0" sends it in two bytes, so 300 goes as
// 012C and anything above 65535 is refused.
bool BuildGetInvTotal(std::string_view kind, int index, CmdRequest& out) {
  if (kind == "2") {
    out = {kCmdGetInvTotalAll, ""};
    return true;
  }
  if (kind != "0" || index < 0) return false;
  std::string indexHex;
  if (!NumberField(static_cast<uint64_t>(index), 2, indexHex)) return false;
  out = {kCmdGetInvTotalFrom, indexHex};
  return true;
}

bool BuildSetInvStartNo(const THandoutInvoice& roll, std::string_view flag, CmdRequest& out) {
  std::string hex;
  if (!RollRangeField(roll.InvCode, roll.BeginNo, roll.EndNo, hex)) return false;
  // Any flag other than "0", an empty one included, deletes the roll, and InvMac is then not
  // looked at.
  if (flag != "0") {
    out = {kCmdDeleteRoll, hex};
    return true;
  }
  std::string macHex;
  if (!DecimalField(roll.InvMac, 1, macHex)) return false;
  out = {kCmdStartRoll, hex + macHex};
  return true;
}

// The number goes before the code here, the reverse of BuildNetInvSuccess.
bool BuildGetInvTotalData(std::string_view beginNo, std::string_view invCode, CmdRequest& out) {
  std::string beginHex, codeHex;
  if (!DecimalField(beginNo, 4, beginHex) || !InvCodeField(invCode, codeHex)) return false;
  out = {kCmdGetInvTotalData, beginHex + codeHex};
  return true;
}

bool BuildNetInvSuccess(std::string_view invCode, std::string_view invNo, CmdRequest& out) {
  std::string codeHex, noHex;
  if (!InvCodeField(invCode, codeHex) || !DecimalField(invNo, 4, noHex)) return false;
  out = {kCmdNetInvSuccess, codeHex + noHex};
  return true;
}

bool BuildSetUserNo(std::string_view userNo, CmdRequest& out) {
  std::string hex;
  if (!DecimalField(userNo, 1, hex)) return false;
  out = {kCmdSetUserNo, hex};
  return true;
}

bool BuildSetMakeDate(TDateTime makeDate, CmdRequest& out) {
  // DateField has no way to report failure, so the range must be checked first.
  if (!IsWireDate(makeDate)) return false;
  out = {kCmdSetMakeDate, DateField(makeDate)};
  return true;
}

bool BuildHexRequest(uint8_t cmd, std::string_view hex, CmdRequest& out) {
  if (!IsHexPayload(hex)) return false;
  out = {cmd, std::string(hex)};
  return true;
}

int DecodeInvTotal(std::string_view dataHex, TInvTotal& rolls) {
  AnswerReader count(dataHex);
  uint64_t n = count.Number(2);
  if (!count.Ok()) return k7link::kBadAnswer;
  // The collector may hold one roll more than its count says: an answer
  // long enough for one more entry yields it, and only one.
  size_t answerDigits = dataHex.size() + kAnswerHeaderDigits;
  // With a count of 2 and a quotient of 5, n becomes 3, not 5. The quotient is taken over header
  // and count digits as well as the entries.
  if (n < answerDigits / (kRollEntryBytes * 2)) ++n;
  // A count beyond what any answer can carry is sized no list from.
  if (n * kRollEntryBytes > k7wire::kMaxAnswerBytes) return k7link::kBadAnswer;
  rolls.Count = static_cast<int32_t>(n);
  // Resizing keeps elements already in the list, so a skipped entry retains its earlier content.
  rolls.Items.resize(n);
  // Skips the two count bytes; the Ok() check above guarantees these four digits exist.
  std::string_view entries = dataHex.substr(4);
  for (size_t i = 0; i < n; ++i) {
    size_t at = i * kRollEntryBytes * 2;
    std::string_view entry = at < entries.size() ? entries.substr(at, kRollEntryBytes * 2) : std::string_view();
    // A count larger than the entries sent leaves the missing ones as they
    // were; the caller sees them empty.
    if (base::text::TrimBlanks(entry).empty()) continue;
    AnswerReader reader(entry);
    THandoutInvoice& roll = rolls.Items[i];
    if (!ReadFields(reader, kRollEntry, roll)) return k7link::kBadAnswer;
    // No table row fills Reserved, so a reused element would otherwise keep its old text.
    roll.Reserved.clear();
  }
  return 0;
}

int DecodeOneInvTotal(std::string_view dataHex, TInvTotal& rolls) {
  rolls.Count = 1;
  rolls.Items.resize(1);
  THandoutInvoice& roll = rolls.Items[0];
  AnswerReader reader(dataHex);
  // InvMac and InvProperty are not in this shorter layout and keep whatever the element held.
  if (!ReadFields(reader, kRollRange, roll)) return k7link::kBadAnswer;
  roll.Reserved.clear();
  return 0;
}

int DecodeCurrInvNo(std::string_view dataHex, std::string& invNo, std::string& invCode) {
  AnswerReader reader(dataHex);
  std::string no = reader.NumberText(4);
  std::string code = reader.Hex(10);
  // Checked once after both reads, so the caller gets number and code together or neither.
  if (!reader.Ok()) return k7link::kBadAnswer;
  invNo = std::move(no);
  invCode = std::move(code);
  return 0;
}

int DecodeInvTotalData(std::string_view dataHex, TInvTotData& totals) {
  AnswerReader reader(dataHex);
  if (!ReadFields(reader, kInvTotalData, totals)) return k7link::kBadAnswer;
  uint64_t issued = 0;
  // Red-letter and void counts matter too: a roll with 0 ordinary invoices and 1 void still must
  // have valid dates. NumberText yields plain decimal digits, so stoull has nothing to reject.
  for (const std::string* count : {&totals.InvoiceNum, &totals.RetreatNum, &totals.InvalidNum}) {
    issued += std::stoull(*count);
  }
  // A roll that issued nothing has no dates: the collector's bytes are then
  // no dates at all, and the caller's values stay.
  if (issued == 0) return 0;
  TDateTime begin = reader.BcdDate();
  TDateTime end = reader.BcdDate();
  // Both dates are stored together or not at all, though the totals read earlier stay written on
  // failure.
  if (!reader.Ok()) return k7link::kBadAnswer;
  totals.BeginDate = begin;
  totals.EndDate = end;
  return 0;
}

}  // namespace k7cmd
