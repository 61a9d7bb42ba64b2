#include "taxserver/ui/SeamServerUi.h"

namespace desk {

SeamServerUi::SeamServerUi(std::function<void()> closeWaitScreen, std::function<void(bool)> setIdentityTimer)
    : m_closeWaitScreen(std::move(closeWaitScreen)), m_setIdentityTimer(std::move(setIdentityTimer)) {}

SeamServerUi::~SeamServerUi() = default;

// No box of the client may open behind the always-on-top wait screen.
void SeamServerUi::ShowMessage(const std::string& textGbk, ServerIcon icon) {
  CloseWaitScreen();
  ui::ShowMessage(textGbk, ui::Buttons::Ok, ui::DefaultCaption(),
                  icon == ServerIcon::Warning ? ui::Icon::Warning : ui::Icon::Information);
}

// The client pairs every on with an off; a second on keeps the one cursor.
void SeamServerUi::SetBusyCursor(bool isBusy) {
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
