#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace desk {

class TDm_Tax;
class TaxBusiness;
class SystemClock;
struct SessionState;

using SettingsFormFactory = std::function<std::unique_ptr<QDialog>()>;
using SettingsFormRegistry = std::map<std::string, SettingsFormFactory, std::less<>>;

// What the link dialogs need of the main window.
struct SettingsFormDeps {
  std::function<int(uint8_t&)> ReadTradeType;
  TaxBusiness* Business = nullptr;
  SystemClock* Clock = nullptr;
  std::function<void()> EndProgram;
};

// Registers TFrm_CommSet, TFrm_IniPort, TFrm_SetNet, TFrm_Time and TFrm_About.
void RegisterSettingsForms(SettingsFormRegistry& forms, TDm_Tax& dm, SessionState& state, SettingsFormDeps deps);

// The main window's network-type command once TFrm_SetNet closed with OK.
void RunSetNetCommand(SessionState& state);

}  // namespace desk
