#pragma once

#include <string>

// What the link and port dialogs ask of the operator and show. The forms
// answer through the user-interface seam; tests record it.
namespace desk {

class SettingsUi {
 public:
  virtual ~SettingsUi() = default;
  // A box with a warning icon, caption "温馨提示".
  virtual void Warn(const std::string& textGbk) = 0;
  // A box with an information icon, caption "温馨提示".
  virtual void Inform(const std::string& textGbk) = 0;
  // The dialog's one-line status text.
  virtual void Status(const std::string& textGbk) = 0;
  // The result text beside the network test (TFrm_CommSet's lbInfo).
  virtual void Info(const std::string& textGbk) = 0;
  // Ends the program after a clock that cannot be brought into line.
  virtual void EndProgram() = 0;
};

}  // namespace desk
