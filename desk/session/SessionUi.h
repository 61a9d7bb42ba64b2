#pragma once

#include <string>

#include "core/OperatorUi.h"
#include "data/InvoiceStore.h"

// What the collector session routines and the machine-information backup ask
// of the user interface: boxes, the forms of the roll, taxpayer and
// verification subsystem, the busy cursor and the end of the program. The
// program answers through the user-interface seam (ui/SeamSessionUi); the
// logic itself stays free of Qt.
namespace desk {

enum class SessionForm {
  Invoice,    // roll management (TFrm_Invoice)
  UserInfo,   // taxpayer and user-card data (TFrm_userInfo)
  BKInvInfo,  // verification of the backup invoices (TFrm_BKInvInfo)
};

// The boxes, questions and busy cursor are the kit's.
class SessionUi : public OperatorUi {
 public:
  // Shows the form modally; true when it closed with OK.
  virtual bool ShowForm(SessionForm form) = 0;
  // Ends the program after an operator's refusal. The caller returns at once.
  virtual void EndProgram() = 0;
};

// A progress or status text control of a form: the backup writes its progress
// and failure texts there when the caller gives one.
class StatusText {
 public:
  virtual ~StatusText() = default;
  virtual void SetText(const std::string& textGbk) = 0;
};

}  // namespace desk
