#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/SessionState.h"
#include "device/ui/SeamDeviceUi.h"

namespace desk {

class TDm_Tax;
class TaxBusiness;
class UBakData;
class CollectorSession;

struct DeviceFormDeps {
  TDm_Tax* dm = nullptr;
  SessionState* state = nullptr;
  // The tax server's business commands (the limit and name changes).
  std::function<TaxBusiness&()> business;
  // The program's machine-information backup; without it the
  // initialisation form is not offered.
  UBakData* backup = nullptr;
  // The program's collector session; without it the engineering test is
  // not offered.
  CollectorSession* session = nullptr;
  std::string programDir;
  // Forms of other rooms by class name (the time dialog, the trade-type
  // choice, the taxpayer form, the declaration hub).
  ui::NamedFormMaker makeForm;
  std::function<bool(const std::string&)> hasForm;
};

using DeviceFormFactory = std::function<std::unique_ptr<QDialog>()>;

// Registers TFrm_userInfo, TFrm_InitMac, TFrm_Test, TFrm_TempTest,
// TfrmDepartment and Tfrm_TaxDate.
void RegisterDeviceForms(std::map<std::string, DeviceFormFactory, std::less<>>& forms, DeviceFormDeps deps);

}  // namespace desk
