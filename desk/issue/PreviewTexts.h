#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "K7K8Link.h"
#include "data/StagedInvoiceStore.h"

// The texts the general-invoice preview shows and the print fields it leaves
// in the staged invoice, without Qt: number formats, the two-line split of
// the payer and taxpayer names and the title; data/StagedInvoiceStore.h
// writes them into the staged row.
// Texts are GBK; byte counts are GBK bytes.
namespace desk {

// Rounded half away from zero, always two (eight) digits after the point.
std::string FixedTwo(double value);
std::string FixedEight(double value);
// Up to 15 significant digits in plain notation, without trailing zeros or a
// trailing point ("10", "2.125", "-0.5").
std::string GeneralNumber(double value);

// A record's amount field, whole fen as digits ("1234"), as yuan with two
// decimals ("12.34"); a field that is no number shows 0.00.
std::string RecordFenText(const std::string& fenDigits);
// Its fen, 0 for a field that is no number.
int64_t RecordFen(const std::string& fenDigits);

// The quantity of a line about to be issued: the collector's scaled digits
// read back as the number they stand for, e.g. ("15", "1") gives 1.5.
double RecordQuantity(const std::string& itemNum, const std::string& numDec);
// Its text in the quantity column: tiny values with eight decimals, values
// with two or more decimals as they are, everything else with two decimals
// (1 gives "1.00", 2.125 "2.125", 0.000001 "0.00000100").
std::string RecordQuantityText(double quantity);
// The same column for a staged line, decided on the stored text: a point
// followed by two or more characters shows the number plainly ("1.0000" gives
// "1"), otherwise two decimals.
std::string StagedQuantityText(std::string_view storedText, double quantity);

// Moves the first `count` bytes of `text` into the answer, one byte more when
// the cut would split a double-byte character, so no character is ever cut.
std::string TakeHeadWhole(size_t count, std::string& text);

// A name over two preview lines: 40 bytes, then 55 (each one more where a
// character would be cut); the rest is not shown. Trailing blanks are dropped.
constexpr size_t kFirstNameLineBytes = 40;
constexpr size_t kSecondNameLineBytes = 55;
std::pair<std::string, std::string> SplitNameLines(std::string text);

// The three remark lines of a staged memo, 80 bytes each (81 where a
// character would be cut).
constexpr size_t kRemarkLineBytes = 80;
std::array<std::string, 3> SplitRemarkLines(std::string memo);

// The invoice's title and short title from the region title ("Zelmaro省"
// and the region's office): the title names the region without its office's
// "税务局" and then the bureau, so that no word comes twice; the short title
// drops "省" and keeps at most 12 bytes of the region, or is "Zelmaro省" when
// there is no region. The entry forms and the previews of every stage show
// the same two.
std::string InvoiceTitle(const std::string& regionTitle);
std::string InvoiceShortTitle(const std::string& regionTitle);

// The collector clock as "YYYY/MM/DD".
std::string MacDateText(TDateTime macTime);

// The discount row shown on line 2 when line 1 carries a discount.
struct PreviewDiscountRow {
  std::string rate;    // 1 - discount / line amount, two decimals
  std::string amount;  // the discount in yuan, negative unless red-letter
};
// False when the line has no discount.
bool MakeDiscountRow(const TInvoiceDTL& line, bool isRedLetter, PreviewDiscountRow& row);

// The two column captions: quantity then price, swapped when [Login]
// NumPrice is set (GBK).
std::pair<std::string, std::string> ColumnCaptions(bool isNumPriceSwapped);

PreviewPrintFields MakePreviewPrintFields(const std::string& customer, const std::string& compName,
                                          const std::string& memo, bool isNumPriceSwapped);

}  // namespace desk
