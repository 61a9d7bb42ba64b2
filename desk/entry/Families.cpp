/*
 * Finds the preview functions of an invoice family by asking each listed preview for its
 * description and comparing the family named there.
 */
#include "entry/Families.h"

#include "entry/exportgoods/ExportGoodsPreview.h"
#include "entry/purchase/PurchasePreview.h"
#include "entry/usedcar/UsedCarPreview.h"
#include "entry/vehicle/VehiclePreview.h"

namespace desk {

namespace {

// Each family's preview, found by the family its description names.
constexpr const FamilyPreview& (*kPreviews[])() = {&PurchasePreview, &ExportGoodsPreview, &MotorVehiclePreview,
                                                   &UsedCarPreview};

}  // namespace

const FamilyPreview* FamilyPreviewOf(InvoiceFamily family) {
  if (!FamilyRowOf(family).hasFamilyPreview) return nullptr;
  for (const auto preview : kPreviews) {
    if (preview().desc().family == family) return &preview();
  }
  // Callers treat this null like a family without a preview, so a missing table entry shows an
  // empty picture.
  return nullptr;
}

}  // namespace desk
