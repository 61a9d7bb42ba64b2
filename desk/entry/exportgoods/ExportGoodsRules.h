#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/ExportMarks.h"
#include "data/CurrencyStore.h"
#include "entry/InvoiceLines.h"
#include "issue/IssueSequence.h"

// The field rules of the export-goods invoice (trade type 4): freight and
// insurance, marks and numbers, the amount-first calculation modes and the
// export fields of the record sent to the collector.
namespace desk {

// --- Freight and insurance (edYBF).

enum class FreightCheck { Ok, Empty, NotNumber, TooLarge };

// The typed amount in fen with its sign dropped, bounded by the collector's
// 4-byte signed field. A lone point or any text that is no number is refused.
FreightCheck FreightFen(const std::string& text, int64_t& fen);
// The box for a refused freight text; empty for Ok.
std::string FreightRefusalText(FreightCheck check);
// Leaving the edit: the number with two decimals, a text that is no number
// left as it is (the issue checks refuse it then).
std::string FreightExitText(const std::string& text);

// --- The currency box (cbBZ), filled from BZInfo.

struct CurrencyChoices {
  std::vector<std::string> entries;  // "code|name", GBK
  std::vector<std::string> codes;    // CurrencyCodeList: the code of each entry
  int selected = -1;                 // the default currency's entry, -1 none
};
// One entry per row in table order; the default currency selected when the
// list has it.
CurrencyChoices BuildCurrencyChoices(const std::vector<CurrencyRow>& rows);
// The entry whose code equals the trimmed code, -1 when the list has none
// (a red-letter copy whose currency was removed selects nothing).
int CurrencyEntryOf(const CurrencyChoices& choices, const std::string& code);

// --- The export fields of the record.

struct ExportHeader {
  std::string FromAddr;              // port of loading, GBK
  std::string ToAddr;                // destination
  std::string HTNo;                  // contract number
  std::string MYFS;                  // terms of trade
  std::string Currency;              // the selected currency code
  std::string Freight;               // edYBF as typed
  int Year = 0, Month = 0, Day = 0;  // edRQ
};

// The export header's checks before an invoice is issued, in the order they
// are told (currency, port of loading, destination, contract, terms of trade,
// freight), each naming the control to correct. `currencyIndex` is the
// selected entry of the currency box, -1 none.
std::vector<IssueCheck> ExportGoodsChecks(const ExportHeader& header, int currencyIndex);

// Fills FromAddr, ToAddr, YBF, BZ, HTNo, RQ and MYFS of `record`, each cut to
// its field. Empty when filled, else the refusal to show (nothing changed).
std::string FillExportFields(const ExportHeader& header, TrecordIn& record);

// --- The staged row's print fields.

struct ExportPrintFields {
  std::string String1, String2;  // the importer: 40 bytes, then 50 more
  std::string String4, String5;  // the taxpayer's name: 35 bytes, then 60 more
  std::string String3, String8;  // the quantity and price captions
};
// Texts cut only between whole characters (a head takes one byte more
// rather than split one); the captions follow the swapped columns.
ExportPrintFields ExportPrint(const std::string& customer, const std::string& compName, bool isSwapped);
// The staged row's columns of the export paper for the payer as the record
// carries it: trimmed, up to a "##", as the staged row keeps the importer.
StagedColumns ExportPrintColumns(const std::string& recordCustomer, const std::string& compName, bool isSwapped);

}  // namespace desk
