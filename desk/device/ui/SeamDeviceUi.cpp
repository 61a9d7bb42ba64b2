#include "device/ui/SeamDeviceUi.h"

namespace desk::ui {

void SeamDeviceUi::Box(const std::string& textGbk, const std::string& captionGbk, DeviceIcon icon) {
  const Icon shown = icon == DeviceIcon::Information ? Icon::Information
                     : icon == DeviceIcon::Error     ? Icon::Error
                                                     : Icon::Warning;
  ShowMessage(textGbk, Buttons::Ok, captionGbk.empty() ? DefaultCaption() : captionGbk, shown);
}

bool SeamDeviceUi::Ask(const std::string& textGbk, const std::string& captionGbk) {
  return ShowMessage(textGbk, Buttons::YesNo, captionGbk, Icon::Question) == Answer::Yes;
}

bool SeamDeviceUi::OpenForm(const std::string& className) {
  if (!m_makeForm) return false;
  std::unique_ptr<QDialog> form = m_makeForm(className);
  if (!form) return false;
  // The form is made before the seam shows it, so that a missing form is
  // known as such and not shown as a cancelled one.
  return ShowFormModal([&form]() { return std::move(form); });
}

}  // namespace desk::ui
