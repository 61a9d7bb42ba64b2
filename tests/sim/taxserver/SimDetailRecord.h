#pragma once

// The simulated tax server's own description of the invoice records it
// receives and sends: the detail records of an upload (0x47), the state
// records of the void data (0x69) and the characters of a detail download
// (0x71). Written from the record tables alone, never from the
// workstation's builder, so a layout mistake on either side shows as a
// field that does not come back.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace k7sim {

// The extension block's type byte.
enum class SimExtType : uint8_t {
  Void = 0,        // no block
  TradeType7 = 2,  // 700 bytes
  TradeType6 = 3,  // 422 bytes
  TradeType4 = 4,  // 356 bytes
  Other = 5,       // 112 bytes
};

// The block's length in bytes for a type; 0 for a type with no block.
uint16_t SimExtBytes(SimExtType type);

// One named field of the extension block: its bytes with the trailing
// blanks of the padding removed.
struct SimExtField {
  std::string name;
  std::string text;
};

// One 93-byte item line.
struct SimDetailLine {
  std::string itemName;  // 80 bytes, trailing blanks removed
  uint8_t numDec = 0;
  uint32_t itemNum = 0;  // 3 bytes on the wire
  uint32_t itemPrice = 0;
  uint32_t itemMoney = 0;
  uint8_t taxItemIndex = 0;
};

// One invoice's detail record, every field as the record holds it.
struct SimDetailInvoice {
  uint32_t packedTime = 0;  // the collector's packed issue date-time
  uint8_t kind = 1;         // 1 normal, 2 red-letter, 3 void
  uint32_t invNo = 0;
  uint32_t moneyFen = 0;
  std::string checkCode;  // 8 bytes
  uint32_t oldInvNo = 0;
  std::string invCode;  // 20 decimal digits (10 bytes on the wire)
  std::string payer;    // 200 bytes, trailing blanks removed
  std::string drawer;   // 10 bytes, trailing blanks removed
  SimExtType extType = SimExtType::Void;
  std::vector<SimExtField> ext;      // in block order; names as the invoice's own fields
  std::vector<SimDetailLine> lines;  // in record order: the invoice's last line first

  // The named extension field's text; empty when the block has no such field.
  std::string Ext(std::string_view name) const;
};

// The names and byte widths of a type's extension fields, in block order.
// Fields taken from the invoice's first line carry the line field's name
// ("ProductNo", "ItemUnit", ...); the two halves of the long remark of
// trade type 7 are "Memo1" and "Memo2"; the shipping marks "Marks".
const std::vector<std::pair<std::string, uint16_t>>& SimExtLayout(SimExtType type);

// Parses the framed records that follow the count in a 0x47 payload (0xAA,
// the 2-byte length, the record, its XOR byte), to the end of `bytes`.
// False with `error` for a missing 0xAA, a length that runs past the end or
// disagrees with the record's extension type and line count, an unknown
// extension type or a wrong XOR byte; `out` then holds the records decoded
// whole.
bool DecodeDetailRecords(std::string_view bytes, std::vector<SimDetailInvoice>& out, std::string& error);

// One 0x69 record: an invoice's code, number and date-time.
struct SimStateRecord {
  std::string invCode;  // 20 decimal digits
  uint32_t invNo = 0;
  std::string dateTime;  // 14 digits yyyymmddhhmmss
};

// Parses the per-invoice records that follow the count in a 0x69 payload
// (0xAA, code 10 bytes, number 4 bytes, date-time 7 bytes, 0x00), to the end
// of `bytes`. False with `error` for a record cut short or a wrong marker
// byte; `out` then holds the records decoded whole.
bool DecodeStateRecords(std::string_view bytes, std::vector<SimStateRecord>& out, std::string& error);

// The data of an accepted 0x71 answer (what follows its first 12
// characters) holding `invoices`: 48 filler characters, the count as 8 hex
// digits, then per invoice "AA", the record's length in characters (4 hex
// digits) and the record as characters. Lines go out in the order given
// (record order); the issue date comes from the packed time.
std::string EncodeDownload(const std::vector<SimDetailInvoice>& invoices);

}  // namespace k7sim
