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
