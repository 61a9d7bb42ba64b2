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

void RegisterDeviceForms(std::map<std::string, DeviceFormFactory, std::less<>>& forms, DeviceFormDeps deps) {
  auto shared = std::make_shared<DeviceFormDeps>(std::move(deps));
  auto newUi = [shared] { return std::make_unique<ui::SeamDeviceUi>(shared->makeForm); };

  forms["TFrm_userInfo"] = [shared, newUi]() -> std::unique_ptr<QDialog> {
    auto holder = std::make_unique<QObject>();
    DeviceUi& seam = KeepWith<DeviceUi>(holder.get(), newUi());
    auto& flow = KeepWith(holder.get(),
                          std::make_unique<UserInfoFlow>(*shared->dm, *shared->state, seam, shared->business()));
    auto form = std::make_unique<TFrm_userInfo>(flow);
    holder.release()->setParent(form.get());
    return form;
  };
  if (shared->backup) {
    forms["TFrm_InitMac"] = [shared, newUi]() -> std::unique_ptr<QDialog> {
      auto holder = std::make_unique<QObject>();
      DeviceUi& seam = KeepWith<DeviceUi>(holder.get(), newUi());
      auto& flow = KeepWith(holder.get(), std::make_unique<InitMacFlow>(*shared->dm, *shared->state, seam,
                                                                        *shared->backup, shared->programDir));
      auto form = std::make_unique<TFrm_InitMac>(flow);
      holder.release()->setParent(form.get());
      return form;
    };
  }
  if (shared->session) {
    forms["TFrm_TempTest"] = [shared, newUi]() -> std::unique_ptr<QDialog> {
      auto holder = std::make_unique<QObject>();
      DeviceUi& seam = KeepWith<DeviceUi>(holder.get(), newUi());
      auto& flow =
          KeepWith(holder.get(), std::make_unique<EngineeringFlow>(*shared->dm, *shared->state, seam, *shared->session));
      // The declaration hub, once this build has it.
      std::function<void()> openReportTax;
      if (shared->makeForm && shared->hasForm && shared->hasForm("TFrm_ReportTax"))
        openReportTax = [&seam] { seam.OpenForm("TFrm_ReportTax"); };
      auto form = std::make_unique<TFrm_TempTest>(flow, std::move(openReportTax));
      holder.release()->setParent(form.get());
      return form;
    };
  }
  forms["TFrm_Test"] = [shared, newUi]() -> std::unique_ptr<QDialog> {
    auto holder = std::make_unique<QObject>();
    DeviceUi& seam = KeepWith<DeviceUi>(holder.get(), newUi());
    auto& flow = KeepWith(holder.get(), std::make_unique<SelfTestFlow>(*shared->state, seam));
    auto form = std::make_unique<TFrm_Test>(flow);
    holder.release()->setParent(form.get());
    return form;
  };
  forms["TfrmDepartment"] = [shared]() -> std::unique_ptr<QDialog> {
    return std::make_unique<TfrmDepartment>(*shared->dm);
  };
  forms["Tfrm_TaxDate"] = [shared]() -> std::unique_ptr<QDialog> {
    TDm_Tax& dm = *shared->dm;
    return std::make_unique<Tfrm_TaxDate>(UnitStore(dm).Data(),
                                          [&dm](const std::string& no) { return UnitStore(dm).CountNumber(no); });
  };
}

}  // namespace desk
