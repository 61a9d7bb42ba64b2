#include "commands/ReadBackCommands.h"

#include "commands/FieldCodec.h"
#include "text/HexText.h"

using base::time::DateText;
using base::time::DecodePackedDateTime;

namespace k7cmd {
namespace {

constexpr size_t kUseEntryDigits = 74;
constexpr size_t kUsedRollEntryBytes = 18;
constexpr size_t kKindEntryBytes = 9;
constexpr char kKindRedLetter[] = "02";
constexpr char kKindVoid[] = "03";
// A void invoice has no date of its own in the extended part.
constexpr char kVoidRecordDate[] = "1899/01/01";

int BcdByte(std::string_view twoDigits) {
  if (twoDigits.size() != 2 || twoDigits[0] < '0' || twoDigits[0] > '9' || twoDigits[1] < '0' || twoDigits[1] > '9') {
    return -1;
  }
  return (twoDigits[0] - '0') * 10 + (twoDigits[1] - '0');
}

uint64_t HexNumber(std::string_view hex) {
  uint64_t v = 0;
  for (char c : hex) v = v << 4 | static_cast<uint64_t>(base::text::HexDigitValue(c) & 0x0F);
  return v;
}

// A field's bytes as text, NUL bytes dropped; false when they do not decode.
bool TextOf(std::string_view hex, std::string& text) {
  if (hex.empty()) {
    text.clear();
    return true;
  }
  return base::text::HexTextToStr(hex, text) == 0;
}

std::string TextOrEmpty(std::string_view hex) {
  std::string text;
  if (hex.empty() || base::text::HexTextToStr(hex, text) != 0) return {};
  return text;
}

int DecodeExtendedPart(std::string_view extHex, const std::string& kind, TInvPrtData& inv) {
  auto fields = ExtFields(inv);
  size_t pos = 0;
  for (size_t i = 0; i < kExtLayout.size(); ++i) {
    const ExtSlot& slot = kExtLayout[i];
    std::string_view hex = extHex.substr(pos, slot.widthBytes * 2);
    pos += slot.widthBytes * 2;
    switch (slot.encoding) {
      case ExtEncoding::Text:
        *fields[i] = TextOrEmpty(hex);
        break;
      case ExtEncoding::Amount:
        *fields[i] = std::to_string(static_cast<int32_t>(static_cast<uint32_t>(HexNumber(hex))));
        break;
      case ExtEncoding::Date: {
        if (kind == kKindVoid) {
          *fields[i] = kVoidRecordDate;
          break;
        }
        // A date here that cannot be reformatted is left empty, as a text of
        // the part that does not decode: the invoice itself is read whole and
        // must not make the whole read-back (and every upload after it) fail.
        AnswerReader date(hex);
        TDateTime value = date.BcdDate();
        *fields[i] = date.Ok() ? DateText(value) : std::string();
        break;
      }
    }
  }
  return 0;
}

int DecodeLine(std::string_view lineHex, int tradeType, TInvoiceDTL& line) {
  AnswerReader r(lineHex);
  for (const LineSlot& slot : kLineLayout) {
    std::string& value = line.*slot.field;
    switch (slot.encoding) {
      case LineEncoding::Text:
        value = r.Text(slot.widthBytes);
        if (r.TextFailed()) return -1;
        break;
      case LineEncoding::Number:
        value = r.NumberText(slot.widthBytes);
        break;
      case LineEncoding::ItemCode: {
        std::string hex = r.Hex(slot.widthBytes);
        uint64_t number = HexNumber(hex);
        // Trade type 6 keeps short texts here; small values are numbers.
        value = tradeType == kTextItemCodeTradeType && number >= 100 ? TextOrEmpty(hex) : std::to_string(number);
        break;
      }
    }
  }
  return r.Ok() ? 0 : -3;
}

int DecodeRecord(AnswerReader& r, const LinkLayout& layout, TInvPrtData& inv) {
  std::string timeHex = r.Hex(4);
  std::string invNo = r.Hex(4);
  std::string kind = r.Hex(1);
  std::string money = r.NumberText(4);
  std::string checkHex = r.Hex(8);
  std::string oldNo = r.Hex(4);
  std::string secHex = r.Hex(1);
  uint64_t ownType = r.Number(1);
  std::string invCode = r.Hex(10);
  if (!r.Ok()) return -3;

  int second = BcdByte(secHex);
  TDateTime issued = 0;
  if (second < 0 || !DecodePackedDateTime(static_cast<uint32_t>(HexNumber(timeHex)), second, issued)) return -3;
  inv.InvDateTime = issued;
  inv.InvTimeHex = timeHex;
  inv.InvNo = invNo;
  inv.InvKind = kind;
  inv.InvMoney = money;
  inv.CheckCodeHex = checkHex;
  inv.CheckCode = CheckCodeText(HexNumber(checkHex.substr(0, 8)), HexNumber(checkHex.substr(8, 8)));
  inv.OldInvNo = kind == kKindRedLetter ? oldNo : "0";
  inv.TimeSec = secHex;
  int tradeType = ownType == 0 ? layout.tradeType : static_cast<int>(ownType);
  inv.TradeType = std::to_string(tradeType);
  inv.InvCode = invCode;

  size_t customerBytes = static_cast<size_t>(r.Number(1));
  inv.CustomerHex = r.Hex(customerBytes);
  size_t memoBytes = static_cast<size_t>(r.Number(2));
  std::string memoHex = r.Hex(memoBytes);
  inv.UserNameHex = r.Hex(10);
  if (!r.Ok()) return -3;
  if (!TextOf(inv.CustomerHex, inv.Customer) || !TextOf(memoHex, inv.Memo) || !TextOf(inv.UserNameHex, inv.UserName)) {
    return -1;
  }
  inv.CustomerID = r.Text(20);
  inv.String9 = r.Text(20);
  inv.String10 = r.Text(20);
  if (r.TextFailed()) return -1;
  size_t lineCount = static_cast<size_t>(r.Number(1));
  inv.LineCount = std::to_string(lineCount);
  inv.UserDTLNO = r.NumberText(2);
  if (!r.Ok()) return -3;

  if (HasExtendedPart(layout)) {
    std::string extHex = r.Hex(kExtBytes);
    if (!r.Ok()) return -3;
    // The part is there for every record of such a collector, but only
    // invoices of a trade type that has these fields fill them.
    if (CarriesExtendedPart(tradeType) || CarriesExtendedPart(layout.tradeType)) {
      if (int rc = DecodeExtendedPart(extHex, kind, inv); rc != 0) return rc;
    }
  }

  if (r.BytesLeft() < lineCount * kLineBytes) return -3;
  inv.Lines.assign(lineCount, TInvoiceDTL{});
  for (TInvoiceDTL& line : inv.Lines) {
    if (int rc = DecodeLine(r.Hex(kLineBytes), tradeType, line); rc != 0) return rc;
  }
  return 0;
}

}  // namespace

int DecodeInvoiceRecords(std::string_view dataHex, const LinkLayout& layout, TInvDatas& data) {
  AnswerReader r(dataHex);
  // The count byte is not trusted: the records are counted from the data.
  r.Skip(1);
  if (!r.Ok()) return -3;
  size_t decoded = 0;
  while (r.BytesLeft() > 0) {
    data.Items.resize(decoded + 1);
    data.Items[decoded] = TInvPrtData{};
    int rc = DecodeRecord(r, layout, data.Items[decoded]);
    if (rc != 0) {
      data.Count = static_cast<int32_t>(decoded);
      return rc;
    }
    ++decoded;
    // Every record ends with a byte of its own that carries nothing we use;
    // the last one's may be missing.
    if (r.BytesLeft() > 0) r.Skip(1);
  }
  data.Count = static_cast<int32_t>(decoded);
  if (decoded > 0) data.Items.resize(decoded);
  return 0;
}

bool BuildNumberRangePayload(std::string_view fromNo, std::string_view toNo, std::string_view invCode,
                             std::string& payloadHex) {
  std::string from, to, code;
  if (!base::text::IsAllDigits(fromNo) || !base::text::IsAllDigits(toNo) || !NumberField(fromNo, 4, from) ||
      !NumberField(toNo, 4, to) || !CodeField(invCode, code)) {
    return false;
  }
  payloadHex = from + to + code;
  return true;
}

bool BuildDateRangePayload(TDateTime beginDate, TDateTime endDate, std::string& payloadHex) {
  // Days of 0001-01-01 and 9999-12-31: anything outside has no YYYYMMDD.
  constexpr double kFirstDay = -693593.0;
  constexpr double kLastDay = 2958465.0;
  for (TDateTime d : {beginDate, endDate}) {
    if (!(d >= kFirstDay && d < kLastDay + 1)) return false;
  }
  std::string begin = DateField(beginDate);
  std::string end = DateField(endDate);
  if (begin.size() != 8 || end.size() != 8 || !base::text::IsAllDigits(begin) || !base::text::IsAllDigits(end))
    return false;
  payloadHex = begin + end;
  return true;
}

bool BuildPrintRangePayload(std::string_view fromNo, std::string_view toNo, std::string& payloadHex) {
  for (std::string_view number : {fromNo, toNo}) {
    // More digits than the ten bytes would push every later byte out of place.
    if (number.size() > 10) return false;
    for (char c : number) {
      if (!base::text::IsHexDigit(c)) return false;
    }
  }
  payloadHex = base::text::DigitsToByteHex(fromNo) + base::text::DigitsToByteHex(toNo);
  return true;
}

int DecodeInvUseData(std::string_view dataHex, TInvUseData& data) {
  size_t entries = dataHex.size() / kUseEntryDigits;
  data.Count = static_cast<int32_t>(entries);
  if (entries == 0) return 0;
  data.Items.clear();
  for (size_t i = 0; i < entries; ++i) data.Items.emplace_back(dataHex.substr(i * kUseEntryDigits, kUseEntryDigits));
  return 0;
}

// The fields are read at their offsets and set as they come; bytes behind
// the lists are not read.
int DecodeInvInfo(std::string_view dataHex, TInvTotData& info) {
  AnswerReader r(dataHex);
  TDateTime date = r.BcdDate();
  if (!r.Ok()) return -3;
  info.BeginDate = date;
  date = r.BcdDate();
  if (!r.Ok()) return -3;
  info.EndDate = date;
  std::string invoiceNum = r.NumberText(4);
  uint64_t redLetters = r.Number(2);
  uint64_t voids = r.Number(2);
  std::string invoiceMoney = r.NumberText(4);
  std::string retreatMoney = r.NumberText(4);
  uint64_t rolls = r.Number(2);
  if (!r.Ok()) return -3;
  info.InvoiceNum = invoiceNum;
  info.RetreatNum = std::to_string(redLetters);
  info.InvalidNum = std::to_string(voids);
  info.InvoiceMoney = invoiceMoney;
  info.RetreatMoney = retreatMoney;
  info.RollCount = std::to_string(rolls);
  // Each red-letter invoice is listed with its original, each void once.
  std::string rollList = r.Hex(static_cast<size_t>(rolls) * kUsedRollEntryBytes);
  if (!r.Ok()) return -3;
  info.EndNo = rollList;
  std::string kindList = r.Hex(static_cast<size_t>(2 * redLetters + voids) * kKindEntryBytes);
  if (!r.Ok()) return -3;
  info.BeginNo = kindList;
  return 0;
}

int DecodeNotRepNum(std::string_view dataHex, int32_t& count) {
  AnswerReader r(dataHex);
  uint64_t n = r.Number(2);
  if (!r.Ok()) return -3;
  count = static_cast<int32_t>(n);
  return 0;
}

int DecodeInvoiceDates(std::string_view dataHex, TDateTime& firstDate, TDateTime& secondDate) {
  AnswerReader r(dataHex);
  TDateTime first = r.BcdDate();
  TDateTime second = r.BcdDate();
  if (!r.Ok()) return -3;
  firstDate = first;
  secondDate = second;
  return 0;
}

}  // namespace k7cmd
