#pragma once

#include "core/OperatorUi.h"

// What the tax-server client asks of the user interface, without knowing Qt:
// the program fills these with the kit's message boxes (caption "温馨提示")
// and busy cursor, the wait screen and the main window's identity timer;
// tests record them.
namespace desk {

class ServerUi : public OperatorUi {
 public:
  // Ends the wait screen the login may have started, so that a box is not
  // hidden behind it.
  virtual void CloseWaitScreen() = 0;
  // The main window's 28-minute identity timer; enabling it restarts its
  // period.
  virtual void SetIdentityTimerEnabled(bool isEnabled) = 0;
};

}  // namespace desk
