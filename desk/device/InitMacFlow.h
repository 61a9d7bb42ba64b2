#pragma once

#include <functional>
#include <string>

#include "core/SessionState.h"
#include "config/Settings.h"
#include "data/dmMain.h"
#include "device/DeviceCollector.h"
#include "device/DeviceUi.h"

// Moving a taxpayer from a serial collector to a new HID collector in three
// steps, recorded in [COMMER] InitStep so that a later run goes on where the
// last one stopped: (1) register the taxpayer on the serial collector and
// back its machine information up, (2) import that information into the HID
// collector, (3) clear the serial collector and give it machine number
// ...0001. The status text is the steps' only output besides the questions.
namespace desk {

class UBakData;
class StatusText;

// The number the cleared serial collector gets: sixteen characters.
inline constexpr char kClearedMachineNo[] = "0000000000000001";

// "11.0.0" of a version text "1100": the first two digits as a number, then
// the third and fourth digit.
std::string CollectorVersionText(const std::string& version);

class InitMacFlow {
 public:
  // `backup` is the machine-information backup of the program's session;
  // the collector the link library's unless `collector` is given.
  InitMacFlow(TDm_Tax& dm, SessionState& state, DeviceUi& ui, UBakData& backup, std::string programDir,
              DeviceCollector* collector = nullptr);

  // The step recorded (1, 2 or 3); the status text emptied.
  int Show();
  int Step() const { return m_step; }
  void InitComDevice();  // step 1
  void ImportHid();      // step 2
  void ClearCom();       // step 3

  const std::string& Info() const { return m_info; }
  // Told every time the status text changes (GBK).
  std::function<void(const std::string&)> OnInfo;

 private:
  class Label;
  class LinkRestore;
  // Opens the link of `type` (0 serial, 1 HID); false when the step ends
  // there. `isLinked` is whether this open and its handshake succeeded.
  bool OpenLink(int type, bool& isLinked);
  void SetInfo(const std::string& text);
  void SetStep(int step);
  // Sets the login's link type back.
  void RestoreLink();
  std::string ErrorText(int status) const;
  std::string ClockText(TDateTime value) const;

  TDm_Tax& m_dm;
  SessionState& m_state;
  DeviceUi& m_ui;
  UBakData& m_backup;
  base::config::Settings m_settings;
  GivenOrOwn<DeviceCollector> m_collector;  // the link library's unless one was given
  int m_step = 1;
  std::string m_info;
};

}  // namespace desk
