/*
 * Turns the print texts of each paper into pairs of column name and value for the staged row. The
 * functions keep no state and do not depend on each other. The same column serves different
 * papers, String11 being the remark of an export invoice and the tax office of a motor-vehicle
 * one, so a list makes sense only for its own family.
 */
#include "data/StagedFamilyColumns.h"

namespace desk {

StagedColumns ExportPrintColumnsOf(const StagedExportPrint& print) {
  StagedColumns c;
  // Without a remark String11 is left out altogether, not listed with an empty text.
  if (print.hasRemark) c.emplace_back("String11", print.remark);
  c.insert(c.end(), {{"String1", print.importer.first},
                     {"String2", print.importer.second},
                     {"String4", print.taxpayer.first},
                     {"String5", print.taxpayer.second},
                     {"String3", print.priceCaption},
                     {"String8", print.numberCaption}});
  return c;
}

StagedColumns MotorVehiclePrintColumnsOf(const StagedMotorVehiclePrint& print) {
  StagedColumns c = {{"String1", print.levyRateText}, {"String2", print.priceExclTaxText}, {"String4", print.vatText},
                     {"String5", print.compTel},      {"String6", print.compAccount},      {"String7", print.compBank},
                     {"String8", print.compAddr},     {"String11", print.taxStationName}};
  // Eight pairs without the vehicle, twelve with it.
  if (print.hasVehicle) {
    c.insert(c.end(), {{"String12", print.frameNo},
                       {"String13", print.engineNo},
                       {"String14", print.passengers},
                       {"String15", print.tonnage}});
  }
  return c;
}

StagedColumns PurchasePrintColumnsOf(const StagedPurchasePrint& print) {
  // Only the category is listed in this case, so the list says nothing about the other eight
  // columns.
  if (!print.hasPageTexts) return {{"String13", print.categoryText}};
  return {{"String11", print.remarks.first}, {"String12", print.remarks.second}, {"String1", print.seller.first},
          {"String2", print.seller.second},  {"String4", print.taxpayer.first},  {"String5", print.taxpayer.second},
          {"String13", print.categoryText},  {"String8", print.numberCaption},   {"String3", print.priceCaption}};
}

StagedColumns BatchPrintColumnsOf(const PreviewPrintFields& fields) {
  return {{"String1", fields.payer.first},     {"String2", fields.payer.second},  {"String4", fields.taxpayer.first},
          {"String5", fields.taxpayer.second}, {"String8", fields.numberCaption}, {"String3", fields.priceCaption}};
}

// None of these columns is among those StagedFamilyRowsOf reads for a used car, so the buyer,
// seller and vehicle details keep their own places.
StagedColumns UsedCarPreviewColumnsOf(const StagedUsedCarPreview& p) {
  return {{"String11", p.remark},        {"String18", p.marketName},     {"String20", p.marketAddr},
          {"String19", p.marketTaxNo},   {"String4", p.marketAccount},   {"String17", p.marketTel},
          {"String5", p.compTel},        {"String7", p.compBankAccount}, {"String8", p.compAddr},
          {"String21", p.compNameFirst}, {"String22", p.compNameSecond}};
}

}  // namespace desk
