#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "core/ui/FormServices.h"
#include "core/ui/SeamOperatorUi.h"
#include "device/DeviceUi.h"

namespace desk::ui {

// Another form of the workstation by class name; null when this build has none.
using NamedFormMaker = std::function<std::unique_ptr<QDialog>(const std::string&)>;

// The device flows' questions through the user-interface seam.
class SeamDeviceUi : public SeamOperatorUi<DeviceUi> {
 public:
  explicit SeamDeviceUi(NamedFormMaker makeForm) : m_makeForm(std::move(makeForm)) {}

  bool OpenForm(const std::string& className) override;

 private:
  NamedFormMaker m_makeForm;
};

// The seam of a device form over the window's forms. The time dialog of the
// settings room shows the date and time the taxpayer form is about to write,
// handed over as its properties.
std::unique_ptr<SeamDeviceUi> DeviceSeamFor(const FormServices& services);

}  // namespace desk::ui
