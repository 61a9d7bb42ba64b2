/*
 * Gathers the rate, the split, the taxpayer's details and the vehicle into one staged print row
 * for the motor-vehicle paper.
 */
#include "entry/vehicle/VehicleColumns.h"

#include "core/SessionState.h"
#include "data/StagedFamilyColumns.h"

namespace desk {

StagedColumns MotorVehicleColumns(const std::string& rateText, const VehicleSplit& split, bool isRedLetter,
                                  const TaxpayerLink& taxpayer, const TrecordIn& rec) {
  const VehiclePrintFields print = VehiclePrint(rateText, split, isRedLetter);
  StagedMotorVehiclePrint columns;
  columns.levyRateText = print.String1;
  columns.priceExclTaxText = print.String2;
  columns.vatText = print.String4;
  columns.compTel = taxpayer.CompTel;
  columns.compAccount = taxpayer.CompAccount;
  columns.compBank = taxpayer.CompBank;
  columns.compAddr = taxpayer.CompAddr;
  columns.taxStationName = taxpayer.TaxStationName;
  // These are the slots FillVehicleRecord writes: chassis, engine, seats, tonnage. Change both
  // together. A record without lines leaves hasVehicle and the four texts at their defaults.
  if (!rec.Lines.empty()) {
    const TInvoiceDTL& line = rec.Lines[0];
    columns.hasVehicle = true;
    columns.frameNo = line.DtlString2;
    columns.engineNo = line.ProductNo;
    columns.passengers = line.ItemCode;
    columns.tonnage = line.ItemUnit;
  }
  return MotorVehiclePrintColumnsOf(columns);
}

}  // namespace desk
