#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "device/ui/SeamDeviceUi.h"

namespace desk {

class TDm_Tax;
class TaxBusiness;
class UBakData;
class CollectorSession;

// Registers TFrm_userInfo, TFrm_InitMac, TFrm_Test, TFrm_TempTest,
// TfrmDepartment and Tfrm_TaxDate. The initialisation form needs the
// machine-information backup and the engineering test the collector session;
// without them they are not offered. The forms of other rooms (the time
// dialog, the trade-type choice, the taxpayer form, the declaration hub) come
// from the window's MakeForm.
void RegisterDeviceForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
