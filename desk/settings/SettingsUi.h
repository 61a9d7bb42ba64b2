#pragma once

#include <string>

#include "core/OperatorUi.h"

// What the link and port dialogs show beyond the kit's boxes (Warn and
// Inform with the caption "温馨提示"). The forms answer through the
// user-interface seam; tests record it.
namespace desk {

class SettingsUi : public OperatorUi {
 public:
  // The dialog's one-line status text.
  virtual void Status(const std::string& textGbk) = 0;
  // The result text beside the network test (TFrm_CommSet's lbInfo).
  virtual void Info(const std::string& textGbk) = 0;
  // Ends the program after a clock that cannot be brought into line.
  virtual void EndProgram() = 0;
};

}  // namespace desk
