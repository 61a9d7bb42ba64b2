#pragma once

// Issuing and voiding: request builders and answer decoders as pure
// functions over hex text, and the invoice layouts the read-back shares.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "K7K8Link.h"
#include "text/TextRules.h"

namespace k7cmd {

// What the record coders need to know about the collector, as GetTradeType
// last reported it.
struct LinkLayout {
  int tradeType = 0;
  bool extLayout = false;
};
LinkLayout CurrentLayout();

// Trade types whose invoices always carry the extended part.
bool CarriesExtendedPart(int tradeType);
// Whether the records of a collector with this layout hold the extended part.
inline bool HasExtendedPart(const LinkLayout& layout) {
  return layout.extLayout || CarriesExtendedPart(layout.tradeType);
}

// The trade type whose item codes are short texts rather than numbers.
constexpr int kTextItemCodeTradeType = 6;

// ---- one item line, as sent and as read back: 171 bytes ----
enum class LineEncoding { Text, Number, ItemCode };
struct LineSlot {
  std::string TInvoiceDTL::*field;
  size_t widthBytes;
  LineEncoding encoding;
  bool mustBeDigits;  // the issuing commands refuse anything but digits here
};
inline constexpr std::array<LineSlot, 11> kLineLayout{{
    {&TInvoiceDTL::ItemName, 80, LineEncoding::Text, false},
    {&TInvoiceDTL::NumDec, 1, LineEncoding::Number, false},
    {&TInvoiceDTL::ItemNum, 3, LineEncoding::Number, true},
    {&TInvoiceDTL::TaxItemIndex, 1, LineEncoding::Number, true},
    {&TInvoiceDTL::ItemMoney, 4, LineEncoding::Number, true},
    {&TInvoiceDTL::ItemPrice, 4, LineEncoding::Number, true},
    {&TInvoiceDTL::ItemCode, 4, LineEncoding::ItemCode, false},
    {&TInvoiceDTL::ProductNo, 20, LineEncoding::Text, false},
    {&TInvoiceDTL::DtlString2, 30, LineEncoding::Text, false},
    {&TInvoiceDTL::ItemUnit, 20, LineEncoding::Text, false},
    {&TInvoiceDTL::Discount, 4, LineEncoding::Number, false},
}};
constexpr size_t kLineBytes = 171;

// ---- the extended part: 156 bytes ----
enum class ExtEncoding { Text, Amount, Date };
struct ExtSlot {
  size_t widthBytes;
  ExtEncoding encoding;
};
// FromAddr, ToAddr, YBF, BZ, HTNo, RQ, MYFS.
inline constexpr std::array<ExtSlot, 7> kExtLayout{{
    {60, ExtEncoding::Text},
    {40, ExtEncoding::Text},
    {4, ExtEncoding::Amount},
    {8, ExtEncoding::Text},
    {20, ExtEncoding::Text},
    {4, ExtEncoding::Date},
    {20, ExtEncoding::Text},
}};
constexpr size_t kExtBytes = 156;

// The record's fields in the order of kExtLayout.
template <class Record>
std::array<std::string*, 7> ExtFields(Record& r) {
  return {&r.FromAddr, &r.ToAddr, &r.YBF, &r.BZ, &r.HTNo, &r.RQ, &r.MYFS};
}
template <class Record>
std::array<const std::string*, 7> ExtFields(const Record& r) {
  return {&r.FromAddr, &r.ToAddr, &r.YBF, &r.BZ, &r.HTNo, &r.RQ, &r.MYFS};
}

enum class IssueKind { Ordinary, RedLetter };

// The payload of WriteRecord (Ordinary) or RetreatRegistry (RedLetter).
// 0, or -7 when the record cannot form a request. `today` stands in for RQ
// when the extended part goes only because the collector asks for it.
int BuildIssuePayload(const TrecordIn& in, IssueKind kind, const LinkLayout& layout, TDateTime today,
                      std::string& payloadHex);

// The 257-byte answer to an issued invoice. 0, -1 (a text that does not
// decode), -3 (wrong length, a number or date-time that does not convert).
int DecodeRecordOut(std::string_view dataHex, TrecordOut& out);

// The tax-control code: two 32-bit halves, each as ten decimal digits.
std::string CheckCodeText(uint64_t first, uint64_t second);

// An invoice code as its 20 BCD digits, led by "0"; false for anything but
// digits or more than 20 of them.
bool CodeField(std::string_view code, std::string& hex);

// InvalidRegistry's payload; false when InvNo is not all digits or too large.
bool BuildVoidBlankPayload(std::string_view invNo, std::string_view op, std::string& payloadHex);
// Its 15-byte answer. 0 or -3.
int DecodeVoidBlankAnswer(std::string_view dataHex, std::string& checkCode, TDateTime& voidTime);

// InvalidRegistryByWrited's and SetInvalidRegistry's payload.
bool BuildCodeNumberPayload(std::string_view invCode, std::string_view invNo, std::string& payloadHex);

// GetInvalidRegistry's answer. 0 or -3.
int DecodeVoidList(std::string_view dataHex, TInvDatas& data);

}  // namespace k7cmd
