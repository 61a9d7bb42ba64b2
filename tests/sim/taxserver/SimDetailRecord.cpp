/*
 * Converts invoice records between bytes and structures: detail and state records are decoded,
 * downloads are encoded. Both decoders walk a buffer record by record, append to the caller's
 * vector and stop at the first bad record with a message in error. The detail decoder and
 * EncodeDownload share the extension table in SimExtLayout. Their record layouts differ otherwise,
 * so a download can't be fed back to DecodeDetailRecords.
 */
#include "SimDetailRecord.h"

#include <cstdio>

#include "SimBytes.h"

namespace k7sim {

namespace {

constexpr uint8_t kMarker = 0xAA;
// 4 + 1 + 4 + 4 + 8 + 4 + 10 + 200 + 10 bytes of fields, then the line count (1), extension type
// (1) and extension size (2).
constexpr size_t kHeadBytes = 249;
constexpr size_t kLineBytes = 93;
constexpr size_t kStateBytes = 23;

// Only blanks count as padding here; zero bytes at the end are kept.
std::string DropTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

// digits is a minimum width: 10 in four digits is 000A, but 256 in two digits comes out as 100 and
// would shift all that follows. Values must fit their field.
std::string HexNumber(uint64_t value, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(value));
  return buf;
}

// `text` filled up with blanks to `width` bytes, or its first `width` bytes.
std::string Fill(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// Tested on the raw byte before it is cast to SimExtType; 1 is refused.
bool KnownType(uint8_t t) { return t == 0 || (t >= 2 && t <= 5); }

}  // namespace

// Each size must equal the sum of the widths in SimExtLayout, as 2 + 20 + 10 + 80 = 112 does for
// Other. The decoder checks this size but reads by the table, so a mismatch would move the start
// of the lines.
uint16_t SimExtBytes(SimExtType type) {
  switch (type) {
    case SimExtType::TradeType7:
      return 700;
    case SimExtType::TradeType6:
      return 422;
    case SimExtType::TradeType4:
      return 356;
    case SimExtType::Other:
      return 112;
    case SimExtType::Void:
      break;
  }
  return 0;
}

// Order matters as much as width, since fields are read and written in table order. The tables are
// static, so the returned reference stays valid.
const std::vector<std::pair<std::string, uint16_t>>& SimExtLayout(SimExtType type) {
  static const std::vector<std::pair<std::string, uint16_t>> kNone;
  static const std::vector<std::pair<std::string, uint16_t>> kType4 = {
      {"FromAddr", 60}, {"ToAddr", 40},   {"YBF", 8},   {"BZ", 8},          {"HTNo", 20},  {"RQ", 10},
      {"MYFS", 20},     {"UserName", 10}, {"Memo", 80}, {"CustomerID", 20}, {"Marks", 80},
  };
  static const std::vector<std::pair<std::string, uint16_t>> kType6 = {
      {"Customer", 200}, {"CustomerID", 20}, {"ToAddr", 20},   {"FromAddr", 30},  {"HTNo", 20},
      {"MYFS", 20},      {"String10", 20},   {"String9", 20},  {"ProductNo", 20}, {"DtlString2", 20},
      {"BZ", 10},        {"YBF", 8},         {"ItemUnit", 10}, {"ItemCode", 4},
  };
  static const std::vector<std::pair<std::string, uint16_t>> kType7 = {
      {"Customer", 120}, {"CustomerID", 20}, {"ToAddr", 40},    {"FromAddr", 60}, {"String10", 20},
      {"MYFS", 20},      {"ItemName", 20},   {"ProductNo", 20}, {"ItemUnit", 20}, {"DtlString2", 30},
      {"HTNo", 20},      {"String9", 20},    {"Memo1", 80},     {"Memo2", 210},
  };
  static const std::vector<std::pair<std::string, uint16_t>> kOther = {
      {"TradeType", 2}, {"CustomerID", 20}, {"UserName", 10}, {"Memo", 80}};
  switch (type) {
    case SimExtType::TradeType7:
      return kType7;
    case SimExtType::TradeType6:
      return kType6;
    case SimExtType::TradeType4:
      return kType4;
    case SimExtType::Other:
      return kOther;
    case SimExtType::Void:
      break;
  }
  return kNone;
}

// An absent field and a blank one both give an empty text, which EncodeDownload then writes as
// blanks.
std::string SimDetailInvoice::Ext(std::string_view name) const {
  for (const auto& field : ext) {
    if (field.name == name) return field.text;
  }
  return {};
}

// Empty input succeeds, and records decoded before a failure stay in out. Messages number records
// from out.size() + 1, so the number matches the position in the data only if out was empty at the
// call.
bool DecodeDetailRecords(std::string_view bytes, std::vector<SimDetailInvoice>& out, std::string& error) {
  Cursor frames(bytes);
  while (frames.Left() > 0) {
    const std::string where = "record " + std::to_string(out.size() + 1) + ": ";
    if (static_cast<uint8_t>(frames.Take(1)[0]) != kMarker) {
      error = where + "no 0xAA in front";
      return false;
    }
    const size_t length = frames.Num(2);
    const std::string record = frames.Take(length);
    const std::string check = frames.Take(1);
    // The length may claim more than is left, so this test comes before check[0] is used.
    if (!frames.Ok()) {
      error = where + "runs past the end of the data";
      return false;
    }
    uint8_t x = 0;
    for (char c : record) x ^= static_cast<uint8_t>(c);
    if (x != static_cast<uint8_t>(check[0])) {
      error =
          where + "XOR byte " + HexNumber(static_cast<uint8_t>(check[0]), 2) + ", the record gives " + HexNumber(x, 2);
      return false;
    }
    if (record.size() < kHeadBytes) {
      error = where + "shorter than its head";
      return false;
    }
    Cursor c(record);
    SimDetailInvoice inv;
    inv.packedTime = static_cast<uint32_t>(c.Num(4));
    inv.kind = static_cast<uint8_t>(c.Num(1));
    inv.invNo = static_cast<uint32_t>(c.Num(4));
    inv.moneyFen = static_cast<uint32_t>(c.Num(4));
    inv.checkCode = c.Take(8);
    inv.oldInvNo = static_cast<uint32_t>(c.Num(4));
    inv.invCode = Hex(c.Take(10));
    inv.payer = DropTrailingBlanks(c.Take(200));
    inv.drawer = DropTrailingBlanks(c.Take(10));
    const size_t lineCount = c.Num(1);
    const auto t = static_cast<uint8_t>(c.Num(1));
    const size_t extBytes = c.Num(2);
    if (!KnownType(t)) {
      error = where + "unknown extension type " + std::to_string(t);
      return false;
    }
    inv.extType = static_cast<SimExtType>(t);
    if (extBytes != SimExtBytes(inv.extType)) {
      error = where + "extension of " + std::to_string(extBytes) + " bytes for type " + std::to_string(t);
      return false;
    }
    // Makes sure the lines fill the record exactly before they are read: TradeType4 with two lines
    // needs 249 + 356 + 2 * 93 = 791 bytes.
    if (length != kHeadBytes + extBytes + kLineBytes * lineCount) {
      error = where + "length " + std::to_string(length) + " disagrees with " + std::to_string(lineCount) + " lines";
      return false;
    }
    for (const auto& [name, width] : SimExtLayout(inv.extType)) {
      inv.ext.push_back({name, DropTrailingBlanks(c.Take(width))});
    }
    for (size_t i = 0; i < lineCount; ++i) {
      SimDetailLine line;
      line.itemName = DropTrailingBlanks(c.Take(80));
      line.numDec = static_cast<uint8_t>(c.Num(1));
      line.itemNum = static_cast<uint32_t>(c.Num(3));
      line.itemPrice = static_cast<uint32_t>(c.Num(4));
      line.itemMoney = static_cast<uint32_t>(c.Num(4));
      line.taxItemIndex = static_cast<uint8_t>(c.Num(1));
      inv.lines.push_back(line);
    }
    out.push_back(std::move(inv));
  }
  return true;
}

// State records carry no length or XOR byte. Each is 1 + 10 + 4 + 7 + 1 = 23 bytes, so a record is
// judged by its size, the 0xAA in front and the zero at its end, and joins out only after all
// three hold.
bool DecodeStateRecords(std::string_view bytes, std::vector<SimStateRecord>& out, std::string& error) {
  Cursor c(bytes);
  while (c.Left() > 0) {
    const std::string where = "state record " + std::to_string(out.size() + 1) + ": ";
    if (c.Left() < kStateBytes) {
      error = where + "cut short";
      return false;
    }
    const std::string marker = c.Take(1);
    SimStateRecord record;
    record.invCode = Hex(c.Take(10));
    record.invNo = static_cast<uint32_t>(c.Num(4));
    record.dateTime = Hex(c.Take(7));
    const std::string closing = c.Take(1);
    if (!c.Ok() || static_cast<uint8_t>(marker[0]) != kMarker || closing[0] != '\0') {
      error = where + "marker bytes wrong";
      return false;
    }
    out.push_back(std::move(record));
  }
  return true;
}

// Numbers become hex digits, names stay as blank-filled bytes, and lengths count characters. A
// TradeType4 record with one line has 298 + 712 + 106 = 1116 of them, written as 045C. No XOR byte
// follows.
std::string EncodeDownload(const std::vector<SimDetailInvoice>& invoices) {
  std::string data(48, '0');
  data += HexNumber(invoices.size(), 8);
  for (const auto& inv : invoices) {
    const uint32_t p = inv.packedTime;
    char date[16];
    // Year, month and day are the top 12 bits, the next 4 and the next 5: 0x7DA58800 gives
    // 20100517. The low 11 bits are not sent.
    std::snprintf(date, sizeof date, "%04u%02u%02u", p >> 20, (p >> 16) & 0xF, (p >> 11) & 0x1F);
    // Filled to 8 bytes so that both halves exist; substr(4, 4) throws on a text shorter than 4.
    const std::string check = Fill(inv.checkCode, 8);
    std::string record = date;
    record += HexNumber(inv.kind, 2) + HexNumber(inv.invNo, 8) + HexNumber(inv.moneyFen, 8);
    record += HexNumber(Number(check.substr(0, 4)), 8) + HexNumber(Number(check.substr(4, 4)), 8);
    record += HexNumber(inv.oldInvNo, 8) + Fill(inv.invCode, 20) + Fill(inv.payer, 200) + Fill(inv.drawer, 20);
    std::string ext;
    // Hex doubles each field, so 356 bytes become 712 digits and the size is written as 02C8.
    // Blanks dropped in decoding come back as 20.
    for (const auto& [name, width] : SimExtLayout(inv.extType)) ext += Hex(Fill(inv.Ext(name), width));
    record += HexNumber(static_cast<uint8_t>(inv.extType), 2) + HexNumber(ext.size(), 4) + ext;
    record += HexNumber(inv.lines.size(), 2);
    for (const auto& line : inv.lines) {
      record += Fill(line.itemName, 80) + HexNumber(line.numDec, 2) + HexNumber(line.itemNum, 6) +
                HexNumber(line.itemPrice, 8) + HexNumber(line.itemMoney, 8) + HexNumber(line.taxItemIndex, 2);
    }
    data += "AA" + HexNumber(record.size(), 4) + record;
  }
  return data;
}

}  // namespace k7sim
