#pragma once

#include <string>
#include <utility>

#include "data/StagedInvoiceStore.h"

// The print columns of the export-goods, motor-vehicle, purchase and batch
// papers, as plain values named by what the page prints, and the staged
// row's columns each of them goes into. The order of the columns is the
// order they are written and an invoice in doubt keeps them in. Texts GBK.
namespace desk {

// The export-goods paper: the importer and the taxpayer over two lines each
// and the two column headings; the staged preview writes the remark first.
struct StagedExportPrint {
  bool hasRemark = false;                        // the remark below is written
  std::string remark;                            // String11
  std::pair<std::string, std::string> importer;  // String1, String2
  std::pair<std::string, std::string> taxpayer;  // String4, String5
  std::string priceCaption;                      // String3
  std::string numberCaption;                     // String8
};
StagedColumns ExportPrintColumnsOf(const StagedExportPrint& print);

// The motor-vehicle paper: the rate and the split of the total, the seller's
// details, the tax office and, when the invoice has its line, the vehicle.
struct StagedMotorVehiclePrint {
  std::string levyRateText;      // String1: the rate and "%"
  std::string priceExclTaxText;  // String2: the price without tax and "元"
  std::string vatText;           // String4: the VAT and "元"
  std::string compTel;           // String5
  std::string compAccount;       // String6
  std::string compBank;          // String7
  std::string compAddr;          // String8
  std::string taxStationName;    // String11
  bool hasVehicle = false;       // the vehicle's four texts below are written
  std::string frameNo;           // String12
  std::string engineNo;          // String13
  std::string passengers;        // String14: the seats
  std::string tonnage;           // String15
};
StagedColumns MotorVehiclePrintColumnsOf(const StagedMotorVehiclePrint& print);

// The purchase paper: the category's text; the staged preview writes the
// rest of the page's texts with it.
struct StagedPurchasePrint {
  std::string categoryText;                      // String13
  bool hasPageTexts = false;                     // the texts below are written
  std::pair<std::string, std::string> remarks;   // String11, String12
  std::pair<std::string, std::string> seller;    // String1, String2: the party paid
  std::pair<std::string, std::string> taxpayer;  // String4, String5
  std::string numberCaption;                     // String8
  std::string priceCaption;                      // String3
};
StagedColumns PurchasePrintColumnsOf(const StagedPurchasePrint& print);

// A batch invoice's page: the payer and the taxpayer over two lines each at
// the batch widths and the two column headings. The remarks are the general
// print fields' and are not written here.
StagedColumns BatchPrintColumnsOf(const PreviewPrintFields& fields);

// The used-car paper as its staged preview writes it: the remark and the
// dealer's details the entry form packed into the memo, and the market's
// own details from the taxpayer's row.
struct StagedUsedCarPreview {
  std::string remark;           // String11
  std::string marketName;       // String18
  std::string marketAddr;       // String20
  std::string marketTaxNo;      // String19
  std::string marketAccount;    // String4
  std::string marketTel;        // String17
  std::string compTel;          // String5
  std::string compBankAccount;  // String7: the bank, a space and the account
  std::string compAddr;         // String8
  std::string compNameFirst;    // String21
  std::string compNameSecond;   // String22
};
StagedColumns UsedCarPreviewColumnsOf(const StagedUsedCarPreview& preview);

}  // namespace desk
