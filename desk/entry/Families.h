#pragma once

#include "core/TradeTypeProfile.h"
#include "entry/FamilyPreview.h"

// The families the entry room knows: the one place that names each family's
// folder. What a family is to the other rooms is its row (FamilyRow in
// core/TradeTypeProfile.h).
namespace desk {

// The preview of `family`; nullptr for a family without a paper picture of
// its own (FamilyRow::hasFamilyPreview).
const FamilyPreview* FamilyPreviewOf(InvoiceFamily family);

}  // namespace desk
