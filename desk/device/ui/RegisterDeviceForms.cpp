#include "device/ui/RegisterDeviceForms.h"

#include "data/UnitStore.h"
#include "device/ui/FrmDeviceForms.h"
#include "device/ui/FrmTempTest.h"
#include "device/ui/FrmUserInfo.h"

namespace desk {

namespace {

// Keeps what a form works on alive exactly as long as the form.
template <typename T>
class Keeper : public QObject {
 public:
  Keeper(QObject* owner, std::unique_ptr<T> value) : QObject(owner), m_value(std::move(value)) {}

 private:
  std::unique_ptr<T> m_value;
};

template <typename T>
T& KeepWith(QObject* owner, std::unique_ptr<T> value) {
  T& ref = *value;
  new Keeper<T>(owner, std::move(value));
  return ref;
}

}  // namespace

void RegisterDeviceForms(std::map<std::string, DeviceFormFactory, std::less<>>& forms, const FormServices& services) {
  auto shared = std::make_shared<FormServices>(services);
  // The time dialog of the settings room shows the date and time the
  // taxpayer form is about to write, handed over as its properties.
  ui::NamedFormMaker makeForm = [shared](const std::string& name) -> std::unique_ptr<QDialog> {
    if (!shared->MakeForm) return nullptr;
    std::unique_ptr<QDialog> form = shared->MakeForm(name);
    if (form && name == "TFrm_Time") {
      form->setProperty("SetClockDate", QByteArray::fromStdString(shared->State->window.SetClockDate));
      form->setProperty("SetClockTime", QByteArray::fromStdString(shared->State->window.SetClockTime));
    }
    return form;
  };
  auto newUi = [makeForm] { return std::make_unique<ui::SeamDeviceUi>(makeForm); };

  forms["TFrm_userInfo"] = [shared, newUi]() -> std::unique_ptr<QDialog> {
    auto holder = std::make_unique<QObject>();
    DeviceUi& seam = KeepWith<DeviceUi>(holder.get(), newUi());
    auto& flow = KeepWith(holder.get(),
                          std::make_unique<UserInfoFlow>(*shared->Dm, *shared->State, seam, *shared->Business));
    auto form = std::make_unique<TFrm_userInfo>(flow);
    holder.release()->setParent(form.get());
    return form;
  };
  if (shared->Backup) {
    forms["TFrm_InitMac"] = [shared, newUi]() -> std::unique_ptr<QDialog> {
      auto holder = std::make_unique<QObject>();
      DeviceUi& seam = KeepWith<DeviceUi>(holder.get(), newUi());
      auto& flow = KeepWith(holder.get(), std::make_unique<InitMacFlow>(*shared->Dm, *shared->State, seam,
                                                                        *shared->Backup, shared->DataRoot));
      auto form = std::make_unique<TFrm_InitMac>(flow);
      holder.release()->setParent(form.get());
      return form;
    };
  }
  if (shared->Session) {
    forms["TFrm_TempTest"] = [shared, newUi]() -> std::unique_ptr<QDialog> {
      auto holder = std::make_unique<QObject>();
      DeviceUi& seam = KeepWith<DeviceUi>(holder.get(), newUi());
      auto& flow =
          KeepWith(holder.get(), std::make_unique<EngineeringFlow>(*shared->Dm, *shared->State, seam, *shared->Session));
      // The declaration hub, once this build has it.
      std::function<void()> openReportTax;
      if (shared->MakeForm && shared->HasForm && shared->HasForm("TFrm_ReportTax"))
        openReportTax = [&seam] { seam.OpenForm("TFrm_ReportTax"); };
      auto form = std::make_unique<TFrm_TempTest>(flow, std::move(openReportTax));
      holder.release()->setParent(form.get());
      return form;
    };
  }
  forms["TFrm_Test"] = [shared, newUi]() -> std::unique_ptr<QDialog> {
    auto holder = std::make_unique<QObject>();
    DeviceUi& seam = KeepWith<DeviceUi>(holder.get(), newUi());
    auto& flow = KeepWith(holder.get(), std::make_unique<SelfTestFlow>(*shared->State, seam));
    auto form = std::make_unique<TFrm_Test>(flow);
    holder.release()->setParent(form.get());
    return form;
  };
  forms["TfrmDepartment"] = [shared]() -> std::unique_ptr<QDialog> {
    return std::make_unique<TfrmDepartment>(*shared->Dm);
  };
  forms["Tfrm_TaxDate"] = [shared]() -> std::unique_ptr<QDialog> {
    TDm_Tax& dm = *shared->Dm;
    return std::make_unique<Tfrm_TaxDate>(UnitStore(dm).Rows(),
                                          [&dm](const std::string& no) { return UnitStore(dm).CountNumber(no); });
  };
}

}  // namespace desk
