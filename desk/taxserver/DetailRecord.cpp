#include "taxserver/DetailRecord.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "core/CardTaxIndex.h"
#include "core/TradeTypeProfile.h"
#include "time/DateTime.h"
#include "core/Common.h"
#include "text/GbkText.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::text::TakeHeadWithin;

namespace desk {

namespace {

using base::text::TrimBlanks;

constexpr size_t kHeadBytes = 249;
constexpr size_t kLineBytes = 93;
constexpr size_t kCJHeadBytes = 278;
constexpr size_t kCJLineBytes = 113;
constexpr uint64_t kMaxByte = 0xFF;
constexpr uint64_t kMax3Bytes = 0xFFFFFF;
constexpr uint64_t kMax4Bytes = 0xFFFFFFFF;

// --- The extension block: one table per block type. Each slot names the
// invoice field it carries; the same tables drive the upload and the
// download, so the two can never disagree on order or widths.

enum class ExtSlot {
  FromAddr,
  ToAddr,
  YBF,
  BZ,
  HTNo,
  RQ,
  MYFS,
  UserName,
  Memo,
  CustomerID,
  Marks,
  Customer,
  String9,
  String10,
  TradeType,
  MemoHead,
  MemoTail,
  Line0ItemName,
  Line0ProductNo,
  Line0DtlString2,
  Line0ItemUnit,
  Line0ItemCode,
};

struct ExtField {
  ExtSlot slot;
  uint16_t widthBytes;
};

const std::vector<ExtField> kExtTradeType4 = {
    {ExtSlot::FromAddr, 60}, {ExtSlot::ToAddr, 40},     {ExtSlot::YBF, 8},    {ExtSlot::BZ, 8},
    {ExtSlot::HTNo, 20},     {ExtSlot::RQ, 10},         {ExtSlot::MYFS, 20},  {ExtSlot::UserName, 10},
    {ExtSlot::Memo, 80},     {ExtSlot::CustomerID, 20}, {ExtSlot::Marks, 80},
};

const std::vector<ExtField> kExtTradeType6 = {
    {ExtSlot::Customer, 200},       {ExtSlot::CustomerID, 20},   {ExtSlot::ToAddr, 20},
    {ExtSlot::FromAddr, 30},        {ExtSlot::HTNo, 20},         {ExtSlot::MYFS, 20},
    {ExtSlot::String10, 20},        {ExtSlot::String9, 20},      {ExtSlot::Line0ProductNo, 20},
    {ExtSlot::Line0DtlString2, 20}, {ExtSlot::BZ, 10},           {ExtSlot::YBF, 8},
    {ExtSlot::Line0ItemUnit, 10},   {ExtSlot::Line0ItemCode, 4},
};

const std::vector<ExtField> kExtTradeType7 = {
    {ExtSlot::Customer, 120},       {ExtSlot::CustomerID, 20},     {ExtSlot::ToAddr, 40},
    {ExtSlot::FromAddr, 60},        {ExtSlot::String10, 20},       {ExtSlot::MYFS, 20},
    {ExtSlot::Line0ItemName, 20},   {ExtSlot::Line0ProductNo, 20}, {ExtSlot::Line0ItemUnit, 20},
    {ExtSlot::Line0DtlString2, 30}, {ExtSlot::HTNo, 20},           {ExtSlot::String9, 20},
    {ExtSlot::MemoHead, 80},        {ExtSlot::MemoTail, 210},
};

const std::vector<ExtField> kExtOther = {
    {ExtSlot::TradeType, 2}, {ExtSlot::CustomerID, 20}, {ExtSlot::UserName, 10}, {ExtSlot::Memo, 80}};

const std::vector<ExtField> kExtNone;

struct ExtKind {
  uint8_t type;
  const std::vector<ExtField>& fields;
};

// The block types by their type byte; a type not listed carries no fields.
ExtKind ExtKindOfType(uint8_t type) {
  switch (type) {
    case 2:
      return {2, kExtTradeType7};
    case 3:
      return {3, kExtTradeType6};
    case 4:
      return {4, kExtTradeType4};
    case 5:
      return {5, kExtOther};
    default:
      return {type, kExtNone};
  }
}

size_t ExtBytes(const std::vector<ExtField>& fields) {
  size_t total = 0;
  for (const auto& field : fields) total += field.widthBytes;
  return total;
}

// The remark of trade type 7 goes out in two parts cut at this byte.
constexpr size_t kMemoHeadBytes = 80;
// The shipping marks: one product number of this width per line.
constexpr size_t kMarkBytes = 20;

// --- Small conversions.

std::string Hex2(uint64_t value) { return base::text::UIntHex(value, 2); }

bool IsHex(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!base::text::IsHexDigit(c)) return false;
  }
  return true;
}

