#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/ui/FormServices.h"

namespace desk {

class TDm_Tax;
class TaxBusiness;
class SystemClock;
struct SessionState;

// Registers TFrm_CommSet, TFrm_IniPort, TFrm_SetNet, TFrm_Time and TFrm_About;
// the port dialog takes the trade type, the business commands, the clock and
// the end of the program from `services`.
void RegisterSettingsForms(FormRegistry& forms, const FormServices& services);

// The main window's network-type command once TFrm_SetNet closed with OK.
void RunSetNetCommand(SessionState& state);

}  // namespace desk
