#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "K7K8Link.h"

// Invoice detail records: the binary record of one issued invoice that the
// detail upload (0x47) carries, and the records of a detail download (0x71).
namespace desk {

// The name of a tax item by its two-digit index ("01"), from Tax_Item; empty
// when there is no such row.
using TaxItemNameLookup = std::function<std::optional<std::string>(const std::string& index)>;

// Builds the framed record of `invoice` as hex text: 0xAA, the record's
// length, the record, its XOR byte. Blank item names are filled in first
// (from the tax item, or from the line before with the same product number),
// in `invoice` itself, with a send-log line for each line after the first.
// False with `error` naming the invoice's code and number when a field does
// not fit its width (nothing is framed then).
bool BuildDetailFrame(TInvPrtData& invoice, const TaxItemNameLookup& itemNames, std::string& frameHex,
                      std::string& error);

// Parses the data of an accepted 0x71 answer into invoices with their lines.
// `curTradeType` is the trade type of a record whose extension type names
// none. False with `error` when the data does not parse; `list` is then
// untouched.
bool ParseNetData(const std::string& data, uint8_t curTradeType, TInvDatas& list, std::string& error);

}  // namespace desk
