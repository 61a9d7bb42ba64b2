#include "commands/IssueCommands.h"

#include "commands/FieldCodec.h"
#include "text/Crc16.h"
#include "text/HexText.h"
#include "wire/LinkState.h"
#include "K7K8LinkStatus.h"

using base::time::ParseDateText;

namespace k7cmd {
namespace {

// One invoice may not exceed this many fen.
constexpr uint64_t kInvoiceCeilingFen = 4294967295ull;
constexpr size_t kVoidEntryBytes = 21;
constexpr size_t kCodeDigits = 20;

struct TradeTypeRange {
  int first;
  int last;
};
// Trade types whose invoices carry the extended part: export goods (4),
// motor vehicles (6), used cars (7) and the block 30-50.
constexpr TradeTypeRange kExtendedTradeTypes[] = {{4, 4}, {6, 7}, {30, 50}};

bool EncodeLine(const TInvoiceDTL& line, IssueKind kind, int tradeType, std::string& hex, uint64_t& moneyFen) {
  if (kind == IssueKind::Ordinary && base::text::TrimBlanks(line.ItemName).empty()) return false;
  for (const LineSlot& slot : kLineLayout) {
    const std::string& value = line.*slot.field;
    if (slot.mustBeDigits && !base::text::IsAllDigits(value)) return false;
    std::string field;
    switch (slot.encoding) {
      case LineEncoding::Text:
        field = WholeTextField(value, slot.widthBytes);
        break;
      case LineEncoding::ItemCode:
        if (tradeType == kTextItemCodeTradeType) {
          field = WholeTextField(value, slot.widthBytes);
          break;
        }
        [[fallthrough]];
      case LineEncoding::Number: {
        // An empty discount means none; every other number must convert.
        std::string_view text = value;
        if (slot.field == &TInvoiceDTL::Discount && base::text::TrimBlanks(value).empty()) text = "0";
        if (!NumberField(text, slot.widthBytes, field)) return false;
        break;
      }
    }
    hex += field;
  }
  int64_t money = 0;
  ParseInt(line.ItemMoney, money);
  moneyFen = static_cast<uint64_t>(money);
  return true;
}

bool EncodeExtendedPart(const TrecordIn& in, IssueKind kind, const LinkLayout& layout, TDateTime today,
                        std::string& hex) {
  // A trade type without these fields still gets the part when the collector
  // stores every invoice in the extended layout; the amount and date then
  // mean nothing and go as zero and today.
  bool ownFields = CarriesExtendedPart(layout.tradeType);
  auto fields = ExtFields(in);
  for (size_t i = 0; i < kExtLayout.size(); ++i) {
    const ExtSlot& slot = kExtLayout[i];
    const std::string& value = *fields[i];
    std::string field;
    switch (slot.encoding) {
      case ExtEncoding::Text:
        field = WholeTextField(value, slot.widthBytes);
        break;
      case ExtEncoding::Amount: {
        if (!ownFields) {
          field = std::string(slot.widthBytes * 2, '0');
          break;
        }
        int64_t fen = 0;
        if (!ParseInt(value, fen)) return false;
        // The read-back takes this field as a signed number; a red-letter
        // invoice sends the size of the amount only.
        bool fits = kind == IssueKind::RedLetter
                        ? NumberField(static_cast<uint64_t>(fen < 0 ? -fen : fen), slot.widthBytes, field)
                        : SignedField(fen, slot.widthBytes, field);
        if (!fits) return false;
        break;
      }
      case ExtEncoding::Date: {
        TDateTime date = today;
        if (ownFields && !ParseDateText(base::text::TrimBlanks(value), date)) return false;
        field = DateField(date);
        break;
      }
    }
    hex += field;
  }
  return true;
}

}  // namespace

LinkLayout CurrentLayout() {
  const k7wire::LinkState& s = k7wire::State();
  return LinkLayout{s.tradeType, s.extLayout};
}

bool CarriesExtendedPart(int tradeType) {
  for (const TradeTypeRange& r : kExtendedTradeTypes) {
    if (tradeType >= r.first && tradeType <= r.last) return true;
  }
  return false;
}

std::string CheckCodeText(uint64_t first, uint64_t second) {
  std::string a = std::to_string(first);
  std::string b = std::to_string(second);
  return std::string(a.size() < 10 ? 10 - a.size() : 0, '0') + a + std::string(b.size() < 10 ? 10 - b.size() : 0, '0') +
         b;
}

bool CodeField(std::string_view codeText, std::string& hex) {
  std::string code = base::text::TrimBlanks(codeText);
  if (code.size() > kCodeDigits || (!code.empty() && !base::text::IsAllDigits(code))) return false;
  hex = std::string(kCodeDigits - code.size(), '0') + code;
  return true;
}

int BuildIssuePayload(const TrecordIn& in, IssueKind kind, const LinkLayout& layout, TDateTime today,
                      std::string& payloadHex) {
  if (!base::text::IsAllDigits(in.LineCount)) return k7link::kBadArguments;
  int64_t lineCount = 0;
  if (!ParseInt(in.LineCount, lineCount) || lineCount <= 0 || static_cast<uint64_t>(lineCount) > in.Lines.size()) {
    return k7link::kBadArguments;
  }

  std::string lines;
  uint64_t totalFen = 0;  // 64 bits: no sum of 4-byte amounts can wrap
  for (size_t i = 0; i < static_cast<size_t>(lineCount); ++i) {
    uint64_t fen = 0;
    if (!EncodeLine(in.Lines[i], kind, layout.tradeType, lines, fen)) return k7link::kBadArguments;
    totalFen += fen;
  }
  if (totalFen == 0 || totalFen > kInvoiceCeilingFen) return k7link::kBadArguments;

  std::string hex;
  std::string field;
  if (kind == IssueKind::RedLetter) {
    if (!NumberField(in.OldInvNo, 4, field)) return k7link::kBadArguments;
    hex += field;
    if (!CodeField(in.OldInvCode, field)) return k7link::kBadArguments;
    hex += field;
  }
  if (!NumberField(in.UserDTLNO, 2, field)) return k7link::kBadArguments;
  hex += field;
  std::string customer = base::text::TrimBlanks(in.Customer);
  if (!NumberField(customer.size(), 1, field)) return k7link::kBadArguments;
  hex += field + base::text::BytesToHex(customer);
  if (!NumberField(in.Memo.size(), 2, field)) return k7link::kBadArguments;
  hex += field + base::text::BytesToHex(in.Memo);
  hex += WholeTextField(in.UserName, 10);
  hex += WholeTextField(in.CustomerID, 20);
  hex += WholeTextField(in.String9, 20);
  hex += WholeTextField(in.String10, 20);
  if (!NumberField(static_cast<uint64_t>(lineCount), 1, field)) return k7link::kBadArguments;
  hex += field;

  if (HasExtendedPart(layout) && !EncodeExtendedPart(in, kind, layout, today, hex)) return k7link::kBadArguments;
  hex += lines;

  if (kind == IssueKind::Ordinary) {
    if (in.IssueFlag == "01") hex += "00";
    if (in.IssueFlag == "02") hex += "02";
  } else {
    // The red-letter request carries its own check over everything before it.
    hex += base::text::CrcHex(hex);
  }
  payloadHex = std::move(hex);
  return 0;
}

// The answers below are read field by field at their offsets: bytes behind
// the last field are no reason to doubt an invoice the collector has issued.
int DecodeRecordOut(std::string_view dataHex, TrecordOut& out) {
  AnswerReader r(dataHex);
  // A field the answer never reached keeps what the caller had in it.
  std::string card = r.Hex(8);
  if (r.Ok()) out.CardNo = card;
  std::string text = r.Text(200);
  if (r.TextFailed()) return -1;
  if (r.Ok()) out.CompName = text;
  text = r.Text(20);
  if (r.TextFailed()) return -1;
  if (r.Ok()) out.TaxNo = text;
  uint64_t first = r.Number(4);
  uint64_t second = r.Number(4);
  if (!r.Ok()) return -3;
  out.CheckCode = CheckCodeText(first, second);
  TDateTime issued = r.BcdDateTime();
  if (!r.Ok()) return -3;
  out.InvDateTime = issued;
  out.InvCode = r.Hex(10);
  std::string invNo = r.NumberText(4);
  if (!r.Ok()) return -3;
  out.InvNo = invNo;
  return 0;
}

bool BuildVoidBlankPayload(std::string_view invNo, std::string_view op, std::string& payloadHex) {
  std::string number;
  if (!base::text::IsAllDigits(invNo) || !NumberField(invNo, 4, number)) return false;
  payloadHex = number + WholeTextField(op, 10);
  return true;
}

int DecodeVoidBlankAnswer(std::string_view dataHex, std::string& checkCode, TDateTime& voidTime) {
  AnswerReader r(dataHex);
  uint64_t first = r.Number(4);
  uint64_t second = r.Number(4);
  TDateTime when = r.BcdDateTime();
  if (!r.Ok()) return -3;
  checkCode = CheckCodeText(first, second);
  voidTime = when;
  return 0;
}

bool BuildCodeNumberPayload(std::string_view invCode, std::string_view invNo, std::string& payloadHex) {
  std::string code, number;
  if (!base::text::IsAllDigits(invNo) || !NumberField(invNo, 4, number) || !CodeField(invCode, code)) return false;
  payloadHex = code + number;
  return true;
}

int DecodeVoidList(std::string_view dataHex, TInvDatas& data) {
  AnswerReader r(dataHex);
  uint64_t count = r.Number(2);
  // Fewer entries than the count fail on the first one missing; bytes behind
  // the last one are not read.
  if (!r.Ok()) return -3;
  data.Count = static_cast<int32_t>(count);
  data.Items.assign(static_cast<size_t>(count), TInvPrtData{});
  for (TInvPrtData& item : data.Items) {
    item.InvCode = r.Hex(10);
    item.InvNo = r.NumberText(4);
    item.InvDateTime = r.BcdDateTime();
    if (!r.Ok()) return -3;
  }
  return 0;
}

}  // namespace k7cmd
