#pragma once

#include <string>

#include "entry/general/ui/FrmServInvZMTY.h"

namespace desk {

// The entry form of the purchase invoice (trade type 5): the general form's
// skeleton with the purchase family's switches (the category, the seller's
// number, the parties' roles, its paper's preview and page printing).
class TFrm_ServInvZMSG : public TFrm_ServInvZMTY {
  Q_OBJECT
 public:
  explicit TFrm_ServInvZMSG(const FormServices& services, QWidget* parent = nullptr)
      : TFrm_ServInvZMTY(services, PurchaseEntryFamily(), parent) {}

  // The purchase paper prints the category's text.
  StagedColumns PrintColumns(const TrecordIn& rec, const std::string& compNameGbk) override;
};

}  // namespace desk
