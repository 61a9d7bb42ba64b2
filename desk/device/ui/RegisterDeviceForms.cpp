/*
 * Fills the form table with makers, each building a new dialog when called and handing its
 * ownership to the caller.
 */
#include "device/ui/RegisterDeviceForms.h"

#include "device/ui/FrmDeviceForms.h"
#include "device/ui/FrmTempTest.h"
#include "device/ui/FrmUserInfo.h"

namespace desk {

void RegisterDeviceForms(FormRegistry& forms, const FormServices& services) {
  // Each maker holds its own copy of services, but what its pointers refer to must still exist
  // when the form is opened.
  forms["TFrm_userInfo"] = [services] { return std::unique_ptr<QDialog>(new TFrm_userInfo(services)); };
  // Tested at registration, not at opening.
  if (services.Backup) {
    forms["TFrm_InitMac"] = [services] { return std::unique_ptr<QDialog>(new TFrm_InitMac(services)); };
  }
  if (services.Session) {
    forms["TFrm_TempTest"] = [services] { return std::unique_ptr<QDialog>(new TFrm_TempTest(services)); };
  }
  forms["TFrm_Test"] = [services] { return std::unique_ptr<QDialog>(new TFrm_Test(services)); };
  forms["TfrmDepartment"] = [services] { return std::unique_ptr<QDialog>(new TfrmDepartment(services)); };
  forms["Tfrm_TaxDate"] = [services] { return std::unique_ptr<QDialog>(new Tfrm_TaxDate(services)); };
}

}  // namespace desk
