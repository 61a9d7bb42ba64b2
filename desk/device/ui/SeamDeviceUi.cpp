#include "device/ui/SeamDeviceUi.h"

#include <QByteArray>
#include <QVariant>

#include "core/SessionState.h"

namespace desk::ui {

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
