#pragma once

#include "entry/FamilyPreview.h"

namespace desk {

// The used-car invoice's preview (trade type 7): its paper picture and its
// two fillers.
const FamilyPreview& UsedCarPreview();

}  // namespace desk
