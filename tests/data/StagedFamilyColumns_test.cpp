/*
 * Checks how a filled print record becomes a list of column and text pairs. Each list is compared
 * as a whole with one written by hand, so a wrong column, a wrong text or a changed order fails.
 * The flags hasVehicle and hasRemark decide whether the optional columns are written: the
 * vehicle's come last, the remark comes first.
 */
#include "data/StagedFamilyColumns.h"

#include <gtest/gtest.h>

namespace {

using desk::StagedColumns;

// Every field holds its own text, so a field written into another's column,
// or the columns in another order than the layouts and the pending record of
// an invoice in doubt know, shows.
desk::StagedMotorVehiclePrint Vehicle(bool hasVehicle) {
  desk::StagedMotorVehiclePrint v;
  v.levyRateText = "rate";
  v.priceExclTaxText = "price";
  v.vatText = "vat";
  v.compTel = "tel";
  v.compAccount = "account";
  v.compBank = "bank";
  v.compAddr = "addr";
  v.taxStationName = "station";
  // The four vehicle fields below are filled even when this is false, so the test shows that the
  // flag, not an empty text, leaves them out.
  v.hasVehicle = hasVehicle;
  v.frameNo = "frame";
  v.engineNo = "engine";
  v.passengers = "seats";
  v.tonnage = "tons";
  return v;
}

desk::StagedExportPrint Export(bool hasRemark) {
  desk::StagedExportPrint x;
  x.hasRemark = hasRemark;
  x.remark = "remark";
  x.importer = {"importer1", "importer2"};
  x.taxpayer = {"taxpayer1", "taxpayer2"};
  x.priceCaption = "priceHeading";
  x.numberCaption = "numberHeading";
  return x;
}

TEST(StagedFamilyColumns, EachFieldGoesToItsColumnInTheWrittenOrder) {
  const StagedColumns vehicleHead = {{"String1", "rate"}, {"String2", "price"},   {"String4", "vat"},
                                     {"String5", "tel"},  {"String6", "account"}, {"String7", "bank"},
                                     {"String8", "addr"}, {"String11", "station"}};
  StagedColumns vehicleFull = vehicleHead;
  vehicleFull.insert(vehicleFull.end(),
                     {{"String12", "frame"}, {"String13", "engine"}, {"String14", "seats"}, {"String15", "tons"}});
  // The order is not numeric: String3 follows String5, and sorting the columns would break the
  // comparison.
  const StagedColumns exportForm = {{"String1", "importer1"},    {"String2", "importer2"},
                                    {"String4", "taxpayer1"},    {"String5", "taxpayer2"},
                                    {"String3", "priceHeading"}, {"String8", "numberHeading"}};
  StagedColumns exportPreview = exportForm;
  // The remark belongs in front of the form's columns; appended at the end it would fail.
  exportPreview.insert(exportPreview.begin(), {"String11", "remark"});
  const struct {
    const char* name;
    StagedColumns written;
    StagedColumns expected;
  } cases[] = {
      {"vehicle without its line", desk::MotorVehiclePrintColumnsOf(Vehicle(false)), vehicleHead},
      {"vehicle with its line", desk::MotorVehiclePrintColumnsOf(Vehicle(true)), vehicleFull},
      {"export form", desk::ExportPrintColumnsOf(Export(false)), exportForm},
      {"export preview", desk::ExportPrintColumnsOf(Export(true)), exportPreview},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.expected);
  }
}

}  // namespace
