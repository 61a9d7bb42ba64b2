/*
 * Takes the purchase form's staged print columns from the record's UserDTLNO alone; the company
 * name goes unused.
 */
#include "entry/purchase/ui/FrmServInvZMSG.h"

#include "entry/EntryFamily.h"

namespace desk {

StagedColumns TFrm_ServInvZMSG::PrintColumns(const TrecordIn& rec, const std::string& /*compNameGbk*/) {
  return PurchasePrintColumns(rec.UserDTLNO);
}

}  // namespace desk