// A decimal text of the invoice (blanks around it allowed) as a value of at
// most `max`.
bool ParseDecimal(std::string_view text, uint64_t max, uint64_t& value) {
  const std::string digits = TrimBlanks(text);
  if (!base::text::IsDigitNumber(digits)) return false;
  value = std::stoull(digits);
  return value <= max;
}

// A hex number of the download as its value.
bool ParseHex(std::string_view text, uint64_t& value) {
  if (!IsHex(text) || text.size() > 16) return false;
  value = std::stoull(std::string(text), nullptr, 16);
  return true;
}

// A text field of `widthBytes` bytes as hex: trimmed, cut to the width
// without splitting a double-byte character, filled up with blanks.
std::string TextFieldHex(std::string_view text, size_t widthBytes) {
  std::string rest = TrimBlanks(text);
  std::string head;
  TakeHeadWithin(static_cast<int>(widthBytes), rest, head);
  head.resize(widthBytes, ' ');
  return base::text::StrToHexN(head, widthBytes);
}

const TInvoiceDTL& FirstLine(const TInvPrtData& invoice) {
  static const TInvoiceDTL kBlank;
  return invoice.Lines.empty() ? kBlank : invoice.Lines.front();
}

// --- Building the upload record.

// The values of an invoice checked against their widths.
struct CheckedInvoice {
  uint64_t kind = 0;
  uint64_t invNo = 0;
  uint64_t moneyFen = 0;
  uint64_t oldInvNo = 0;
  uint64_t lineCount = 0;
  std::string invCodeHex;
  std::string customerBytes;
  uint32_t ybf = 0;  // the amount's 32-bit pattern
  uint64_t tradeType = 0;
  bool isVoid = false;
};

struct CheckedLine {
  uint64_t numDec = 0;
  uint64_t itemNum = 0;
  uint64_t itemPrice = 0;
  uint64_t itemMoney = 0;
  uint64_t taxItemIndex = 0;
};

