#pragma once

#include <string>

#include "K7K8Link.h"
#include "data/StagedInvoiceStore.h"
#include "entry/vehicle/VehicleRules.h"

namespace desk {

struct TaxpayerLink;

// The motor-vehicle paper's print columns of the record about to be sent, as
// the staged invoice takes them: the rate and the split as VehiclePrint shows
// them, the seller block of the taxpayer's link and, when the record has its
// line, the vehicle's frame, engine, seats and tonnage from it.
StagedColumns MotorVehicleColumns(const std::string& rateText, const VehicleSplit& split, bool isRedLetter,
                                  const TaxpayerLink& taxpayer, const TrecordIn& rec);

}  // namespace desk
