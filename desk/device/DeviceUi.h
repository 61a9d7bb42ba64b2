#pragma once

#include <string>

#include "core/OperatorUi.h"

// What the device and setup flows ask of the operator beyond the kit's boxes,
// questions and busy cursor: the forms of other rooms, which are opened by
// their class name through the main window's form registry. The program
// answers through ui/SeamDeviceUi; the flows stay free of Qt.
namespace desk {

class DeviceUi : public OperatorUi {
 public:
  // Shows the form of that class modally; true when it closed with OK. False
  // when this build has no such form.
  virtual bool OpenForm(const std::string& className) = 0;
};

}  // namespace desk
