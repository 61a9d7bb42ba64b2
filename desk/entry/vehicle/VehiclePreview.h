#pragma once

#include <cstdint>
#include <utility>

#include "core/Money.h"
#include "entry/FamilyPreview.h"

namespace desk {

// The motor-vehicle invoice's preview (trade type 6): its paper picture and
// its two fillers.
const FamilyPreview& MotorVehiclePreview();

// The motor-vehicle price without VAT and the VAT of a total including tax,
// in fen, the price rounded half up once and the VAT the rest, so the two
// always add up to the total.
std::pair<int64_t, int64_t> SplitLevy(int64_t totalFen, const Decimal& levyRatePercent);

}  // namespace desk
