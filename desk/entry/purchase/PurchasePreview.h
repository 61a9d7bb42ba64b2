#pragma once

#include "entry/FamilyPreview.h"

namespace desk {

// The purchase invoice's preview (trade type 5): its paper picture and its
// two fillers.
const FamilyPreview& PurchasePreview();

}  // namespace desk