// False with `what` naming the first field that does not fit.
bool CheckInvoice(const TInvPrtData& inv, CheckedInvoice& out, std::vector<CheckedLine>& lines, std::string& what) {
  auto number = [&](const std::string& text, uint64_t max, uint64_t& value, const char* name) {
    if (ParseDecimal(text, max, value)) return true;
    what = std::string(name) + " \"" + text + "\" is not a number that fits its field";
    return false;
  };
  auto raw = [&](const std::string& hex, size_t digits, const char* name) {
    if (hex.size() == digits && IsHex(hex)) return true;
    what = std::string(name) + " \"" + hex + "\" is not " + std::to_string(digits) + " hex digits";
    return false;
  };
  if (!raw(inv.InvTimeHex, 8, "InvTimeHex") || !number(inv.InvKind, kMaxByte, out.kind, "InvKind") ||
      !number(inv.InvNo, kMax4Bytes, out.invNo, "InvNo") ||
      !number(inv.InvMoney, kMax4Bytes, out.moneyFen, "InvMoney") || !raw(inv.CheckCodeHex, 16, "CheckCodeHex") ||
      !number(inv.OldInvNo, kMax4Bytes, out.oldInvNo, "OldInvNo") || !raw(inv.UserNameHex, 20, "UserNameHex") ||
      !number(inv.LineCount, kMaxByte, out.lineCount, "LineCount")) {
    return false;
  }
  const std::string code = TrimBlanks(inv.InvCode);
  if (!base::text::IsAllDigits(code) || code.size() > 20) {
    what = "InvCode \"" + inv.InvCode + "\" is not a code of up to 20 digits";
    return false;
  }
  out.invCodeHex = base::text::PadStr(code, "0", "L", 20);
  const std::string customerHex = TrimBlanks(inv.CustomerHex);
  if (!customerHex.empty() && !base::text::HexToBytes(customerHex, out.customerBytes)) {
    what = "CustomerHex is not hex";
    return false;
  }
  if (out.lineCount > inv.Lines.size()) {
    what = "LineCount " + inv.LineCount + " names more lines than the invoice has";
    return false;
  }
  out.isVoid = out.kind == 3;
  if (!out.isVoid) {
    if (!number(inv.TradeType, 99, out.tradeType, "TradeType")) return false;
    const std::string ybf = TrimBlanks(inv.YBF);
    long long value = 0;
    if (!ybf.empty() && (!base::text::ParseWholeNumber(ybf, value) || value < INT32_MIN ||
                         value > static_cast<long long>(kMax4Bytes))) {
      what = "YBF \"" + inv.YBF + "\" is not an amount that fits 4 bytes";
      return false;
    }
    out.ybf = static_cast<uint32_t>(value);
  }
  for (size_t i = 0; i < out.lineCount; ++i) {
    const TInvoiceDTL& l = inv.Lines[i];
    CheckedLine c;
    const std::string at = " of line " + std::to_string(i + 1);
    const std::string numDec = "NumDec" + at, itemNum = "ItemNum" + at, itemPrice = "ItemPrice" + at,
                      itemMoney = "ItemMoney" + at, taxIndex = "TaxItemIndex" + at;
    if (!number(l.NumDec, kMaxByte, c.numDec, numDec.c_str()) ||
        !number(l.ItemNum, kMax3Bytes, c.itemNum, itemNum.c_str()) ||
        !number(l.ItemPrice, kMax4Bytes, c.itemPrice, itemPrice.c_str()) ||
        !number(l.ItemMoney, kMax4Bytes, c.itemMoney, itemMoney.c_str()) ||
        !number(l.TaxItemIndex, kMaxByte, c.taxItemIndex, taxIndex.c_str())) {
      return false;
    }
    lines.push_back(c);
  }
  return true;
}

// The shipping marks of trade type 4: each line's product number filled up
// to its width, from the last line to the first.
// Each mark keeps its place of 20 bytes: one longer is cut (never into a
// character), so the marks behind it do not move.
std::string ShippingMarks(const TInvPrtData& inv, size_t lineCount) {
  std::string marks;
  for (size_t i = lineCount; i-- > 0;) {
    std::string rest = base::text::PadStr(inv.Lines[i].ProductNo, " ", "R", static_cast<int>(kMarkBytes));
    std::string mark;
    TakeHeadWithin(static_cast<int>(kMarkBytes), rest, mark);
    mark.resize(kMarkBytes, ' ');
    marks += mark;
  }
  return marks;
}

// The joined marks as their field: cut to the width, never trimmed, so a
// blank mark of the last line keeps the places of the marks after it.
std::string MarksFieldHex(std::string marks, size_t widthBytes) {
  std::string head;
  TakeHeadWithin(static_cast<int>(widthBytes), marks, head);
  head.resize(widthBytes, ' ');
  return base::text::StrToHexN(head, widthBytes);
}

