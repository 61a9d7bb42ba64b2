#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/Database.h"
#include "data/PrintLayoutStore.h"

namespace desk {

class TDm_Tax;

// What went wrong with a print, for the caller to show (PrintResultText).
enum class PrintResult {
  Ok,
  NoLayout,           // no PrintInfo row for the trade type
  NoStagedInvoice,    // TempInvoice holds no row
  UnknownField,       // a line item names no column of TempInvoice_Dtl
  DataError,          // the layout or the staged rows could not be read
  NoPrinterDriver,    // the printer takes no page settings
  NoPrinter,          // no printer, or it refused the document
  RollPrinterFailed,  // the roll printer could not be opened, set up or written
  BadPortConfig,      // the serial configuration does not start with a digit
};

// The message of a result in GBK; empty for Ok.
std::string PrintResultText(PrintResult result);

// The staged invoice every print path prints: the one TempInvoice row and its
// lines in item order. Amount columns hold whole fen.
struct StagedInvoice {
  db::RowSet head;   // one row
  db::RowSet lines;  // the lines of that row, by Item_NO
};

// Reads the staged invoice. Ok, NoStagedInvoice or DataError.
PrintResult ReadStagedInvoice(TDm_Tax& dm, StagedInvoice& invoice);

// --- Formats of the page printer.

// An amount in fen in one of the money formats, right-aligned in `width`
// bytes: 0 plain "1234.50", 1 one digit per pre-printed box ("0 1 2 ..."
// filled with zeros to `moneyNum` digits), 2 led by the yuan sign, 3 followed
// by "元"; any other format gives blanks. A negative amount carries its sign
// right before its digits in every format.
std::string FormatPrintMoney(int format, int width, int64_t amountFen, int moneyNum);

// A stored date ("yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss") in one of the date
// formats: 0 "YYYY/MM/DD", 1 the parts each followed by `dateStringNum`
// blanks, 2 with 年月日, 3 "YYYY/MM/DD HH:MM". Empty for another format or a
// text that is no date.
std::string FormatPrintDate(int format, std::string_view isoDate, int dateStringNum);

// The first `width` bytes of a GBK text, one fewer when the cut would split a
// double-byte character; a width of 0 or less keeps the text whole.
std::string CutToWidth(std::string_view textGbk, int width);

// A left-aligned value fitted into its field: the lines it prints on and the
// size they print at. A value within `widthBytes` (or a width of 0 or less)
// is one line at `fontSize`. A longer one keeps every byte: it is split into
// lines of whole characters and set smaller, at the largest size at which
// each line stays within the field's width (a byte is as wide as the field's
// own size makes it) and the lines stack within `bandMm` of height (one line
// at least). Never below kSmallestPrintPoints, nor above the item's own size
// when the print setup set it smaller: what does not fit at that size is cut
// at the end, and `isWhole` says so.
struct FittedText {
  double fontSize = 10;
  std::vector<std::string> lines;  // GBK
  bool isWhole = true;             // the lines hold every byte of the value
};
constexpr double kSmallestPrintPoints = 4;
// The height one printed line takes, in millimetres per point of its size.
constexpr double kPrintLineMmPerPoint = 25.4 / 72 * 1.25;
FittedText FitToField(std::string_view textGbk, int widthBytes, double fontSize, double bandMm);

// --- The page layout as data.

// One item's value as the page prints it: a left-aligned value, the blanks
// after it dropped, through FitToField within its band (a line item the
// row's height `rowHeightMm` when there is one, a header item its own
// line's); a right-aligned value on one line at the item's size.
FittedText FitItemValue(const PrintItemRow& row, int rowHeightMm, std::string value);

// The printed items of a trade type's stored layout, for fitting values to
// them without an invoice (the previews).
struct PaperItems {
  int rowHeightMm = 0;
  std::vector<PrintItemRow> header;
  std::vector<PrintItemRow> lines;
  // The printed item of `field`, a header item or a line item; nullptr when
  // the layout prints none.
  const PrintItemRow* Find(std::string_view field) const;
};
// Ok, NoLayout or DataError; `items` is empty unless Ok.
PrintResult ReadPaperItems(TDm_Tax& dm, int tradeType, PaperItems& items);

// One text on the page, placed in millimetres from the paper's top-left
// corner (the page shift already applied; it may be negative).
struct PrintedText {
  std::string field;  // the item's FieldName (GBK)
  double xMm = 0;
  double yMm = 0;
  double fontSize = 10;  // points; smaller than the item's own where its value is fitted
  std::string text;      // GBK
};

struct PageLayout {
  double pageLengthMm = 0;
  double pageWidthMm = 0;
  std::vector<PrintedText> texts;
};

// What the layout reads beside the tables.
struct PageJobOptions {
  int curTradeType = 0;            // its profile row may fix the decimals of the quantities
  bool isTestInvoiceMode = false;  // fixed-text items print only in test-invoice mode
};

// Lays out the staged invoice with the stored layout of `tradeType`: the
// header items once, the line items once per staged line, each `rowHeight`
// further down. A left-aligned value longer than its item's width prints
// through FitItemValue, whole wherever its band holds it at the smallest
// size: a header item within its own line's height, a line item within the
// row height, one PrintedText per printed line. Ok, NoLayout, NoStagedInvoice, UnknownField or
// DataError; `layout` is complete only on Ok (a failed job prints nothing).
PrintResult LayoutInvoiceItems(TDm_Tax& dm, int tradeType, const PageJobOptions& options, PageLayout& layout);

// The same over an invoice already read.
PrintResult LayoutInvoiceItems(TDm_Tax& dm, int tradeType, const PageJobOptions& options, const StagedInvoice& invoice,
                               PageLayout& layout);

// The paper of the stored layout of `tradeType`. Ok, NoLayout or DataError.
PrintResult ReadLayoutPaper(TDm_Tax& dm, int tradeType, double& pageLengthMm, double& pageWidthMm);

// A paper measure in millimetres as the tenths a printer takes, halves to the
// even neighbour (127.25 gives 1272).
int PaperTenthsMm(double mm);

// A page position in millimetres as device pixels: rounded at ten-thousandths
// of a pixel first, so that a measure typed as 20 mm lands where 20 mm lies,
// then to whole pixels (halves to even), less the printer's unprintable offset.
int MmToDevice(double mm, double dpi, int offsetPixels);

}  // namespace desk
