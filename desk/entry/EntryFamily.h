#pragma once

#include <string>

#include "issue/PreviewTexts.h"

// The entry forms of the invoice families share the general form's skeleton,
// lines and issue sequence. What one family does differently is a switch of
// its row here, so the form tests a named switch and never its class.
namespace desk {

// Each row names only what differs from these defaults, which are the
// general form's except where a comment says otherwise.
struct EntryFamily {
  const char* formName = nullptr;  // object name of the entry form
  // Appended to the invoice title in the caption; null: the paper text of
  // the printer and trade type, as the general form shows it.
  const char* captionSuffix = nullptr;
  // Captions beside the taxpayer and the other party (UTF-8).
  const char* taxpayerCaption = nullptr;
  const char* partyCaption = nullptr;
  // The purchase category list (cbSGLB), saved as [Login] SGLB, sent as
  // UserDTLNO and printed as its text.
  bool hasPurchaseCategory = false;
  // The other party's identification number (edNO), sent as String10.
  bool hasPartyId = false;
  // False: the family prints on the page printer only, whatever the trade
  // type's printer.
  bool hasRollPrinterPath = false;
  // The preview is the family's paper picture rather than the general one.
  bool hasFamilyPreview = false;
  // Item lines the family's paper has; 0: the
  // trade type's.
  int lineCount = 0;
  // Digits of the product numbers the form gives new goods.
  int productNoWidth = 6;
  // The product-number column is shown and holds the lines' free marks and
  // numbers (IsMarksText), looked up unchanged in the catalogue.
  bool hasMarksColumn = false;
  // The form is this much lower than the main window (and 16 narrower).
  int heightOffset = 88;
  // [Login] Calculate and NumPrice are read at show and written at close;
  // the general form keeps what the login and the print setup cached.
  bool keepsEntrySettings = false;
  // The hidden online box (cbOnLine), forced on while details wait for
  // their upload.
  bool hasOnlineBox = false;
  // Characters the quantity edits (ednum1..6) take.
  int quantityChars = 9;
  // GBK bytes the other party's name (edPayUser) takes: what the family's
  // paper prints of it. 0: the collector's field, kPayerBytes.
  size_t payerBytes = 0;
};

const EntryFamily& GeneralEntryFamily();
const EntryFamily& PurchaseEntryFamily();
// The motor-vehicle invoice (trade type 6): one vehicle, one line.
const EntryFamily& VehicleEntryFamily();
const EntryFamily& UsedCarEntryFamily();
// Export goods (trade type 4): four lines, the export header, marks and
// numbers in the product-number column, 20-digit product numbers.
const EntryFamily& ExportGoodsEntryFamily();

// The purchase categories in list order; the index travels padded to 4.
constexpr int kPurchaseCategoryCount = 3;
const char* PurchaseCategoryName(int index);  // UTF-8; null outside the list
std::string PurchaseCategoryCode(int index);  // "0000".."0002"
// The category text (GBK) of a stored or staged UserDTLNO; empty for any
// value outside the list.
std::string PurchaseCategoryText(const std::string& userDtlNo);
// The staged row's column the purchase paper adds: the category's text.
StagedColumns PurchasePrintColumns(const std::string& userDtlNo);

}  // namespace desk
