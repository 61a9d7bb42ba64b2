#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/SystemClock.h"
#include "settings/SettingsCollector.h"
#include "settings/SettingsUi.h"

// The logic of the link and port dialogs, the network type command and the
// about box, without Qt.
namespace desk {

class TaxBusiness;
class TDm_Tax;

// The update addresses of the session's tax server into `server` (before the
// first connect, of the server the settings name).
void FillUpdateAddresses(TDm_Tax& dm, TaxServerSession& server);
// The taxpayer the workstation is registered to; empty when unknown.
std::string TaxpayerNameText(TDm_Tax& dm);

// The port number in a port name such as "COM12": the characters from the
// fourth on, at most `maxChars` of them, trimmed when `isTrimmed`.
std::string PortNumberText(const std::string& portName, size_t maxChars, bool isTrimmed);
// The number a port number text stands for; an empty or non-numeric text is 0.
int PortNumberValue(const std::string& text);

// What TFrm_CommSet shows when it opens.
struct CommSetView {
  int linkIndex = 1;  // 0 COM, 1 HID
  bool isPortEnabled = false;
  int portIndex = -1;  // in the port list; -1 none
};
CommSetView CommSetStart(const std::vector<std::string>& ports, int commType, const std::string& commPort);
// TFrm_IniPort's port: "COM" + the stored number, -1 when the list lacks it.
int IniPortStart(const std::vector<std::string>& ports, const std::string& commPort);

// Whether a dialog closes after its OK.
enum class DialogEnd { StayOpen, Close };

// TFrm_CommSet's OK: the link kind, the port and a handshake. The settings
// are written only once the port opened; ReaderLinked only after a
// handshake the collector answered with 0.
// The program package on the production tax server's Internet address, for
// when the private network's download fails: "http://" + the production host
// + ":7001/inv/downfile?file=code.rar".
std::string InternetPackageAddress(const base::config::Settings& settings);

// The collector is the link library's unless `collector` is given.
DialogEnd CommSetApply(int linkIndex, const std::string& portName, TaxpayerLink& link, base::config::Settings& settings,
                       SettingsUi& ui, SettingsCollector* collector = nullptr);

// What TFrm_IniPort needs beyond the link library.
struct IniPortDeps {
  // The session's trade-type read (it shows its own message on failure).
  std::function<int(uint8_t&)> ReadTradeType;
  TaxBusiness* Business = nullptr;
  SystemClock* Clock = nullptr;
  SettingsCollector* Collector = nullptr;  // null: the link library's
};
// TFrm_IniPort's OK: reopens the port, hand-shakes, reloads version and
// trade type and brings the two clocks into line.
DialogEnd IniPortApply(const std::string& portName, TaxpayerLink& link, base::config::Settings& settings,
                       SettingsUi& ui, const IniPortDeps& deps);

// TFrm_SetNet's start: the item to choose (-1 none) and the type's name.
struct ConnTypeView {
  int index = -1;
  std::string name;  // GBK
};
ConnTypeView ConnTypeChoice(int status, uint8_t connType);
// The type an item of TFrm_SetNet's list stands for.
uint8_t ConnTypeOfItem(int itemIndex);
// The main window's command after TFrm_SetNet closed with OK: sends the type
// to the collector (the link library's unless `collector` is given) and
// stores it.
void SetNetCommand(TaxpayerLink& link, bool isTestInvoiceMode, base::config::Settings& settings, SettingsUi& ui,
                   SettingsCollector* collector = nullptr);

// The about box's texts.
// "10.5.3" for a version starting "1053"; empty when it is too short.
std::string MacVerText(const std::string& collectorVersion);
// Characters 5 to 20 of the version; empty when it has none.
std::string MacNoText(const std::string& collectorVersion);
// "Linux 6.1 (Build 6.1.0-18-amd64: #1 SMP ...)" from uname's fields.
std::string OsText(const std::string& sysname, const std::string& release, const std::string& version);
std::string SystemOsText();
// "16,318,464 KB".
std::string PhysMemText(uint64_t kilobytes);
uint64_t SystemMemoryKb();

}  // namespace desk
