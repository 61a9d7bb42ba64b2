#pragma once

#include "entry/FamilyPreview.h"

namespace desk {

// The export-goods invoice's preview (trade type 4): its paper picture and
// its two fillers.
const FamilyPreview& ExportGoodsPreview();

}  // namespace desk