// The text an extension slot carries in the upload.
std::string UploadText(ExtSlot slot, const TInvPrtData& inv, const CheckedInvoice& checked) {
  const TInvoiceDTL& line0 = FirstLine(inv);
  switch (slot) {
    case ExtSlot::FromAddr:
      return inv.FromAddr;
    case ExtSlot::ToAddr:
      return inv.ToAddr;
    case ExtSlot::YBF:
      return base::text::UIntHex(checked.ybf, 8);
    case ExtSlot::BZ:
      return inv.BZ;
    case ExtSlot::HTNo:
      return inv.HTNo;
    case ExtSlot::RQ:
      return inv.RQ;
    case ExtSlot::MYFS:
      return inv.MYFS;
    case ExtSlot::UserName:
      return inv.UserName;
    case ExtSlot::Memo:
      return inv.Memo;
    case ExtSlot::CustomerID:
      return inv.CustomerID;
    case ExtSlot::Marks:
      return ShippingMarks(inv, checked.lineCount);
    case ExtSlot::Customer:
      return inv.Customer;
    case ExtSlot::String9:
      return inv.String9;
    case ExtSlot::String10:
      return inv.String10;
    case ExtSlot::TradeType:
      return base::text::PadStr(std::to_string(checked.tradeType), "0", "L", 2);
    case ExtSlot::MemoHead:
      return inv.Memo.substr(0, kMemoHeadBytes);
    case ExtSlot::MemoTail:
      return inv.Memo.size() > kMemoHeadBytes ? inv.Memo.substr(kMemoHeadBytes) : std::string();
    case ExtSlot::Line0ItemName:
      return line0.ItemName;
    case ExtSlot::Line0ProductNo:
      return line0.ProductNo;
    case ExtSlot::Line0DtlString2:
      return line0.DtlString2;
    case ExtSlot::Line0ItemUnit:
      return line0.ItemUnit;
    case ExtSlot::Line0ItemCode:
      return line0.ItemCode;
  }
  return {};
}

ExtKind UploadExtKind(const CheckedInvoice& checked) {
  if (checked.isVoid) return {0, kExtNone};
  return ExtKindOfType(static_cast<uint8_t>(FamilyRowOfType(static_cast<int>(checked.tradeType)).detailBlockType));
}

// Fills in the blank name of line `i` just before it is written: the tax
// item's name, or the line before's name when both carry the same product
// number.
void FillItemName(TInvPrtData& inv, size_t i, const TaxItemNameLookup& itemNames, const DetailLogLine& log) {
  TInvoiceDTL& line = inv.Lines[i];
  if (!TrimBlanks(line.ItemName).empty()) return;
  // The line carries the index in decimal; the names are kept by the card's
  // spelling.
  const std::string index = CardTextOfNumber(line.TaxItemIndex);
  std::optional<std::string> found = itemNames && !index.empty() ? itemNames(index) : std::nullopt;
  std::string name = found ? *found : base::text::Gbk("空白");
  if (i > 0 && line.ProductNo == inv.Lines[i - 1].ProductNo) name = inv.Lines[i - 1].ItemName;
  if (i > 0 && log) {
    log(base::text::Gbk("票号") + inv.InvNo + base::text::Gbk("第") + std::to_string(i) +
        base::text::Gbk("项商品名称：") + TrimBlanks(name) + base::text::Gbk("名称结束"));
  }
  line.ItemName = name;
}

// --- Parsing the download.

// Reads fields of a record in order; the first failure sticks.
class CharCursor {
 public:
  explicit CharCursor(std::string_view text) : m_text(text) {}

  std::string_view Take(size_t n, const char* what) {
    if (!m_error.empty()) return {};
    if (m_text.size() - m_pos < n) {
      m_error = std::string(what) + " runs past the end of the record";
      return {};
    }
    std::string_view out = m_text.substr(m_pos, n);
    m_pos += n;
    return out;
  }
  uint64_t Hex(size_t n, const char* what) {
    const std::string_view digits = Take(n, what);
    uint64_t value = 0;
    if (m_error.empty() && !ParseHex(digits, value)) {
      m_error = std::string(what) + " \"" + std::string(digits) + "\" is not hex";
    }
    return value;
  }
  void Fail(std::string error) {
    if (m_error.empty()) m_error = std::move(error);
  }
  size_t Pos() const { return m_pos; }
  const std::string& Error() const { return m_error; }

 private:
  std::string_view m_text;
  size_t m_pos = 0;
  std::string m_error;
};

