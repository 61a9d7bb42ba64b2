#include "device/ui/SeamDeviceUi.h"

#include <QByteArray>
#include <QVariant>

#include "core/SessionState.h"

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

std::unique_ptr<SeamDeviceUi> DeviceSeamFor(const FormServices& services) {
  NamedFormMaker makeForm = [make = services.MakeForm,
                             state = services.State](const std::string& name) -> std::unique_ptr<QDialog> {
    if (!make) return nullptr;
    std::unique_ptr<QDialog> form = make(name);
    if (form && name == "TFrm_Time" && state) {
      form->setProperty("SetClockDate", QByteArray::fromStdString(state->window.SetClockDate));
      form->setProperty("SetClockTime", QByteArray::fromStdString(state->window.SetClockTime));
    }
    return form;
  };
  return std::make_unique<SeamDeviceUi>(std::move(makeForm));
}

}  // namespace desk::ui
