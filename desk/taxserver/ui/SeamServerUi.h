#pragma once

#include <functional>
#include <memory>

#include "core/ui/SeamOperatorUi.h"
#include "taxserver/ServerUi.h"

// The tax-server client's hooks on the workstation's user-interface seam:
// boxes and the busy cursor through the seam, the wait screen and the main
// window's identity timer through what their owners hand in.
namespace desk {

class SeamServerUi : public ui::SeamOperatorUi<ServerUi> {
 public:
  // closeWaitScreen ends the wait screen the workstation started;
  // setIdentityTimer switches the main window's identity timer. Either may be
  // empty while its owner does not exist.
  SeamServerUi(std::function<void()> closeWaitScreen, std::function<void(bool)> setIdentityTimer);
  ~SeamServerUi() override;

  void Box(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon) override;
  bool Ask(const std::string& textGbk, const std::string& captionGbk = {}) override;
  void SetBusy(bool isBusy) override;
  void CloseWaitScreen() override;
  void SetIdentityTimerEnabled(bool isEnabled) override;

 private:
  std::function<void()> m_closeWaitScreen;
  std::function<void(bool)> m_setIdentityTimer;
  std::unique_ptr<ui::BusyCursor> m_busy;
};

}  // namespace desk