constexpr size_t kSkippedChars = 48;
constexpr size_t kDownloadHeadChars = 296;
constexpr size_t kDownloadLineChars = 106;

std::string Decimal(uint64_t value) { return std::to_string(value); }

// Sets the invoice field of an extension slot from its downloaded text.
// False for a YBF that is not hex.
bool SetFromDownload(ExtSlot slot, const std::string& text, TInvPrtData& inv, std::string& marks) {
  auto line0 = [&]() -> TInvoiceDTL& {
    if (inv.Lines.empty()) inv.Lines.emplace_back();
    return inv.Lines.front();
  };
  switch (slot) {
    case ExtSlot::FromAddr:
      inv.FromAddr = text;
      break;
    case ExtSlot::ToAddr:
      inv.ToAddr = text;
      break;
    case ExtSlot::YBF: {
      uint64_t value = 0;
      if (!ParseHex(text, value) || value > kMax4Bytes) return false;
      // The collector keeps the amount signed; the download gives it back so.
      inv.YBF = std::to_string(static_cast<int32_t>(static_cast<uint32_t>(value)));
      break;
    }
    case ExtSlot::BZ:
      inv.BZ = text;
      break;
    case ExtSlot::HTNo:
      inv.HTNo = text;
      break;
    case ExtSlot::RQ:
      inv.RQ = text;
      break;
    case ExtSlot::MYFS:
      inv.MYFS = text;
      break;
    case ExtSlot::UserName:
      inv.UserName = text;
      break;
    case ExtSlot::Memo:
      inv.Memo = text;
      break;
    case ExtSlot::CustomerID:
      inv.CustomerID = text;
      break;
    case ExtSlot::Marks:
      marks = text;
      break;
    case ExtSlot::Customer:
      inv.Customer = text;
      break;
    case ExtSlot::String9:
      inv.String9 = text;
      break;
    case ExtSlot::String10:
      inv.String10 = text;
      break;
    case ExtSlot::TradeType:
      inv.TradeType = text;
      break;
    case ExtSlot::MemoHead:
      inv.Memo = text;
      inv.Memo.resize(std::max(inv.Memo.size(), kMemoHeadBytes), ' ');
      break;
    case ExtSlot::MemoTail:
      inv.Memo += text;
      break;
    case ExtSlot::Line0ItemName:
      line0().ItemName = text;
      break;
    case ExtSlot::Line0ProductNo:
      line0().ProductNo = text;
      break;
    case ExtSlot::Line0DtlString2:
      line0().DtlString2 = text;
      break;
    case ExtSlot::Line0ItemUnit:
      line0().ItemUnit = text;
      break;
    case ExtSlot::Line0ItemCode:
      line0().ItemCode = text;
      break;
  }
  return true;
}

