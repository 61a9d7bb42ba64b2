#include "taxserver/ui/SeamServerUi.h"

namespace desk {

SeamServerUi::SeamServerUi(std::function<void()> closeWaitScreen, std::function<void(bool)> setIdentityTimer)
    : m_closeWaitScreen(std::move(closeWaitScreen)), m_setIdentityTimer(std::move(setIdentityTimer)) {}

SeamServerUi::~SeamServerUi() = default;

// No box of the client may open behind the always-on-top wait screen.
void SeamServerUi::Box(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon) {
  CloseWaitScreen();
  SeamOperatorUi::Box(textGbk, captionGbk, icon);
}

bool SeamServerUi::Ask(const std::string& textGbk, const std::string& captionGbk) {
  CloseWaitScreen();
  return SeamOperatorUi::Ask(textGbk, captionGbk);
}

// The client pairs every on with an off; a second on keeps the one cursor.
void SeamServerUi::SetBusy(bool isBusy) {
  if (isBusy && !m_busy) {
    m_busy = std::make_unique<ui::BusyCursor>();
  } else if (!isBusy) {
    m_busy.reset();
  }
}

void SeamServerUi::CloseWaitScreen() {
  if (m_closeWaitScreen) m_closeWaitScreen();
}

void SeamServerUi::SetIdentityTimerEnabled(bool isEnabled) {
  if (m_setIdentityTimer) m_setIdentityTimer(isEnabled);
}

}  // namespace desk
