/*
 * Registers a factory that holds its own copy of the services and builds a new void form per call,
 * provided the pointers the form dereferences are set.
 */
#include "issue/ui/IssueForms.h"

#include <QDialog>

#include "issue/ui/FrmFeiPiao.h"

namespace desk {

void RegisterIssueForms(FormRegistry& forms, const FormServices& services) {
  if (services.Dm == nullptr || services.State == nullptr || services.Session == nullptr ||
      services.Uploader == nullptr)
    return;
  forms["TFrm_FeiPiao"] = [services] { return std::unique_ptr<QDialog>(new TFrm_FeiPiao(services)); };
}

}  // namespace desk