// One downloaded record of `record.size()` characters.
bool ParseRecord(std::string_view record, uint8_t curTradeType, TInvPrtData& inv, std::string& error) {
  CharCursor c(record);
  const std::string_view date = c.Take(8, "the issue date");
  if (c.Error().empty()) {
    TDateTime value = 0;
    const std::string digits(date);
    if (!base::text::IsAllDigits(digits) ||
        !base::time::EncodeDate(std::stoi(digits.substr(0, 4)), std::stoi(digits.substr(4, 2)),
                                std::stoi(digits.substr(6, 2)), value)) {
      c.Fail("the issue date \"" + digits + "\" is not a date");
    }
    inv.InvDateTime = value;
  }
  inv.InvKind = Decimal(c.Hex(2, "the kind"));
  inv.InvNo = Decimal(c.Hex(8, "the invoice number"));
  inv.InvMoney = Decimal(c.Hex(8, "the amount"));
  const uint64_t checkHigh = c.Hex(8, "the tax-control code");
  const uint64_t checkLow = c.Hex(8, "the tax-control code");
  inv.CheckCode =
      base::text::PadStr(Decimal(checkHigh), "0", "L", 10) + base::text::PadStr(Decimal(checkLow), "0", "L", 10);
  inv.OldInvNo = Decimal(c.Hex(8, "the original invoice number"));
  inv.InvCode = std::string(c.Take(20, "the invoice code"));
  inv.Customer = TrimBlanks(c.Take(200, "the payer name"));
  inv.UserName = TrimBlanks(c.Take(20, "the drawer name"));
  const auto type = static_cast<uint8_t>(c.Hex(2, "the extension type"));
  const uint64_t extChars = c.Hex(4, "the extension length");
  if (!c.Error().empty()) {
    error = c.Error();
    return false;
  }
  const ExtKind kind = ExtKindOfType(type);
  if (!kind.fields.empty() && extChars != 2 * ExtBytes(kind.fields)) {
    error = "an extension of type " + std::to_string(type) + " with " + std::to_string(extChars) +
            " characters instead of " + std::to_string(2 * ExtBytes(kind.fields));
    return false;
  }
  const std::string_view ext = c.Take(extChars, "the extension block");
  const uint64_t lineCount = c.Hex(2, "the line count");
  if (!c.Error().empty()) {
    error = c.Error();
    return false;
  }
  if (record.size() != kDownloadHeadChars + extChars + 2 + kDownloadLineChars * lineCount) {
    error = "a record of " + std::to_string(record.size()) + " characters for " + std::to_string(lineCount) + " lines";
    return false;
  }

  // Trade types 7 and 6 carry fields of the first line in the block: that
  // line exists before the block is read.
  if (type == 2 || type == 3) inv.Lines.resize(1);
  switch (type) {
    case 2:
      inv.TradeType = "7";
      break;
    case 3:
      inv.TradeType = "6";
      break;
    case 4:
      inv.TradeType = "4";
      break;
    case 5:
      break;  // the block's first field
    default:
      inv.TradeType = Decimal(curTradeType);
      break;
  }
  std::string marks;
  size_t at = 0;
  for (const ExtField& field : kind.fields) {
    std::string text;
    const std::string_view hex = ext.substr(at, 2u * field.widthBytes);
    at += 2u * field.widthBytes;
    if (HexToText(hex, text) != 0) {
      error = "an extension field \"" + std::string(hex) + "\" that is not hex";
      return false;
    }
    if (!SetFromDownload(field.slot, text, inv, marks)) {
      error = "a YBF \"" + text + "\" that is not hex";
      return false;
    }
  }

  std::vector<TInvoiceDTL> parsed(lineCount);
  for (uint64_t k = 0; k < lineCount; ++k) {
    TInvoiceDTL& line = parsed[k];
    line.ItemName = std::string(c.Take(80, "a line's item name"));
    line.NumDec = Decimal(c.Hex(2, "a line's decimals"));
    line.ItemNum = Decimal(c.Hex(6, "a line's quantity"));
    line.ItemPrice = Decimal(c.Hex(8, "a line's unit price"));
    line.ItemMoney = Decimal(c.Hex(8, "a line's amount"));
    line.TaxItemIndex = Decimal(c.Hex(2, "a line's tax item"));
    if (k * kMarkBytes < marks.size()) line.ProductNo = marks.substr(k * kMarkBytes, kMarkBytes);
  }
  if (!c.Error().empty()) {
    error = c.Error();
    return false;
  }
  // The record holds the last line first.
  inv.Lines.resize(lineCount);
  for (uint64_t k = 0; k < lineCount; ++k) {
    const TInvoiceDTL& from = parsed[k];
    TInvoiceDTL& to = inv.Lines[lineCount - 1 - k];
    if (!TrimBlanks(from.ItemName).empty()) to.ItemName = from.ItemName;
    if (!TrimBlanks(from.ProductNo).empty()) to.ProductNo = from.ProductNo;
    to.NumDec = from.NumDec;
    to.ItemNum = from.ItemNum;
    to.ItemPrice = from.ItemPrice;
    to.ItemMoney = from.ItemMoney;
    to.TaxItemIndex = from.TaxItemIndex;
  }
  inv.LineCount = Decimal(lineCount);
  return true;
}

