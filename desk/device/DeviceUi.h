#pragma once

#include <string>

// What the device and setup flows ask of the operator: boxes, Yes/No
// questions, the busy cursor and the forms of other rooms, which are opened
// by their class name through the main window's form registry. The program
// answers through ui/SeamDeviceUi; the flows stay free of Qt.
namespace desk {

enum class DeviceIcon { Information, Warning, Error };

class DeviceUi {
 public:
  virtual ~DeviceUi() = default;
  virtual void Box(const std::string& textGbk, const std::string& captionGbk, DeviceIcon icon) = 0;
  // A Yes/No question with the question icon; true on Yes.
  virtual bool Ask(const std::string& textGbk, const std::string& captionGbk) = 0;
  virtual void SetBusy(bool isBusy) = 0;
  // Shows the form of that class modally; true when it closed with OK. False
  // when this build has no such form.
  virtual bool OpenForm(const std::string& className) = 0;
};

// The busy cursor for a scope, restored on every way out.
class DeviceBusy {
 public:
  explicit DeviceBusy(DeviceUi& ui) : m_ui(ui) { m_ui.SetBusy(true); }
  ~DeviceBusy() { m_ui.SetBusy(false); }
  DeviceBusy(const DeviceBusy&) = delete;
  DeviceBusy& operator=(const DeviceBusy&) = delete;

 private:
  DeviceUi& m_ui;
};

}  // namespace desk
