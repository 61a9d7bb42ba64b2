#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "K7K8Link.h"

// Invoice detail records: the binary record of one issued invoice that the
// detail upload (0x47) carries, and the records of a detail download (0x71).
namespace desk {

// The name of a tax item by the card's index as Tax_Item keeps it ("0A" for
// a line's 10), from Tax_Item; empty when there is no such row.
using TaxItemNameLookup = std::function<std::optional<std::string>(const std::string& index)>;

// Receives one send-log line (GBK).
using DetailLogLine = std::function<void(const std::string& line)>;

// Builds the framed record of `invoice` as hex text: 0xAA, the record's
// length, the record, its XOR byte. Every number and raw field is checked
// against its width first; false with `error` naming the invoice's code and
// number when one does not fit, and then nothing is framed, filled in or
// logged. Otherwise blank item names are filled in (from the tax item, or
// from the line before with the same product number), in `invoice` itself,
// with a send-log line for each line after the first.
// The extension block a record carries: the one of its trade type (or none
// for a void invoice), or none at all (the backup verification's upload).
enum class DetailExtension { ByTradeType, None };

bool BuildDetailFrame(TInvPrtData& invoice, const TaxItemNameLookup& itemNames, const DetailLogLine& log,
                      std::string& frameHex, std::string& error,
                      DetailExtension extension = DetailExtension::ByTradeType);

// Parses the data of an accepted 0x71 answer into invoices with their lines.
// `curTradeType` is the trade type of a record whose extension type names
// none. False with `error` when the data does not parse: a count, length or
// number that is not hex, a record length that disagrees with its extension
// and lines, an extension length that is not its type's, a count that
// disagrees with the invoices present, a date that does not exist; `list` is
// then untouched. On success `list` holds exactly the downloaded invoices.
// Builds the framed record of `invoice` for the collection server: 0xAA, the
// record's length, the record (a 278-byte head and 113 bytes a line, the
// last line first), its XOR byte. The length and the XOR cover exactly the
// bytes sent. `sendDay` is the sending day as "yyyymmdd". Fields are checked
// as for BuildDetailFrame; blank item names are filled in the same way.
bool BuildCJDetailFrame(TInvPrtData& invoice, const TaxItemNameLookup& itemNames, const DetailLogLine& log,
                        const std::string& sendDay, std::string& frameHex, std::string& error);

bool ParseNetData(const std::string& data, uint8_t curTradeType, TInvDatas& list, std::string& error);

}  // namespace desk