// The head of a record, everything before its lines, from the invoice whose
// values fit their fields; false with `error` when a field only this record
// carries does not fit.
using RecordHead =
    std::function<bool(const TInvPrtData&, const CheckedInvoice&, std::string& head, std::string& error)>;

// The one body of both records: the checked invoice's head, its lines last
// line first (each behind `linePrefixHex`, blank item names filled in), and
// the frame around them: 0xAA, the record's length, the record, its XOR byte.
bool BuildFrame(TInvPrtData& invoice, const TaxItemNameLookup& itemNames, const DetailLogLine& log,
                const RecordHead& headOf, const std::string& linePrefixHex, std::string& frameHex, std::string& error) {
  CheckedInvoice checked;
  std::vector<CheckedLine> lines;
  std::string what;
  if (!CheckInvoice(invoice, checked, lines, what)) {
    error = "invoice " + invoice.InvCode + " " + invoice.InvNo + ": " + what;
    return false;
  }
  std::string record;
  if (!headOf(invoice, checked, record, error)) return false;
  for (size_t i = checked.lineCount; i-- > 0;) {
    FillItemName(invoice, i, itemNames, log);
    const CheckedLine& c = lines[i];
    record += linePrefixHex;
    record += TextFieldHex(invoice.Lines[i].ItemName, 80);
    record += Hex2(c.numDec);
    record += base::text::UIntHex(c.itemNum, 6);
    record += base::text::UIntHex(c.itemPrice, 8);
    record += base::text::UIntHex(c.itemMoney, 8);
    record += Hex2(c.taxItemIndex);
  }
  const size_t length = record.size() / 2;
  uint8_t x = 0;
  XorCheckHex(record, static_cast<uint16_t>(length), x);
  frameHex = "AA" + base::text::UInt16Hex(static_cast<uint16_t>(length)) + record + Hex2(x);
  return true;
}

// A decimal code of up to 20 digits as its 20 digits (10 bytes of hex text).
bool DigitsField(const std::string& text, std::string& hex) {
  const std::string digits = TrimBlanks(text);
  if (!base::text::IsAllDigits(digits) || digits.size() > 20) return false;
  hex = base::text::PadStr(digits, "0", "L", 20);
  return true;
}

}  // namespace

bool BuildDetailFrame(TInvPrtData& invoice, const TaxItemNameLookup& itemNames, const DetailLogLine& log,
                      std::string& frameHex, std::string& error, DetailExtension extension) {
  // A 249-byte head, the extension block, 93 bytes a line.
  const auto head = [&](const TInvPrtData& inv, const CheckedInvoice& checked, std::string& record, std::string&) {
    const ExtKind ext = extension == DetailExtension::None ? ExtKindOfType(0) : UploadExtKind(checked);
    const size_t extBytes = ExtBytes(ext.fields);
    const size_t m = checked.lineCount;
    record.reserve(2 * (kHeadBytes + extBytes + kLineBytes * m));
    record += base::text::ToUpperAscii(inv.InvTimeHex);
    record += Hex2(checked.kind);
    record += base::text::UIntHex(checked.invNo, 8);
    record += base::text::UIntHex(checked.moneyFen, 8);
    record += base::text::ToUpperAscii(inv.CheckCodeHex);
    record += base::text::UIntHex(checked.oldInvNo, 8);
    record += checked.invCodeHex;
    record += TextFieldHex(checked.customerBytes, 200);
    record += base::text::ToUpperAscii(inv.UserNameHex);
    record += Hex2(m);
    record += Hex2(ext.type);
    record += base::text::UInt16Hex(static_cast<uint16_t>(extBytes));
    for (const ExtField& field : ext.fields) {
      // Each memo half is a field of its own; the cut at 80 bytes is the
      // record's, rejoined by the reader.
      const std::string text = UploadText(field.slot, inv, checked);
      record +=
          field.slot == ExtSlot::Marks ? MarksFieldHex(text, field.widthBytes) : TextFieldHex(text, field.widthBytes);
    }
    if (ext.type == 4 && log) {
      log(base::text::Gbk("货物出口行业, 麦头及编号 票号") + inv.InvNo + " " + std::to_string(m));
    }
    return true;
  };
  return BuildFrame(invoice, itemNames, log, head, std::string(), frameHex, error);
}

