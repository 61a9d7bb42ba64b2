/*
 * Fills the main window's form registry with factories for the entry forms and the trade-type
 * chooser. Each entry form's factory holds its own trimmed copy of the services, made by
 * EntryServices at registration, so the services must be complete by then; the chooser gets them
 * untrimmed. A form is built only when its factory is called, and the caller owns it.
 */
#include "entry/ui/EntryForms.h"

#include <QDialog>

#include <memory>
#include <string>

#include "entry/EntryFamily.h"
#include "entry/exportgoods/ui/FrmServInvZMHW.h"
#include "entry/general/ui/FrmServInvZMTY.h"
#include "entry/purchase/ui/FrmServInvZMSG.h"
#include "entry/ui/FrmSelectType.h"
#include "entry/usedcar/ui/FrmServInvZMESC.h"
#include "entry/vehicle/ui/FrmServInvZMJDC.h"

namespace desk {

namespace {

// The services an entry form works with: the main window's forms without
// the entry form itself, and the issue sequence's collector, store and
// uploader only where the program has its own session.
FormServices EntryServices(const FormServices& services, const std::string& self) {
  FormServices entry = services;
  // The lambda holds a copy of the main window's callback, so it doesn't depend on the life of
  // `services`; a missing callback means that no form exists. With self TFrm_ServInvZMTY that name
  // gives false, while TFrm_ServInvZMSG is asked of the main window.
  entry.HasForm = [hasForm = services.HasForm, self](const std::string& name) {
    return name != self && hasForm && hasForm(name);
  };
  entry.MakeForm = [makeForm = services.MakeForm, self](const std::string& name) -> std::unique_ptr<QDialog> {
    if (name == self || !makeForm) return nullptr;
    return makeForm(name);
  };
  if (entry.Session == nullptr) {
    entry.Store = nullptr;
    entry.SessionBoxes = nullptr;
    entry.Uploader = nullptr;
  }
  return entry;
}

}  // namespace

void RegisterEntryForms(FormRegistry& forms, const FormServices& services) {
  forms["TFrm_ServInvZMTY"] = [entry = EntryServices(services, "TFrm_ServInvZMTY")] {
    return std::unique_ptr<QDialog>(new TFrm_ServInvZMTY(entry));
  };
  forms["TFrm_ServInvZMSG"] = [entry = EntryServices(services, "TFrm_ServInvZMSG")] {
    return std::unique_ptr<QDialog>(new TFrm_ServInvZMSG(entry));
  };
  forms["TFrm_ServInvZMJDC"] = [entry = EntryServices(services, "TFrm_ServInvZMJDC")] {
    return std::unique_ptr<QDialog>(new TFrm_ServInvZMJDC(entry));
  };
  forms["TFrm_ServInvZMESC"] = [entry = EntryServices(services, "TFrm_ServInvZMESC")] {
    return std::unique_ptr<QDialog>(new TFrm_ServInvZMESC(entry));
  };
  forms["TFrm_ServInvZMHW"] = [entry = EntryServices(services, "TFrm_ServInvZMHW")] {
    return std::unique_ptr<QDialog>(new TFrm_ServInvZMHW(entry));
  };
  // Unlike the assignments above, which replace a factory of the same name, this one yields to an
  // earlier one.
  if (forms.find("TFrm_SelectType") == forms.end()) {
    forms["TFrm_SelectType"] = [services] { return std::unique_ptr<QDialog>(new TFrm_SelectType(services)); };
  }
}

}  // namespace desk
