/*
 * Enters a factory for each settings dialog into the form registry, and runs the network-type
 * command outside any dialog.
 */
#include "settings/ui/SettingsForms.h"

#include "core/SessionState.h"
#include "core/ui/SeamOperatorUi.h"
#include "core/ui/UiSeam.h"
#include "settings/SettingsFlow.h"
#include "settings/ui/FrmAbout.h"
#include "settings/ui/LinkDialogs.h"

using base::config::Settings;

namespace desk {

namespace {

// No status bar or result label exists here, so these texts are dropped and a request to end the
// program has no effect.
class BoxUi : public ui::SeamOperatorUi<SettingsUi> {
 public:
  void Status(const std::string&) override {}
  void Info(const std::string&) override {}
  void EndProgram() override {}
};

}  // namespace

void RegisterSettingsForms(FormRegistry& forms, const FormServices& services) {
  // The lambda holds its own copy of `services`; the objects it points to must still exist when
  // the dialog is built.
  forms["TFrm_CommSet"] = [services] { return std::unique_ptr<QDialog>(new TFrm_CommSet(services)); };
  forms["TFrm_IniPort"] = [services] { return std::unique_ptr<QDialog>(new TFrm_IniPort(services)); };
  forms["TFrm_SetNet"] = [services] { return std::unique_ptr<QDialog>(new TFrm_SetNet(services)); };
  forms["TFrm_Time"] = [] { return std::unique_ptr<QDialog>(new TFrm_Time); };
  forms["TFrm_About"] = [services] { return std::unique_ptr<QDialog>(new TFrm_About(services)); };
}

void RunSetNetCommand(SessionState& state) {
  ui::BusyCursor busy;
  Settings settings;
  BoxUi boxes;
  SetNetCommand(state.taxpayer, state.invoice.TestInvoiceMode, settings, boxes);
}

}  // namespace desk