bool BuildCJDetailFrame(TInvPrtData& invoice, const TaxItemNameLookup& itemNames, const DetailLogLine& log,
                        const std::string& sendDay, std::string& frameHex, std::string& error) {
  // A 278-byte head and 113 bytes a line, each line behind 20 zero bytes.
  const auto head = [&](const TInvPrtData& inv, const CheckedInvoice& checked, std::string& record,
                        std::string& headError) {
    std::string checkCodeHex;
    if (!DigitsField(inv.CheckCode, checkCodeHex)) {
      headError = "invoice " + inv.InvCode + " " + inv.InvNo + ": CheckCode \"" + inv.CheckCode +
                  "\" is not a code of up to 20 digits";
      return false;
    }
    if (sendDay.size() != 8 || !base::text::IsAllDigits(sendDay)) {
      headError = "the sending day \"" + sendDay + "\" is not yyyymmdd";
      return false;
    }
    const size_t m = checked.lineCount;
    record.reserve(2 * (kCJHeadBytes + kCJLineBytes * m));
    record += base::text::ToUpperAscii(inv.InvTimeHex);
    record += Hex2(checked.kind);
    record += checked.invCodeHex;
    record += base::text::UIntHex(checked.invNo, 8);
    record += base::text::UIntHex(checked.moneyFen, 8);
    record += checkCodeHex;
    record += std::string(20, '0');
    record += std::string(8, '0');
    record += base::text::UIntHex(checked.oldInvNo, 8);
    record += TextFieldHex(checked.customerBytes, 200);
    record += base::text::ToUpperAscii(inv.UserNameHex);
    record += std::string(18, '0');
    record += sendDay + "000000";
    record += Hex2(m);
    return true;
  };
  return BuildFrame(invoice, itemNames, log, head, base::text::StrToHexN(std::string(20, '0'), 20), frameHex, error);
}

bool ParseNetData(const std::string& data, uint8_t curTradeType, TInvDatas& list, std::string& error) {
  const std::string_view all(data);
  if (all.size() < kSkippedChars + 8) {
    error = "the data holds no invoice count";
    return false;
  }
  uint64_t count = 0;
  if (!ParseHex(all.substr(kSkippedChars, 8), count)) {
    error = "the invoice count \"" + std::string(all.substr(kSkippedChars, 8)) + "\" is not hex";
    return false;
  }
  size_t pos = kSkippedChars + 8;
  std::vector<TInvPrtData> invoices;
  for (uint64_t k = 0; k < count; ++k) {
    const std::string where = "invoice " + std::to_string(k + 1) + " of " + std::to_string(count) + ": ";
    uint64_t length = 0;
    if (all.size() - pos < 6) {
      error = where + "missing; the data ends";
      return false;
    }
    if (!ParseHex(all.substr(pos + 2, 4), length)) {
      error = where + "the record length \"" + std::string(all.substr(pos + 2, 4)) + "\" is not hex";
      return false;
    }
    if (all.size() - pos - 6 < length) {
      error = where + "a record of " + std::to_string(length) + " characters runs past the end of the data";
      return false;
    }
    TInvPrtData inv;
    std::string why;
    if (!ParseRecord(all.substr(pos + 6, length), curTradeType, inv, why)) {
      error = where + why;
      return false;
    }
    invoices.push_back(std::move(inv));
    pos += 6 + length;
  }
  // What follows the last invoice may only be the padding of the cipher.
  if (!TrimBlanks(all.substr(pos)).empty()) {
    error = "the data holds more than its " + std::to_string(count) + " invoices";
    return false;
  }
  list.Count = static_cast<int32_t>(invoices.size());
  list.Items = std::move(invoices);
  return true;
}

}  // namespace desk
