#pragma once

#include <optional>
#include <string>
#include <vector>

namespace desk {

// Where a trade type's invoices are printed.
enum class PrinterRule {
  Roll,          // the roll printer, always
  Page,          // the page printer, always
  FirmwareRule,  // the settings choose up to kLastChoosingFirmware, then the page printer
};

// The invoice family of a trade type: the general invoice on its rolls and
// pages, or one of the families with a paper, an entry form and records of
// their own.
enum class InvoiceFamily {
  None,  // a type the workstation issues no invoice of
  General,
  ExportGoods,
  Purchase,
  MotorVehicle,
  UsedCar,
};

// What an invoice family is to the rooms outside its own folder: every place
// that treats a family differently reads a column of its row here, never the
// family's name. Adding a family is adding a row (and its folder); a row
// names only what differs from these defaults.
struct FamilyRow {
  InvoiceFamily family = InvoiceFamily::None;
  // The workstation issues and voids invoices of the family's trade types.
  bool issuesInvoices = false;
  // --- The records window.
  // Its invoices are listed in a tab of their own, one per trade type.
  bool hasOwnRecordsTab = false;
  // The tab's workbook is its grid as shown; otherwise the invoice list with
  // its lines, told done in a box.
  bool exportsGridAsShown = false;
  // The invoice list's workbook names the seller where the others name the
  // payer.
  bool isPurchaseSheet = false;
  // A double click on the tab's grid reprints the invoice; otherwise only
  // the menu does.
  bool reprintsOnDoubleClick = true;
  // --- The staged and the stored invoice.
  // A filler line ("(以下空白)") closes the item lines when the page has
  // room, its text in the product-number column rather than the item name.
  bool hasFillerLine = true;
  bool isFillerInProductNo = false;
  // The staged row takes the taxpayer as the used-car market and the buyer's
  // details from columns of their own; the stored record keeps the buyer's
  // name, address and telephone apart, and the buyer joins no payer list.
  bool hasUsedCarParties = false;
  // The stored record keeps the vehicle's price without tax and VAT.
  bool storesVehiclePrice = false;
  // The stored record keeps the first line's vehicle numbers in the header.
  bool storesVehicleLine = false;
  // --- The page.
  // The page layout's product-number item is the marks cell.
  bool hasMarksCell = false;
  // The print setup offers the third calculation mode (the amount typed
  // first).
  bool hasThirdCalcMode = false;
  // --- The detail record: the type of its extension block.
  int detailBlockType = 5;
  // --- The preview and the lists.
  // The preview is the family's paper picture (FamilyPreview in the entry
  // room), its data labels on the window's colour rather than the paper's.
  bool hasFamilyPreview = false;
  bool isPreviewOnWindowColour = false;
  // The common information lists: the vehicles' origins; the used-car
  // offices and dealers, the buyers as buyers and sellers. The payer list
  // names the party who is paid.
  bool hasOriginList = false;
  bool hasUsedCarLists = false;
  bool isPayeeList = false;
  // A catalogue file's item name may be as long as a vehicle's.
  bool hasWideItemNames = false;
};

// The row of `family`; every family has one.
const FamilyRow& FamilyRowOf(InvoiceFamily family);
// The row of the family of `tradeType` (the row of None for a type the
// workstation does not know).
const FamilyRow& FamilyRowOfType(int tradeType);

// What the workstation knows of one trade type: every place that lays out,
// stages, prints or sets up an invoice reads this row instead of keeping its
// own list of numbers. Adding a trade type is adding a row.
struct TradeTypeProfile {
  int tradeType;
  // Item lines of the layout and the digits of a product number; nullopt
  // for the types whose reading leaves the previous values in place.
  std::optional<int> lineCount;
  std::optional<int> productNoWidth;
  PrinterRule printer;
  // The session's roll layout kind for a roll type (RollPaperKind).
  int rollPaperKind;
  // The print setup's paper choice for a roll type. It differs from
  // rollPaperKind for trade type 14: the setup offers no 57 mm variable roll
  // of its own and shows that paper as the variable roll choice.
  int setupPaperChoice;
  // The 57 mm roll layout rather than the 76 mm one.
  bool isNarrowRoll;
  // The invoice row carries the origin, destination, freight, currency,
  // contract, date and trade-mode columns.
  bool hasExtendedPart;
  // The print setup offers the page layout and item pages instead of the
  // roll printer page.
  bool hasPageSetup;
  // The page layout always prints price, quantity, amount and unit: the
  // print setup switches those items back on.
  bool forcesLineItems;
  // The entry form's usable item lines and remark lines; 0 for all of them.
  // The small page of trade type 13 has room for three items and one remark.
  int entryLines;
  int entryRemarks;
  // The entry form the invoice commands open for this trade type; nullptr
  // where the workstation has none (the operator is asked to set the type).
  const char* entryForm;
  InvoiceFamily family;
  // The trade's name (UTF-8) that taking a roll of this type into use puts
  // before its success message; nullptr for the general trades.
  const char* tradeNameUtf8;
  // The kind of invoice (UTF-8) the verification lists name the rolls of this
  // type by; the backup sheet's text where the backup sheet's differs
  // (nullptr: the same). Empty for a type without invoices of its own.
  const char* verifyKindUtf8;
  const char* backupSheetKindUtf8;
  // The small page (191 mm × 112 mm): its paper text and the layout items
  // only it has.
  bool isSmallPage;
  // The page print shows every item quantity with this many decimals; 0 for
  // the usual quantity text.
  int quantityDecimals;
};

// The last collector firmware (the first four characters of its version as
// a number) on which trade type 3 still lets the settings choose the printer.
constexpr int kLastChoosingFirmware = 523;

// The row of `tradeType`; nullptr for a type the workstation does not know.
const TradeTypeProfile* FindTradeTypeProfile(int tradeType);

// The row of `tradeType`, or the row of an unknown type: page printer, no
// extended part, layout values left as they are.
const TradeTypeProfile& TradeTypeProfileOf(int tradeType);

// The family has a paper, an entry form and a records tab of its own (not
// the general invoice, and a type the workstation issues invoices of).
bool HasOwnFamily(InvoiceFamily family);
// The trade types of the families with their own records tab, ascending.
const std::vector<int>& OwnFamilyTradeTypes();

// The firmware number of a collector version text: its first four
// characters as a decimal number, -1 when they are not all digits.
int FirmwareNumber(const std::string& collectorVersion);

// Whether the settings file chooses the printer kind of `tradeType` on a
// collector with this version text (trade type 3 up to kLastChoosingFirmware;
// an unreadable version counts as an old collector).
bool IsPrinterKindFromSettings(int tradeType, const std::string& collectorVersion);

}  // namespace desk
