#pragma once

#include <string>

// What the tax-server client asks of the user interface, without knowing Qt:
// the program fills these with its message boxes, busy cursor, wait screen
// and the main window's identity timer; tests record them.
namespace desk {

enum class ServerIcon { Information, Warning };

class ServerUi {
 public:
  virtual ~ServerUi() = default;
  // A modal box with the caption "温馨提示" (text GBK).
  virtual void ShowMessage(const std::string& textGbk, ServerIcon icon) = 0;
  virtual void SetBusyCursor(bool isBusy) = 0;
  // Ends the wait screen the login may have started, so that a box is not
  // hidden behind it.
  virtual void CloseWaitScreen() = 0;
  // The main window's 28-minute identity timer; enabling it restarts its
  // period.
  virtual void SetIdentityTimerEnabled(bool isEnabled) = 0;
};

}  // namespace desk
